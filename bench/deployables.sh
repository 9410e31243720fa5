#!/usr/bin/env bash
# The deployables collector over real repositories through the map road's reports tool: the report with --workers 1 and 16
# must be byte-identical; prints the counts of each.
#   bench/deployables.sh BUILD_DIR REPO...   (a bare Git directory or a working tree each)
set -euo pipefail
build=$1
shift
driver=$build/tools/tovrik_mapreports
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for repo in "$@"; do
  source=directory
  [ -f "$repo/HEAD" ] && [ -d "$repo/objects" ] && source=git
  "$driver" --source "$source" --error-policy continue --workers 1 "$repo" >"$tmp/one.json"
  "$driver" --source "$source" --error-policy continue --workers 16 "$repo" >"$tmp/many.json"
  if ! cmp -s "$tmp/one.json" "$tmp/many.json"; then
    echo "$repo: --workers 1 and 16 differ" >&2
    exit 1
  fi
  python3 - "$repo" "$tmp/one.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[2]))["deployables"]
c = d["coverage"]
kinds = {}
for x in d["definitions"]:
    kinds[x["provider"]] = kinds.get(x["provider"], 0) + 1
print(f'{sys.argv[1]}: status {d["status"]}, selected {c["selected_files"]}, candidates {c["candidate_files"]}, '
      f'read {c["read_files"]}, parsed {c["parsed_files"]}, definitions {kinds}, '
      f'diagnostics {[(g["path"], g["code"]) for g in d["diagnostics"]]}, omissions {d["omissions"]}')
PY
done
