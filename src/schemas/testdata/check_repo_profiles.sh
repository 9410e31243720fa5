#!/usr/bin/env bash
# Every analyze profiler's JSON on real repositories, in Git mode, checked by three validators of the profile schema
# set: ours (ValidateProfile), python's jsonschema (Draft 2020-12) and ajv (Ajv2020, strict). Prints one line per
# report with the three verdicts, then the agreement counts; exits 1 when the validators disagree.
#   check_repo_profiles.sh TOVRIK BENCH_SCHEMAS STRUCTURE_WORKER NPM_DIR REPO...
# REPO is a repository or bare mirror; BENCH_SCHEMAS is a build of bench/bench_schemas (it holds the check mode);
# NPM_DIR holds node_modules/ajv (build/npm).
set -euo pipefail
[ $# -ge 5 ] || { sed -n 2,7p "$0" >&2; exit 2; }
bin=$1 bench=$2 worker=$3 npm=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/schemas" "$work/docs"
"$bench" --write-profile="$work/schemas/profile" && rm -f "$work/schemas/profile"
printf '{"schema_version": "1.0.0", "rules": [{"id": "todo", "match": {"extensions": [".c", ".cs", ".go", ".java",
 ".js", ".py", ".rs", ".ts"]}, "content": {"contains_utf8": "TODO"}}, {"id": "docker", "match": {"filenames":
 ["Dockerfile"]}}]}\n' > "$work/rules.json"
runs=("discovery" "formats" "projects" "graph" "declarations" "lockfiles --npm-workspace-locks" "environments"
      "registries" "availability" "metrics --files" "assessment" "rules --discovery --rules-file $work/rules.json"
      "structure --structural-worker $worker --functions --hotspots --files"
      "all --discovery --declarations --lockfiles --environments --availability --formats --projects --graph --registries --metrics --rules-file $work/rules.json")
: > "$work/manifest.tsv"
for repo in "$@"; do
  name=$(basename "$(dirname "$repo")")-$(basename "$repo")
  for i in "${!runs[@]}"; do
    out="$work/docs/$name.$i.json"
    # shellcheck disable=SC2086 # the profiler's flags are words
    if "$bin" analyze ${runs[$i]} --json --source git "$repo" > "$out" 2> "$out.err"; then
      printf 'profile\t%s\n' "$out" >> "$work/manifest.tsv"
    else
      echo "skipped (exit $?): $name: analyze ${runs[$i]}: $(head -c 200 "$out.err")" >&2
    fi
  done
done
cut -f2 "$work/manifest.tsv" | xargs "$bench" --check-profiles > "$work/ours.tsv"
python3 "$here/jsonschema_verdicts.py" "$work/schemas" "$work/manifest.tsv" > "$work/python.tsv"
node "$here/ajv_verdicts.js" "$npm" "$work/schemas" "$work/manifest.tsv" > "$work/ajv.tsv"
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
def read(name):
    return dict(line.rstrip("\n").split("\t") for line in open(f"{work}/{name}.tsv") if line.strip())
ours, py, ajv = read("ours"), read("python"), read("ajv")
agree = disagree = valid = 0
for path in ours:
    doc = json.load(open(path))
    a = doc.get("assessment")
    note = " (assessment %s in %s)" % (a["version"], doc["schema_version"]) if a else ""
    print("%-8s %-8s %-8s %s%s" % (ours[path], py[path], ajv[path], path.rsplit("/", 1)[1], note))
    if ours[path] == py[path] == ajv[path]:
        agree += 1
    else:
        disagree += 1
    valid += ours[path] == "valid"
print("reports: %d, all three agree: %d, disagree: %d, valid: %d" % (len(ours), agree, disagree, valid))
sys.exit(1 if disagree else 0)
PY
