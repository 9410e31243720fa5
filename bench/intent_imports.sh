#!/usr/bin/env bash
# Import reading over the JavaScript and TypeScript files of a real repository (a large TypeScript monorepo such as
# vite): our lexer and JavaScript import reader (bench/intent_imports_dump -q: lex, JSX mask, own-require check and
# statements, per file) against es-module-lexer (its WebAssembly lexer, through node). Both read the files into
# memory first and time only the reading of imports: the median of RUNS (default 5) inner times, and the whole
# processes' wall times, with the ratios.
#   bench/intent_imports.sh REPO [BUILD_DIR]   (a bare mirror or a folder; a Release build, default build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=${2:-build/release}
runs=${RUNS:-5}
dump="$build/bench/intent_imports_dump"
modules="$here/../build/npm/node_modules"
[ -x "$dump" ] || { echo "needs $dump (cmake --build $build --target intent_imports_dump)" >&2; exit 2; }
[ -d "$modules/es-module-lexer" ] || "$here/../scripts/deps.sh" --npm >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$(head_tree "$1" "$work/tree")
find "$tree" -type f \( -iname '*.js' -o -iname '*.jsx' -o -iname '*.mjs' -o -iname '*.cjs' -o -iname '*.ts' \
  -o -iname '*.tsx' \) -size -1025k | LC_ALL=C sort > "$work/list"
echo "$(real_name "$1"): $(wc -l < "$work/list") files, $(tr '\n' '\0' < "$work/list" | xargs -0 cat | wc -c) bytes"
ours() { "$dump" -q < "$work/list"; }
peer() { node "$here/intent_imports_esml.js" "$modules" < "$work/list"; }
inner() { # inner FUNCTION: the median of RUNS "read in N ms" figures
  for _ in $(seq "$runs"); do "$1" | sed -n 's/.*read in \([0-9.]*\) ms.*/\1/p'; done | sort -g |
    awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
echo "ours:            $(ours)"
echo "es-module-lexer: $(peer)"
i_ours=$(inner ours)
i_peer=$(inner peer)
echo "reading imports: ours ${i_ours} ms, es-module-lexer ${i_peer} ms, ratio (ours/es-module-lexer) $(ratio "$i_ours" "$i_peer")"
t_ours=$(median "$runs" ours)
t_peer=$(median "$runs" peer)
echo "whole process:   ours ${t_ours}s, es-module-lexer ${t_peer}s, ratio $(ratio "$t_ours" "$t_peer")"
