#!/usr/bin/env bash
# Our Go parser over every .go file of Go's own source tree (Debian golang-src) against gofmt -l on the same
# files (go/parser's parse plus gofmt's print and compare, the nearest peer that parses a file list from the
# command line): whole-process wall time, the median of RUNS (default 5) after a warm-up, and the ratio. Then both
# dumps (ours, and go/parser's through the oracle program tests/goparse_oracle, built here), for a like-for-like
# figure: parse, resolve and print the same lines.
#   bench/goparse.sh [BUILD_DIR]   (a Release build dir with src/goparse/goparse_dump; default build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=${1:-build/release}
runs=${RUNS:-5}
command -v gofmt >/dev/null || { echo "needs gofmt (apt-get install golang-go)" >&2; exit 2; }
root=$(ls -d /usr/share/go*/src 2>/dev/null | head -1)
[ -n "$root" ] || { echo "needs Go's source tree (apt-get install golang-src)" >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
find "$root" -name '*.go' -type f | sort > "$dir/list"
bytes=$(tr '\n' '\0' < "$dir/list" | xargs -0 cat | wc -c)
echo "files: $(wc -l < "$dir/list"), $(echo "$bytes / 1048576" | bc -l | xargs printf '%.1f') MiB; $("$build/src/goparse/goparse_dump" -q - < "$dir/list")"
ours() { "$build/src/goparse/goparse_dump" -q - < "$dir/list"; }
# gofmt stops at no error: it reports a file it cannot parse on stderr and goes on with the rest.
peer() { tr '\n' '\0' < "$dir/list" | xargs -0 gofmt -l; }
t_ours=$(median "$runs" ours)
t_peer=$(median "$runs" peer)
echo "goparse_dump -q: ${t_ours}s   gofmt -l: ${t_peer}s   ratio (ours/gofmt): $(ratio "$t_ours" "$t_peer")"
command -v go >/dev/null || exit 0
export GOTOOLCHAIN=local GOPROXY=off GOFLAGS= GOWORK= HOME="$dir" GOPATH="$dir/gopath" GOCACHE="$dir/cache"
(cd "$here/../tests/goparse_oracle" && go build -o "$dir/oracle" .)
ours_dump() { "$build/src/goparse/goparse_dump" - < "$dir/list"; }
oracle_dump() { "$dir/oracle" - < "$dir/list"; }
t_ours=$(median "$runs" ours_dump)
t_peer=$(median "$runs" oracle_dump)
echo "dumps: goparse_dump ${t_ours}s   go/parser oracle ${t_peer}s   ratio (ours/go/parser): $(ratio "$t_ours" "$t_peer")"
