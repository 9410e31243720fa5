#!/usr/bin/env bash
# Registries and rules figures.
#   bench/registries.sh [BUILD_DIR]   (a Release build dir; default build/release)
# 1. The registries collector over 256 configuration files of 262,144 bytes at their token limits (bench_registries).
# 2. analyze rules with 256 rules over a generated 200,000-file tree, against the peers doing the same selection:
#    one `find` per selector kind (names, endings, prefixes) plus `grep -rlF -f` with the 128 literals the rules hold.
#    FILES=N changes the tree size; the tree is made in a temporary directory and removed afterwards. Each side's
#    figure is the median wall time of RUNS runs (default 5) after one warm-up run.
# 3. The plain language scan (`tovrik --json`) of the same tree.
#    BASELINE=path/to/an/older/tovrik times that binary too, in the same run, for before/after figures.
set -euo pipefail
build=${1:-build/release}
files=${FILES:-200000}
runs=${RUNS:-5}
. "$(dirname "$0")/lib.sh"
"$build/bench/bench_registries"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/tree" "$work/rules.json" "$work/literals" "$files" <<'PY'
import json, os, sys
root, rules_path, literals_path, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
exts = [".c", ".h", ".py", ".go", ".rs", ".java", ".json", ".txt"]
for i in range(n):
    d = os.path.join(root, "d%03d" % (i % 500), "s%02d" % (i % 37))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%06d%s" % (i, exts[i % len(exts)])), "w") as f:
        f.write(("line %d of some ordinary text content\n" % i) * 20 + ("MARK%03d\n" % (i % 997)))
rules, literals = [], []
for r in range(256):
    kind = r % 4
    if kind == 0:
        match = {"extensions": [exts[r % len(exts)]]}
    elif kind == 1:
        match = {"filenames": ["f%06d%s" % (r * 7, exts[(r * 7) % len(exts)])]}
    elif kind == 2:
        match = {"path_prefixes": ["d%03d/" % r]}
    else:
        match = {"extensions": [exts[r % len(exts)]], "path_prefixes": ["d%03d/" % (r % 500)]}
    rule = {"id": "r%03d" % r, "match": match}
    if r % 2 == 0:
        lit = "MARK%03d" % r
        rule["content"] = {"contains_utf8": lit}
        literals.append(lit)
    rules.append(rule)
json.dump({"schema_version": "1.0.0", "rules": rules}, open(rules_path, "w"))
open(literals_path, "w").write("\n".join(literals) + "\n")
PY
cd "$work/tree"
# The warm-up runs of `median` fill the page cache for both sides.
bin=$OLDPWD/$build/tovrik
base=${BASELINE:+$(realpath "$BASELINE")}
rules() { median "$runs" "$1" analyze rules --rules-file "$work/rules.json" --json --source directory --tree-size 1000000 .; }
languages() { median "$runs" "$1" --json --source directory --tree-size 1000000 .; }
ours=$(rules "$bin")
peer=$(median "$runs" sh -c 'find . -type f -name "*.c" -o -name "*.h" -o -name "*.py" > /dev/null; find . -type f -name "f00*" > /dev/null; find . -type f -path "./d0*" > /dev/null; grep -rlF -f "$0" . > /dev/null' "$work/literals")
plain=$(languages "$bin")
if [ -n "$base" ]; then
  base_rules=$(rules "$base")
  base_plain=$(languages "$base")
fi
cd "$OLDPWD"
echo "tovrik analyze rules (256 rules, $files files): $ours s (median of $runs)"
echo "find x3 + grep -rlF -f (128 literals):         $peer s (median of $runs)"
echo "ratio (tovrik / peers): $(ratio "$ours" "$peer")x"
echo "tovrik --json (languages, $files files):      $plain s (median of $runs)"
if [ -n "$base" ]; then
  echo "baseline analyze rules: $base_rules s, ratio $(ratio "$base_rules" "$peer")x; baseline --json: $base_plain s"
fi
