#!/usr/bin/env bash
# The import readers of the intent map against their oracles over a whole tree, every difference sorted into the
# reader's rule that explains it (tests/intent_imports_oracle/compare_js.py) or counted for a look by hand
# (compare_statements.py):
#   JavaScript and TypeScript (.js .jsx .mjs .cjs .ts .tsx): TypeScript's ts.preProcessFile(text, true, true) placed
#     in TypeScript's syntax tree, and es-module-lexer;
#   Java: javac's parser (JavacTask.parse); C#: the tree-sitter C# grammar; Kotlin: a line scan of import lines.
#   bench/intent_imports_oracle.sh DIR_OR_MIRROR [BUILD_DIR]   (a Release build with bench/intent_imports_dump;
#                                                               default build/release)
# The lexer's recorded bracket matches and the JSX mask are checked against their direct searches on every
# JavaScript file on the way (intent_imports_dump --check). Files over 1 MiB, which the detector does not read,
# are left out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=${2:-build/release}
dump="$build/bench/intent_imports_dump"
oracle="$here/../tests/intent_imports_oracle"
modules="$here/../build/npm/node_modules"
[ -x "$dump" ] || { echo "needs $dump (cmake --build $build --target intent_imports_dump)" >&2; exit 2; }
[ -d "$modules/typescript" ] || "$here/../scripts/deps.sh" --npm >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$(head_tree "$1" "$work/tree")
echo "tree: $(real_name "$1")"
list() { find "$tree" -type f \( "$@" \) -size -1025k | LC_ALL=C sort; }
list -iname '*.js' -o -iname '*.jsx' -o -iname '*.mjs' -o -iname '*.cjs' -o -iname '*.ts' -o -iname '*.tsx' \
  > "$work/js.list"
list -name '*.java' > "$work/java.list"
list -name '*.kt' > "$work/kt.list"
list -name '*.cs' > "$work/cs.list"
if [ -s "$work/js.list" ]; then
  echo "JavaScript and TypeScript: $(wc -l < "$work/js.list") files"
  "$dump" --check < "$work/js.list" > "$work/js.ours"
  node "$oracle/js_imports.js" "$modules" < "$work/js.list" > "$work/js.oracle"
  python3 "$oracle/compare_js.py" "$work/js.ours" "$work/js.oracle" --examples "${EXAMPLES:-3}" || true
fi
if [ -s "$work/java.list" ] && command -v javac > /dev/null; then
  echo "Java: $(wc -l < "$work/java.list") files"
  javac -d "$work/classes" "$oracle/JavaImports.java"
  "$dump" < "$work/java.list" > "$work/java.ours"
  java -cp "$work/classes" JavaImports < "$work/java.list" > "$work/java.oracle"
  python3 "$oracle/compare_statements.py" "$work/java.ours" "$work/java.oracle" --examples "${EXAMPLES:-3}"
fi
if [ -s "$work/kt.list" ]; then
  echo "Kotlin (line scan): $(wc -l < "$work/kt.list") files"
  "$dump" < "$work/kt.list" > "$work/kt.ours"
  python3 "$oracle/kotlin_imports.py" < "$work/kt.list" > "$work/kt.oracle"
  python3 "$oracle/compare_statements.py" "$work/kt.ours" "$work/kt.oracle" --examples "${EXAMPLES:-3}"
fi
if [ -s "$work/cs.list" ]; then
  echo "C#: $(wc -l < "$work/cs.list") files"
  "$dump" < "$work/cs.list" > "$work/cs.ours"
  node "$oracle/cs_usings.js" "$modules" < "$work/cs.list" > "$work/cs.oracle"
  python3 "$oracle/compare_statements.py" "$work/cs.ours" "$work/cs.oracle" --examples "${EXAMPLES:-3}"
fi
