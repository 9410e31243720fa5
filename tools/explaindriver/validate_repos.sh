#!/usr/bin/env bash
# Explanations of every committed file of real repositories, from the Git tree and from the checked-out
# directory, checked by three validators of the explanation schema (ours inside the driver, python's jsonschema,
# ajv) and by python's hashlib computation of their observation ids. Prints one line of figures per repository
# and mode; exits non-zero on any disagreement.
#   tools/explaindriver/validate_repos.sh DRIVER GIT_DIR...
# DRIVER is a built tovrik_explaindriver; each GIT_DIR is a repository (a bare mirror will do), cloned locally
# into a scratch directory. The npm oracles are read from build/npm (TOVRIK_NPM_DIR overrides).
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
npm=${TOVRIK_NPM_DIR:-$src/build/npm}
driver=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for gitdir in "$@"; do
  name=$(basename "$(cd "$gitdir/.." && pwd)")
  [ "$(basename "$gitdir")" = repo ] || name=$(basename "$gitdir")
  git clone -q "$gitdir" "$work/$name/checkout"
  # Paths holding a line break cannot travel one a line; none of the subjects has one.
  git -C "$work/$name/checkout" ls-files -z | tr '\0' '\n' >"$work/$name/paths"
  for mode in git directory; do
    out=$work/$name/$mode
    if ! "$driver" --source "$mode" "$work/$name/checkout" "$out" <"$work/$name/paths" >"$out.tsv" 2>"$out.log"; then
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
