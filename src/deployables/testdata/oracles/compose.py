#!/usr/bin/env python3
"""Compares the Compose definitions of the deployables report with `docker-compose config --no-interpolate`.

  compose.py ROOT DEFINITIONS_JSON FILE...

ROOT is the scanned directory, DEFINITIONS_JSON a JSON list of the report's definitions (each with its "path"),
FILE a Compose file's path relative to ROOT. For each file the oracle's services, images, build contexts,
Dockerfiles, build targets and depends_on names are compared with the report's; the report holds no ports, so
ports are only counted. Prints one line per file and a summary; exits 1 on any disagreement, 0 otherwise. A file
the oracle refuses is listed with its first error line and is not a disagreement. docker-compose only reads the
files here (config runs nothing).
"""
import json
import os
import posixpath
import re
import subprocess
import sys
import yaml


def strip_credentials(value):
    """An address without user information, query and fragment (what a reader keeps of an external value)."""
    v = value.strip()
    if "://" in v:
        scheme, rest = v.split("://", 1)
        cut = re.search(r"[/?#]", rest)
        authority, tail = (rest[: cut.start()], rest[cut.start():]) if cut else (rest, "")
        authority = authority.rsplit("@", 1)[-1]
        return scheme + "://" + authority + re.split(r"[?#]", tail, maxsplit=1)[0]
    m = re.match(r"^[^/@]+@([^/:]+):(.*)$", v)
    if m:
        return m.group(1) + ":" + re.split(r"[?#]", m.group(2), maxsplit=1)[0]
    return v


def run_config(root, path, interpolate):
    args = ["docker-compose", "-f", path, "config"] + ([] if interpolate else ["--no-interpolate"])
    p = subprocess.run(args, capture_output=True, text=True, cwd=root)
    if p.returncode != 0:
        lines = [l for l in p.stderr.splitlines() if l.strip()]
        return None, (lines[0] if lines else f"exit {p.returncode}")
    return yaml.safe_load(p.stdout) or {}, None


def relaxed(data):
    """The file without the keys newer than docker-compose 1.29 knows (top-level name and include, a service's
    develop, depends_on's restart and required), which change none of the compared fields. Gives the keys removed."""
    removed = []
    for key in ("name", "include"):
        if key in data:
            removed.append(key)
            del data[key]
    for svc in (data.get("services") or {}).values():
        if not isinstance(svc, dict):
            continue
        if "develop" in svc:
            removed.append("develop")
            del svc["develop"]
        deps = svc.get("depends_on")
        if isinstance(deps, dict):
            for dep in deps.values():
                for key in ("restart", "required"):
                    if isinstance(dep, dict) and key in dep:
                        removed.append("depends_on." + key)
                        del dep[key]
    return sorted(set(removed))


def oracle(root, rel):
    """The oracle's configuration of one file, how it was had ("" as written; "interpolated" when only the
    interpolating run accepts it; "relaxed: ..." for a copy without newer keys), and the refusal when none did."""
    path = os.path.join(root, rel)
    config, err = run_config(root, path, False)
    if config is not None:
        return config, "", None
    config, _ = run_config(root, path, True)
    if config is not None:
        return config, "interpolated", None
    data = yaml.safe_load(open(path))
    removed = relaxed(data) if isinstance(data, dict) else []
    if not removed:
        return None, "", err
    copy = os.path.join(os.path.dirname(path), ".oracle-relaxed-" + os.path.basename(path))
    try:
        with open(copy, "w") as f:
            yaml.safe_dump(data, f)
        config, _ = run_config(root, copy, False)
    finally:
        os.remove(copy)
    if config is None:
        return None, "", err
    return config, "relaxed: without " + ", ".join(removed), None


def refs_of(definition, kind):
    return [r for r in definition.get("references", []) if r["kind"] == kind]


def main():
    root, defs_path, files = os.path.realpath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    ours_all = json.load(open(defs_path))
    totals = dict(files=0, agreed=0, refused=0, services=0, images=0, contexts=0, dockerfiles=0, targets=0,
                  depends_on=0, ports=0)
    bad = 0
    for rel in files:
        totals["files"] += 1
        config, how, err = oracle(root, rel)
        if config is None:
            totals["refused"] += 1
            print(f"{rel}: refused by docker-compose: {err}")
            continue
        ours = {d["name"]: d for d in ours_all if d["path"] == rel and d["provider"] == "compose"}
        services = config.get("services") or {}
        problems = []
        if sorted(ours) != sorted(services):
            problems.append(f"services: ours {sorted(ours)} oracle {sorted(services)}")
        base = posixpath.dirname(rel)
        for name, svc in sorted(services.items()):
            d = ours.get(name)
            if d is None:
                continue
            totals["services"] += 1
            totals["ports"] += len(svc.get("ports") or [])
            want_image = svc.get("image")
            got_image = [r["value"] for r in refs_of(d, "image")]
            dynamic = how == "interpolated" and any(r["qualification"] == "unresolved" for r in refs_of(d, "image"))
            if not dynamic and ((got_image != [want_image]) if want_image is not None else got_image):
                problems.append(f"{name}: image ours {got_image} oracle {want_image}")
            totals["images"] += want_image is not None
            build = svc.get("build") or {}
            ctx = build.get("context")
            got_ctx = refs_of(d, "build_context")
            if ctx is None:
                if got_ctx:
                    problems.append(f"{name}: build context ours {got_ctx[0]['value']} oracle none")
            elif not got_ctx:
                problems.append(f"{name}: build context ours none oracle {ctx}")
            else:
                totals["contexts"] += 1
                r = got_ctx[0]
                if ctx.startswith("/"):
                    want = posixpath.relpath(ctx, os.path.realpath(root))
                    got = posixpath.normpath(posixpath.join(base, r["value"]))
                    outside = want == ".." or want.startswith("../")
                    if want != got:
                        problems.append(f"{name}: build context ours {got} oracle {want}")
                    elif (r["qualification"] == "local") == outside:
                        problems.append(f"{name}: build context {want} qualified {r['qualification']}")
                elif strip_credentials(ctx) != r["value"] or r["qualification"] != "external":
                    problems.append(f"{name}: remote build context ours {r['value']} ({r['qualification']}) "
                                    f"oracle {strip_credentials(ctx)}")
            for key, kind, counter in (("dockerfile", "dockerfile", "dockerfiles"), ("target", "build_target",
                                                                                      "targets")):
                want = build.get(key)
                got = [r["value"] for r in refs_of(d, kind)]
                # The oracle fills in no Dockerfile of its own here (1.29 keeps what is written).
                if (got != [want]) if want is not None else got:
                    problems.append(f"{name}: {key} ours {got} oracle {want}")
                totals[counter] += want is not None
            want_deps = sorted((svc.get("depends_on") or {}).keys())
            got_deps = sorted(r["value"] for r in refs_of(d, "service_dependency"))
            if want_deps != got_deps:
                problems.append(f"{name}: depends_on ours {got_deps} oracle {want_deps}")
            totals["depends_on"] += len(want_deps)
        if problems:
            bad += 1
            print(f"{rel}: DISAGREE")
            for p in problems:
                print(f"  {p}")
        else:
            totals["agreed"] += 1
            print(f"{rel}: agree ({len(services)} services{'; ' + how if how else ''})")
    print("summary: " + ", ".join(f"{k} {v}" for k, v in totals.items()))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
