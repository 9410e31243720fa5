#!/usr/bin/env bash
# Golden maps (`tovrik map --json`) of seven fixture repositories, and of an eighth of odd content that must still
# map, made here with the git CLI (fixtures.sh): for each, the map with --workers 1 and 8 is byte-identical, its
# analyzer accounts number populations x languages x the six table tools, every edge joins two of its nodes, and
# its content, component and deployable statements (the deployables of every reader) equal the golden file.
# Interface and capability statements are left out of the comparison: their readers grow independently of the
# builder. (That a map reads back and writes again unchanged is checked on the same fixtures by
# src/cli/map_command_test.cpp.)
#   golden_test.sh TOVRIK TESTDATA        (TOVRIK_UPDATE_GOLDEN=1 rewrites the golden files)
set -euo pipefail
tovrik=$1
testdata=$2
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$here/fixtures.sh" "$tmp"
for name in polyglot cargo dotnet maven zig aspire procfile; do
  "$tovrik" map --json --workers 1 "$tmp/$name" >"$tmp/$name.1.json"
  "$tovrik" map --json --workers 8 "$tmp/$name" >"$tmp/$name.8.json"
  cmp "$tmp/$name.1.json" "$tmp/$name.8.json"
  python3 - "$tmp/$name.1.json" "$testdata/$name.golden.json" "${TOVRIK_UPDATE_GOLDEN:-}" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
golden_path, update = sys.argv[2], sys.argv[3] == "1"
assert doc["kind"] == "map" and doc["status"] == "partial", doc["status"]
nodes = {n["id"]: n for n in doc["nodes"]}
components = [n for n in doc["nodes"] if n["kind"] == "component"]
languages = [n for n in doc["nodes"] if n["kind"] == "content" and n.get("properties", {}).get("role") == "language_population"]
populations = len(components) if components else (1 if languages else 0)
per_population = 1 if components else len(languages)
assert len(doc["analyzer_coverage"]) == populations * per_population * 6, (len(doc["analyzer_coverage"]), populations)
assert sum(b["entries"] for b in doc["analyzer_blind_spots"]) == len(doc["analyzer_coverage"])
for e in doc["edges"]:
    assert e["from"] in nodes and e["to"] in nodes, e["id"]
left_out = {"interface", "capability"}
kept = [n for n in doc["nodes"]
        if n["kind"] not in left_out and n.get("properties", {}).get("role") != "declared_contract"]
kept_ids = {n["id"] for n in kept}
view = {
    "source": {k: v for k, v in doc["source"].items() if k not in ("tree", "commit")},
    "coverage": [q for q in doc["coverage"] if q["question"] not in ("interfaces", "capabilities")],
    "analyzer_blind_spots": doc["analyzer_blind_spots"],
    "nodes": kept,
    "edges": [e for e in doc["edges"] if e["from"] in kept_ids and e["to"] in kept_ids],
}
# Intent-derived build metadata on component nodes comes from the declarations and stays; nothing else is dropped.
text = json.dumps(view, indent=1, sort_keys=True) + "\n"
if update:
    open(golden_path, "w").write(text)
else:
    want = open(golden_path).read()
    if want != text:
        import difflib
        sys.stdout.writelines(difflib.unified_diff(want.splitlines(True), text.splitlines(True), golden_path, "got"))
        sys.exit(1)
PY
done
# The odd repository maps: what the map cannot hold is withheld with its reason, never a failed document.
"$tovrik" map --json --workers 1 "$tmp/odd" >"$tmp/odd.1.json"
"$tovrik" map --json --workers 8 "$tmp/odd" >"$tmp/odd.8.json"
cmp "$tmp/odd.1.json" "$tmp/odd.8.json"
python3 - "$tmp/odd.1.json" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
content = next(q for q in doc["coverage"] if q["question"] == "content")
assert "file_node_withheld_documentation_path" in content["reasons"], content
paths = {p for n in doc["nodes"] for p in n["paths"]}
assert "docs/guide.md" not in paths and "README" not in paths, paths
PY
echo "8 passed, 0 failed"
