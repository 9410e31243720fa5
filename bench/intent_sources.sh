#!/usr/bin/env bash
# The intent map's Go and Python source readers over real trees (each REPO, then Go's own source tree from Debian
# golang-src): files per second of the reading alone (files in memory, one thread), and the whole process (read
# the files, parse, observe) against `gofmt -l` on the same .go files (go/parser's parse plus gofmt's print and
# compare: the nearest peer that parses a file list from the command line). Wall times are the median of RUNS
# (default 5) after a warm-up, on one processor (taskset -c 0, since gofmt formats files concurrently) and on all.
#   bench/intent_sources.sh [BUILD_DIR] [REPO...]   (BUILD_DIR a Release build, default build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$(cd "${1:-build/release}" && pwd)
shift || true
runs=${RUNS:-5}
tool=$build/bench/bench_intent_sources
[ -x "$tool" ] || { echo "needs $tool (a Release build with TOVRIK_BENCH)" >&2; exit 2; }
command -v gofmt > /dev/null || { echo "needs gofmt (apt-get install golang-go)" >&2; exit 2; }
gosrc=$(ls -d /usr/share/go*/src 2> /dev/null | head -1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
for repo in "$@" ${gosrc:+"$gosrc"}; do
  i=$((i + 1))
  root=$(head_tree "$repo" "$work/tree$i")
  name=$(real_name "$repo")
  [ "$repo" = "$gosrc" ] && name="go-src ($gosrc)"
  (cd "$root" && find . -path ./.git -prune -o -type f -name '*.go' -print | sed 's|^\./||' | LC_ALL=C sort) > "$work/go"
  (cd "$root" && find . -path ./.git -prune -o -type f -name '*.py' -print | sed 's|^\./||' | LC_ALL=C sort) > "$work/py"
  echo "== $name"
  [ -s "$work/py" ] && echo "  py reader (in memory): $(cd "$root" && "$tool" run py 20 < "$work/py")"
  [ -s "$work/go" ] || continue
  echo "  go reader (in memory): $(cd "$root" && "$tool" run go 5 < "$work/go")"
  # Commands, not shell functions, so that taskset can run them.
  ours=(sh -c 'cd "$1" && exec "$2" run go < "$3"' ours "$root" "$tool" "$work/go")
  peer=(sh -c 'cd "$1" && tr "\n" "\0" < "$2" | xargs -0 gofmt -l' peer "$root" "$work/go")
  o1=$(median_cpus 0 "$runs" "${ours[@]}")
  p1=$(median_cpus 0 "$runs" "${peer[@]}")
  oa=$(median "$runs" "${ours[@]}")
  pa=$(median "$runs" "${peer[@]}")
  n=$(wc -l < "$work/go")
  echo "  go, whole process, 1 cpu: ours ${o1}s ($(printf '%.0f' "$(echo "$n / $o1" | bc -l)") files/s)  gofmt -l ${p1}s  ratio (ours/gofmt) $(ratio "$o1" "$p1")"
  echo "  go, whole process, all cpus: ours ${oa}s  gofmt -l ${pa}s  ratio (ours/gofmt) $(ratio "$oa" "$pa")"
done
