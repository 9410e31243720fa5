#!/usr/bin/env bash
# The .NET Aspire runs edges of a map against the app hosts' own project files:
#   mapbuild_aspire_oracle.sh TOVRIK REPO
# For every app host program the map holds, its project file (the one project file in its directory) is read with
# python's XML parser: when it uses the Aspire.AppHost.Sdk, each ProjectReference gives the type name Aspire
# generates for it (its file name without extension, " ", "-" and "." as "_"), and each AddProject<Projects.X>
# call of the program whose X names exactly one reference expects a runs edge to that project's directory. A
# reference with a name of its own passes the whole app host over; one marked as no resource gets no edge.
# Prints the agreement counts; exits 1 on any disagreement.
set -euo pipefail
tovrik=$1
repo=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$tovrik" map --json "$repo" >"$tmp/map.json"
python3 - "$tmp/map.json" "$repo" <<'PY'
import glob, json, os, re, sys
import xml.etree.ElementTree as ET
doc = json.load(open(sys.argv[1]))
repo = sys.argv[2]
nodes = {n["id"]: n for n in doc["nodes"]}
hosts = {n["id"]: n["paths"][0] for n in doc["nodes"]
         if n["kind"] == "deployable" and n["properties"].get("provider") == "aspire-apphost"}
ours = set()
for e in doc["edges"]:
    if e["type"] == "runs" and e["from"] in hosts and e["discriminator"].startswith("aspire-project:"):
        ours.add((hosts[e["from"]], e["discriminator"].split(":")[1], nodes[e["to"]]["properties"]["root"]))

def local(tag):
    return tag.rsplit("}", 1)[-1]

def type_name(path):
    base = os.path.splitext(os.path.basename(path))[0]
    out = ""
    for c in base:
        if c in " -.":
            out += "_"
        elif c.isascii() and (c.isalnum() or c == "_"):
            out += c
        else:
            return ""
    return out

want, calls, skipped = set(), 0, []
for program in sorted(set(hosts.values())):
    d = os.path.dirname(program)
    projects = glob.glob(os.path.join(repo, d, "*.csproj"))
    if len(projects) != 1:
        skipped.append((program, "project files: %d" % len(projects)))
        continue
    root = ET.parse(projects[0]).getroot()
    sdks = [root.get("Sdk", "")] + [s.get("Name", "") for s in root.iter() if local(s.tag) == "Sdk"]
    if not any(s == "Aspire.AppHost.Sdk" or s.startswith("Aspire.AppHost.Sdk/") for s in sdks):
        skipped.append((program, "no Aspire.AppHost.Sdk"))
        continue
    refs = {}
    custom = False
    for r in root.iter():
        if local(r.tag) != "ProjectReference":
            continue
        include = r.get("Include", "").replace("\\", "/")
        target = os.path.normpath(os.path.join(d, include))
        if any(r.get(a) for a in ("Name", "ProjectName", "AspireProjectMetadataTypeName")):
            custom = True
        resource = r.get("IsAspireProjectResource", "")
        refs.setdefault(type_name(target), []).append((target, resource.lower() != "false"))
    if custom or "" in refs:
        skipped.append((program, "custom or unnamable reference"))
        continue
    text = open(os.path.join(repo, program), encoding="utf-8-sig").read()
    for m in re.finditer(r"\bAddProject<Projects\.([A-Za-z_][A-Za-z0-9_]*)>\(", text):
        calls += 1
        bound = refs.get(m.group(1), [])
        if len(bound) == 1 and bound[0][1] and os.path.exists(os.path.join(repo, bound[0][0])):
            target_dir = os.path.dirname(bound[0][0])
            if target_dir != d:
                want.add((program, m.group(1), target_dir))
print(f"app host programs {len(set(hosts.values()))}, passed over {len(skipped)}, AddProject calls {calls}")
print(f"runs edges: map {len(ours)}, project files {len(want)}, agree {len(ours & want)}")
for x in sorted(ours - want):
    print("  only in the map:", x)
for x in sorted(want - ours):
    print("  only in the project files:", x)
for p, why in skipped:
    print("  passed over:", p, why)
sys.exit(0 if ours == want else 1)
PY
