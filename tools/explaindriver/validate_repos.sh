#!/usr/bin/env bash
# Explanations on real repositories, checked by three validators of the explanation schema (ours inside the
# driver, python's jsonschema, ajv) and by python's hashlib computation of their observation ids:
#   git, directory   every committed file, fresh, from the Git tree and from the checked-out directory
#   projects         every declared project, fresh, from one declarations scan of the Git tree
#   saved            every committed file and every declared project, from a profile report that `analyze all`
#                    wrote (declarations, availability, file lists) and the saved-report loader read back
# Prints one line of figures per repository and mode; exits non-zero on any disagreement.
#   tools/explaindriver/validate_repos.sh DRIVER TOVRIK GIT_DIR...
# DRIVER is a built tovrik_explaindriver, TOVRIK the program; each GIT_DIR is a repository (a bare mirror will
# do), cloned locally into a scratch directory. The npm oracles are read from build/npm (TOVRIK_NPM_DIR
# overrides).
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
npm=${TOVRIK_NPM_DIR:-$src/build/npm}
driver=$1
tovrik=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for gitdir in "$@"; do
  name=$(basename "$(cd "$gitdir/.." && pwd)")
  [ "$(basename "$gitdir")" = repo ] || name=$(basename "$gitdir")
  git clone -q "$gitdir" "$work/$name/checkout" 2>/dev/null
  # Paths holding a line break cannot travel one a line; none of the subjects has one.
  git -C "$work/$name/checkout" ls-files -z | tr '\0' '\n' >"$work/$name/paths"
  checkout=$work/$name/checkout
  "$tovrik" analyze all --declarations --availability --breakdown --json --source git "$checkout" \
    >"$work/$name/saved.json" 2>/dev/null
  {
    sed 's/^/file\t/' "$work/$name/paths"
    python3 -c 'import json, sys
for p in json.load(open(sys.argv[1]))["declarations"]["projects"]: print("project\t" + p["id"])' "$work/$name/saved.json"
  } >"$work/$name/queries"
  for mode in git directory projects saved; do
    out=$work/$name/$mode
    case $mode in
      git | directory) run=("$driver" --source "$mode" "$checkout" "$out") input=$work/$name/paths ;;
      projects) run=("$driver" --projects --source git "$checkout" "$out") input=/dev/null ;;
      saved) run=("$driver" --report "$work/$name/saved.json" "$out") input=$work/$name/queries ;;
    esac
    if ! "${run[@]}" <"$input" >"$out.tsv" 2>"$out.log"; then
      status=1
    fi
    python3 "$src/src/schemas/testdata/jsonschema_verdicts.py" "$out/schemas" "$out.tsv" >"$out.python"
    node "$src/src/schemas/testdata/ajv_verdicts.js" "$npm" "$out/schemas" "$out.tsv" >"$out.ajv"
    line=$(python3 - "$src/src/explain/testdata" "$out.tsv" "$out.python" "$out.ajv" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[1])
import observation_ids
docs = [l.rstrip('\n').split('\t')[1] for l in open(sys.argv[2]) if l.strip()]
def verdicts(p):
    return dict(l.rstrip('\n').split('\t') for l in open(p) if l.strip())
py, ajv = verdicts(sys.argv[3]), verdicts(sys.argv[4])
ids = sum(observation_ids.observation_id(json.load(open(d))) == json.load(open(d))['observation_id'] for d in docs)
pv = sum(py.get(d) == 'valid' for d in docs)
av = sum(ajv.get(d) == 'valid' for d in docs)
print('%d %d %d %d' % (len(docs), pv, av, ids))
PY
)
    read -r n pv av ids <<<"$line"
    ours=$(tail -1 "$out.log")
    echo "$name $mode: $ours python jsonschema valid $pv/$n, ajv valid $av/$n, hashlib ids equal $ids/$n"
    if [ "$pv" != "$n" ] || [ "$av" != "$n" ] || [ "$ids" != "$n" ]; then status=1; fi
    grep -E '^(schema|canonical|Error):' "$out.log" | head -5 || true
  done
done
exit $status
