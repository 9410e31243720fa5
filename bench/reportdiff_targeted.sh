#!/usr/bin/env bash
# Real use of `compare` on the lockfile, environment and assessment modules: for each REPO BASE HEAD triple (a bare
# Git directory or a checkout and two revisions), the profiles `analyze all --assessment --lockfiles --environments
# --declarations` of both commits are compared; the comparison is validated by the built-in comparison schema,
# python's jsonschema and ajv (strict), and its lockfile, environment and assessment changes are re-derived from
# the two profiles and checked against `git diff --name-status` (bench/reportdiff_targeted.py).
#   bench/reportdiff_targeted.sh BUILD_DIR REPO BASE HEAD [REPO BASE HEAD]...
# BUILD_DIR is a Release build with bench_reportdiff; ajv is taken from build/npm (scripts/deps.sh --npm).
set -euo pipefail
build=$1
shift
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
while [ $# -ge 3 ]; do
  repo=$1 base=$2 head=$3
  shift 3
  name=$(basename "$(dirname "$repo")")-$base-$head
  for side in base head; do
    /usr/bin/time -f "%e %M" -o "$work/time" "$build/tovrik" analyze all --assessment --lockfiles --environments \
      --declarations --json --source git --on-error continue --rev "${!side}" "$repo" > "$work/$name-$side.json"
    read -r wall kib < "$work/time"
    echo "$name $side profile: $(wc -c < "$work/$name-$side.json") bytes, wall_s $wall peak_rss_mib $((kib / 1024))"
  done
  "$build/tovrik" compare --json "$work/$name-base.json" "$work/$name-head.json" > "$work/$name-cmp.json"
  git -C "$repo" diff --no-renames --name-status "$base" "$head" > "$work/$name-diff.txt"
  "$build/bench/bench_reportdiff" --validate "$work/$name-cmp.json" | sed "s|^$work/|ours: |" || status=1
  python3 - "$src/src/schemas/data/comparison.schema.json" "$work/$name-cmp.json" <<'PY' || status=1
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
errors = [e.message for e in jsonschema.Draft202012Validator(schema).iter_errors(json.load(open(sys.argv[2])))]
print("python jsonschema: " + ("valid" if not errors else "invalid: " + errors[0]))
sys.exit(1 if errors else 0)
PY
  printf 'comparison\t%s\n' "$work/$name-cmp.json" > "$work/ajv.tsv"
  node "$src/src/schemas/testdata/ajv_verdicts.js" "$src/build/npm" "$src/src/schemas/data" "$work/ajv.tsv" \
    | sed "s|^$work/|ajv: |" | tee "$work/ajv.out"
  grep -q $'\tvalid$' "$work/ajv.out" || status=1
  python3 "$(dirname "$0")/reportdiff_targeted.py" "$name" "$work/$name-base.json" "$work/$name-head.json" \
    "$work/$name-cmp.json" "$work/$name-diff.txt" || status=1
done
exit $status
