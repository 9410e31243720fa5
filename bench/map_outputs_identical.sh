#!/usr/bin/env bash
# Runs `map --json` and `map --summary` with two tovrik binaries on the same repositories, in Git mode (on the
# repository) and in directory mode (on its HEAD written out to a folder, with and without the digest), at one
# worker and at sixteen, and diffs what they print (stdout, stderr, exit code). A change that is not meant to
# change output must leave this silent. bench/outputs_identical.sh covers the profilers,
# bench/json_outputs_identical.sh the attached reports, locate, forest and compare.
#
# usage: bench/map_outputs_identical.sh BEFORE AFTER REPO...
#   BEFORE, AFTER: tovrik binaries; REPO: a bare Git directory (a mirror) or a folder of files (directory mode
#   only). KEEP=1 keeps the output folders (their path is printed).
# Exit status 0 when every output is identical, 1 otherwise.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/lib.sh"

[ $# -ge 3 ] || { sed -n '7,10p' "$0" >&2; exit 2; }
before=$(realpath "$1")
after=$(realpath "$2")
shift 2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/map_outputs.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$tmp"' EXIT

status=0
# one NAME TARGET ARGS...: both binaries on TARGET; a difference is reported under NAME.
one() {
  local name=$1 target=$2 bin side
  shift 2
  for side in before after; do
    bin=$before
    [ "$side" = after ] && bin=$after
    record_run "$tmp/$side" "$name" "$bin" map "$@" "$target"
  done
  for part in out err rc; do
    if ! cmp -s "$tmp/before/$name.$part" "$tmp/after/$name.$part"; then
      echo "differs: $name (${part/rc/code})"
      status=1
    fi
  done
}

for repo in "$@"; do
  name=$(real_name "$repo")
  tree=$(real_tree "$repo" "$tmp/trees/$name")
  for workers in 1 16; do
    common=(--on-error continue --workers "$workers")
    if is_bare "$repo"; then
      one "$name.git.$workers.json" "$repo" --json --source git --set source.digest=off "${common[@]}"
      one "$name.git.$workers.summary" "$repo" --summary --source git "${common[@]}"
    fi
    one "$name.dir.$workers.json" "$tree" --json --source directory "${common[@]}"
    one "$name.dir.$workers.nodigest.json" "$tree" --json --source directory --set source.digest=off "${common[@]}"
    one "$name.dir.$workers.summary" "$tree" --summary --source directory "${common[@]}"
  done
done
[ "${KEEP:-0}" = 1 ] && echo "outputs kept in $tmp"
[ $status = 0 ] && echo "identical"
exit $status
