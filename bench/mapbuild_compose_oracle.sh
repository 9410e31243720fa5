#!/usr/bin/env bash
# The Compose-derived edges of a map against docker-compose's own reading of each Compose file:
#   mapbuild_compose_oracle.sh TOVRIK REPO
# For every Compose file the map holds services of, `docker-compose -f FILE config` (which reads that file alone)
# names each service's build context and the services it depends on. The map must draw a depends_on edge for
# exactly the oracle's dependencies of that file, and a builds and a runs edge for exactly the services whose
# context directory is a component root, to that path. Prints the agreement counts; exits 1 on any disagreement.
set -euo pipefail
tovrik=$1
repo=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$tovrik" map --json "$repo" >"$tmp/map.json"
python3 - "$tmp/map.json" "$repo" <<'PY'
import json, os, subprocess, sys, yaml
doc = json.load(open(sys.argv[1]))
repo = sys.argv[2]
nodes = {n["id"]: n for n in doc["nodes"]}
roots = {n["properties"].get("root") for n in doc["nodes"] if n["kind"] == "component"}
services = {}  # node id -> (file, service)
for n in doc["nodes"]:
    if n["kind"] == "deployable" and n["properties"].get("provider") == "compose":
        services[n["id"]] = (n["paths"][0], n["name"])
ours_dep, ours_build, ours_run = set(), set(), set()
for e in doc["edges"]:
    if e["from"] not in services:
        continue
    f, s = services[e["from"]]
    if e["type"] == "depends_on":
        ours_dep.add((f, s, nodes[e["to"]]["name"]))
    elif e["type"] == "builds" and e["discriminator"].startswith("build_context:"):
        ours_build.add((f, s, e["discriminator"].split(":")[1]))
    elif e["type"] == "runs" and e["discriminator"].startswith("compose-service:"):
        ours_run.add((f, s, e["discriminator"].split(":")[1]))
files = sorted({f for f, _ in services.values()})
want_dep, want_build, refused = set(), set(), []
for f in files:
    d = os.path.dirname(os.path.join(repo, f))
    r = subprocess.run(["docker-compose", "-f", os.path.join(repo, f), "--project-directory", d, "config"],
                       capture_output=True, text=True, env={**os.environ, "COMPOSE_INTERPOLATION": "0"})
    if r.returncode != 0:
        refused.append(f)
        ours_dep = {x for x in ours_dep if x[0] != f}
        ours_build = {x for x in ours_build if x[0] != f}
        ours_run = {x for x in ours_run if x[0] != f}
        continue
    cfg = yaml.safe_load(r.stdout) or {}
    for name, svc in (cfg.get("services") or {}).items():
        deps = svc.get("depends_on") or []
        for dep in (deps.keys() if isinstance(deps, dict) else deps):
            want_dep.add((f, name, dep))
        build = svc.get("build")
        ctx = build.get("context") if isinstance(build, dict) else build
        if ctx and "://" not in ctx and not ctx.startswith("git@"):
            rel = os.path.relpath(os.path.realpath(ctx), os.path.realpath(repo))
            rel = "." if rel == "." else rel
            if rel in roots:
                want_build.add((f, name, rel))
ok = ours_dep == want_dep and ours_build == want_build and ours_run == want_build
print(f"compose files {len(files)}, read by docker-compose {len(files) - len(refused)}, refused {len(refused)}")
print(f"depends_on edges: map {len(ours_dep)}, docker-compose {len(want_dep)}, agree {len(ours_dep & want_dep)}")
print(f"builds edges (context is a component root): map {len(ours_build)}, docker-compose {len(want_build)}, "
      f"agree {len(ours_build & want_build)}; runs edges agree {len(ours_run & want_build)}")
for name, a, b in (("depends_on", ours_dep, want_dep), ("builds", ours_build, want_build), ("runs", ours_run, want_build)):
    for x in sorted(a - b):
        print(f"  {name} only in the map: {x}")
    for x in sorted(b - a):
        print(f"  {name} only in docker-compose: {x}")
for f in refused:
    print(f"  refused by docker-compose: {f}")
sys.exit(0 if ok else 1)
PY
