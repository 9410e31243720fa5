#!/usr/bin/env bash
# Robustness sweep over real repositories, as a new user runs tovrik on them:
#   bench/sweep.sh BUILD_DIR OUT_DIR REPO...      (BUILD_DIR holds tovrik; REPO is a Git directory or a checkout)
# For each repository: the legacy languages JSON and `analyze all --json` with every profiler that needs no argument
# or external worker, in Git mode, under the default error policy and again under --on-error continue when the
# default one fails. With EXPORT=1, HEAD is also written to a directory (git archive; lib.sh's real_tree, which
# skips absent blobs and counts them in OUT_DIR/<name>/export.err, when the archive cannot be made) and the same commands plus the text-mode projects, declarations,
# lockfiles and environments commands run with --source directory, and the Git and directory languages are compared
# (git archive applies export-ignore, export-subst and eol attributes, so a difference there needs reading).
# Prints one TSV row per repository: name, files at HEAD, then status, seconds and peak MiB per command (and the
# comparison); keeps
# stdout/stderr of every run under OUT_DIR/<name>/. Environment: JOBS (parallel repositories, default 3),
# TIMEOUT (seconds per run, default 120), CPUS (taskset list, default 2-7).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
[ $# -ge 3 ] || { sed -n '2,3p' "$0" >&2; exit 2; }
bin=$(cd "$1" && pwd)/tovrik
out=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
[ -x "$bin" ] || { echo "no tovrik in the build directory" >&2; exit 1; }
export bin out TIMEOUT=${TIMEOUT:-120} CPUS=${CPUS:-2-7} EXPORT=${EXPORT:-0}
profilers="--discovery --formats --projects --graph --registries --availability --declarations --lockfiles
  --environments --metrics"
export profilers

one() {
  local repo=$1 gd=$1 name d x
  [ -d "$repo/.git" ] && gd=$repo/.git
  name=$(real_name "$repo")
  d=$out/$name
  mkdir -p "$d"
  run() { # tag args...: one run, its status, wall time and peak memory
    local tag=$1
    shift
    /usr/bin/time -o "$d/$tag.time" -f '%e %M' timeout "$TIMEOUT" taskset -c "$CPUS" "$bin" "$@" \
      > "$d/$tag.out" 2> "$d/$tag.err" && echo 0 > "$d/$tag.rc" || echo $? > "$d/$tag.rc"
    read -r s k < <(tail -1 "$d/$tag.time")
    row+=$(printf '\t%s\t%s\t%s' "$(cat "$d/$tag.rc")" "$s" "$((k / 1024))")
  }
  local row
  row=$(printf '%s\t%s' "$name" "$(git --git-dir="$gd" ls-tree -r HEAD 2> /dev/null | wc -l)")
  # shellcheck disable=SC2086
  run lang --json --source git "$repo"
  # shellcheck disable=SC2086
  run all analyze all --json --source git $profilers "$repo"
  local policy=()
  if [ "$(cat "$d/lang.rc")" != 0 ]; then
    policy=(--on-error continue)
    run clang --json --source git "${policy[@]}" "$repo"
    # shellcheck disable=SC2086
    run call analyze all --json --source git "${policy[@]}" $profilers "$repo"
  else
    row+=$'\t-\t-\t-\t-\t-\t-'
  fi
  if [ "$EXPORT" = 1 ]; then
    x=$(mktemp -d)
    git --git-dir="$gd" archive HEAD 2> /dev/null | tar -x -C "$x" 2> /dev/null || {
      rm -rf "$x" && x=$(mktemp -d)
      real_tree "$gd" "$x" > /dev/null 2> "$d/export.err"
    }
    run dlang --json --source directory "$x"
    # shellcheck disable=SC2086
    run dall analyze all --json --source directory $profilers "$x"
    for c in projects declarations lockfiles environments; do run "d$c" analyze "$c" --source directory "$x"; done
    rm -rf "$x"
    local git_lang=$d/lang.out
    [ -n "${policy[*]}" ] && git_lang=$d/clang.out
    cmp -s "$git_lang" "$d/dlang.out" && row+=$'\tsame' || row+=$'\tlanguages-differ'
  fi
  printf '%s\n' "$row" # one write per row, so parallel repositories never interleave
}
export -f one real_name real_tree is_bare
head=repository$'\t'files
for t in lang all clang call; do head+=$'\t'$t$'_status\t'$t$'_s\t'$t$'_mib'; done
[ "$EXPORT" = 1 ] && for t in dlang dall dprojects ddeclarations dlockfiles denvironments; do
  head+=$'\t'$t$'_status\t'$t$'_s\t'$t$'_mib'
done && head+=$'\tgit_vs_directory_languages'
echo "$head"
# shellcheck disable=SC2016 # $1 is the inner shell's argument
printf '%s\n' "$@" | xargs -P "${JOBS:-3}" -I{} bash -c 'one "$1"' _ {}
