#!/usr/bin/env bash
# `tovrik map --json` on real repositories, in Git mode and on the same HEAD written out to a folder (directory
# mode, with the default digest beside the scan and with `--set source.digest=off`), against `git archive HEAD
# >/dev/null` (reading every blob of the tree) and against `tovrik analyze all --json` of the sections the map
# scans (environments, availability, discovery, formats, registries, declarations):
#   bench/map_command.sh [BUILD_DIR] REPO...   (a Release build dir, default build/release; REPO: a bare Git
#                                               directory (a mirror) or a checked-out folder)
# Each row: the median wall and CPU time of RUNS whole-process runs (default 5) after one warm-up, the ratio of
# the wall time to git archive's, and the peak resident memory of one more run (`/usr/bin/time -v`). Every run
# continues past blobs a mirror lacks (--on-error continue).
# With BASE=PATH_TO_AN_OLDER_TOVRIK, each repository instead gets rows of the old and the new binary whose runs
# alternate with each other and with git archive (one warm-up each, then RUNS rounds): the map in Git mode with
# and without the digest, and the default command; each row gives the wall and CPU ratios to git archive's.
set -euo pipefail
build=${1:-build/release}
runs=${RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
bin=$(cd "$build" && pwd)/tovrik
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shift $(($# < 1 ? $# : 1))

sections=(--environments --availability --discovery --formats --registries --declarations)

# peak COMMAND...: the peak resident set of one run, in MiB.
peak() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident set size/ {printf "%.0f", $NF / 1024}'
}

# row LABEL PEER_WALL COMMAND...
row() {
  local label=$1 peer=$2 wall cpu
  shift 2
  read -r wall cpu < <(stats "$runs" "$@")
  printf '  %-34s wall %7.3f s  cpu %7.3f s  x%-6s peak %5s MiB\n' "$label" "$wall" "$cpu" \
    "$(ratio "$wall" "$peer")" "$(peak "$@")"
}

# compare GIT_DIR: the old (BASE) and the new binary, interleaved with git archive.
compare() {
  local git_dir=$1 base i label wall cpu
  base=$(cd "$(dirname "$BASE")" && pwd)/$(basename "$BASE")
  local -a labels=("map --json --source git, no digest" "map --json --source git" "default command")
  local -a argv=("map --json --on-error continue --source git --set source.digest=off"
    "map --json --on-error continue --source git" "--on-error continue")
  local -a cmd=(git --git-dir="$git_dir" archive HEAD)
  for i in 0 1 2; do
    # shellcheck disable=SC2206 # the arguments are words without blanks
    cmd+=(-- "$base" ${argv[i]} "$git_dir" -- "$bin" ${argv[i]} "$git_dir")
  done
  local -a out
  mapfile -t out < <(stats_interleaved "$runs" "${cmd[@]}")
  read -r wall cpu <<< "${out[0]}"
  echo "  git archive HEAD >/dev/null        wall $wall s  cpu $cpu s"
  local archive=$wall archive_cpu=$cpu
  for i in 0 1 2; do
    for which in 0 1; do
      read -r wall cpu <<< "${out[1 + 2 * i + which]}"
      printf '  %-34s %-4s wall %7.3f s x%-5s cpu %7.3f s x%s\n' "${labels[i]}" "$([ "$which" = 0 ] && echo old || echo new)" \
        "$wall" "$(ratio "$wall" "$archive")" "$cpu" "$(ratio "$cpu" "$archive_cpu")"
    done
  done
}

for repo in "$@"; do
  name=$(real_name "$repo")
  if [ -n "${BASE:-}" ]; then
    if is_bare "$repo"; then git_dir=$(cd "$repo" && pwd); else git_dir=$(cd "$repo" && git rev-parse --absolute-git-dir); fi
    echo "$name: $(git --git-dir="$git_dir" ls-tree -r HEAD | wc -l) entries at HEAD; old $BASE, new $bin"
    compare "$git_dir"
    continue
  fi
  tree=$(real_tree "$repo" "$work/$name")
  if is_bare "$repo"; then git_dir=$(cd "$repo" && pwd); else git_dir=$(cd "$repo" && git rev-parse --absolute-git-dir); fi
  files=$(git --git-dir="$git_dir" ls-tree -r HEAD | wc -l)
  read -r archive archive_cpu < <(stats "$runs" git --git-dir="$git_dir" archive HEAD)
  echo "$name: $files entries at HEAD; git archive HEAD >/dev/null: wall $archive s, cpu $archive_cpu s, peak" \
    "$(peak git --git-dir="$git_dir" archive HEAD) MiB"
  row "map --json (git)" "$archive" "$bin" map --json --on-error continue "$git_dir"
  row "analyze all --json (git)" "$archive" "$bin" analyze all "${sections[@]}" --json --on-error continue \
    "$git_dir"
  row "map --json (directory, digest)" "$archive" "$bin" map --json --on-error continue --source directory "$tree"
  row "map --json (directory, no digest)" "$archive" "$bin" map --json --on-error continue --source directory \
    --set source.digest=off "$tree"
  row "analyze all --json (directory)" "$archive" "$bin" analyze all "${sections[@]}" --json --on-error continue \
    --source directory "$tree"
done
