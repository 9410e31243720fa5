#!/usr/bin/env bash
# Speed of the directory digest against git on a large checkout.
#
#   bench/treehash.sh BUILD_DIR [ROOT...]
#
# BUILD_DIR is a Release build (bench_treehash in BUILD_DIR/bench). The regular files below the ROOTs (default:
# /usr/include /usr/lib/python3.11 /usr/share/perl) are copied into a scratch Git checkout with a .gitignore and
# a .gitattributes that asks for text=auto on part of it, committed once (so the repository has an index). The
# peer is what the digest models: `git add -A && git write-tree` into a fresh temporary index, so that git hashes
# every file as the digest does. Each command runs once to warm the cache, then RUNS times (default 5); the
# median wall time is printed with its ratio to the digest, and the two tree ids are checked to be equal.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=${1:?usage: bench/treehash.sh BUILD_DIR [ROOT...]}
shift
roots=("$@")
[ ${#roots[@]} -gt 0 ] || roots=(/usr/include /usr/lib/python3.11 /usr/share/perl)
bin=$build/bench/bench_treehash
runs=${RUNS:-5}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
mkdir -p "$tree"
for r in "${roots[@]}"; do
  (cd / && find "${r#/}" -type f -size -1024k -print0 | xargs -0 -r cp --parents -t "$tree" 2>/dev/null) || true
done
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null HOME=$scratch XDG_CONFIG_HOME=$scratch
git -C "$tree" init -q .
printf '*.pyc\n__pycache__/\n' > "$tree/.gitignore"
printf '*.py text=auto\n*.pm text=auto\n' > "$tree/.gitattributes"
git -C "$tree" add -A
git -C "$tree" -c user.name=b -c user.email=b@b commit -qm tree
files=$(git -C "$tree" ls-files | wc -l)
bytes=$(git -C "$tree" ls-files -z | (cd "$tree" && xargs -0 cat) | wc -c)
echo "checkout: $files files, $bytes bytes (from ${roots[*]})"

git_tree() {
  local idx
  idx=$(mktemp -u "$scratch/index.XXXXXX")
  (cd "$tree" && GIT_INDEX_FILE=$idx git add -A && GIT_INDEX_FILE=$idx git write-tree)
  rm -f "$idx"
}

workers=$(nproc)
[ "$workers" -gt 16 ] && workers=16
ours=$("$bin" digest "$tree" "$workers" | cut -d' ' -f1)
theirs=$(git_tree)
if [ "$ours" != "$theirs" ]; then
  echo "tree ids differ: digest $ours, git $theirs" >&2
  exit 1
fi
echo "tree id: $ours (equal)"
digest=$(median "$runs" "$bin" digest "$tree" "$workers")
digest1=$(median "$runs" "$bin" digest "$tree" 1)
peer=$(median "$runs" git_tree)
printf 'digest, %d workers:        %.3f s\n' "$workers" "$digest"
printf 'digest, 1 worker:          %.3f s (%.2fx the parallel digest)\n' "$digest1" "$(echo "$digest1 / $digest" | bc -l)"
printf 'git add -A && write-tree:  %.3f s (%.2fx the parallel digest, %.2fx the 1-worker digest)\n' "$peer" \
  "$(echo "$peer / $digest" | bc -l)" "$(echo "$peer / $digest1" | bc -l)"
