#!/usr/bin/env bash
# Registries and rules figures.
#   bench/registries.sh [BUILD_DIR] [REPO...]   (a Release build dir, default build/release; REPO: bare Git mirrors
#   or folders of real repositories, never fetched here)
# 1. The registries collector over 256 configuration files of 262,144 bytes at their token limits (bench_registries).
# 2. analyze rules with 256 rules over a generated 200,000-file tree, against the peers doing the same selection:
#    one `find` per selector kind (names, endings, prefixes) plus `grep -rlF -f` with the 128 literals the rules hold.
#    FILES=N changes the tree size; the tree is made in a temporary directory and removed afterwards. Each side's
#    figure is the median wall time of RUNS runs (default 5) after one warm-up run.
# 3. The plain language scan (`tovrik --json`) of the same tree.
#    BASELINE=path/to/an/older/tovrik times that binary too, in the same run, for before/after figures.
# 4. For each REPO (its HEAD written out when it is a Git directory): analyze rules with 256 rules drawn from the
#    repository itself (its 8 commonest endings, file names, directory prefixes, and 128 words of its files as
#    literals), against the same find x3 + grep -rlF -f; then analyze registries on it. REAL_ONLY=1 skips 1-3.
#    (On a tree of more than 256 content candidates the rules report is partial, by its content budget, there as
#    in 2; the peers read every file.)
set -euo pipefail
build=${1:-build/release}
files=${FILES:-200000}
runs=${RUNS:-5}
. "$(dirname "$0")/lib.sh"
shift $(($# > 0 ? 1 : 0))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$(cd "$build" && pwd)/tovrik
base=${BASELINE:+$(realpath "$BASELINE")}

if [ -z "${REAL_ONLY:-}" ]; then
"$build/bench/bench_registries"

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
rm -rf "$work/tree"
fi

# real_rules TREE RULES LITERALS PEER: a rule set drawn from a real tree, in the generated set's four kinds; the
# literals the rules hold go to LITERALS, and PEER gets the script of the peers doing the same selection.
real_rules() {
  python3 - "$@" <<'PY'
import collections, json, os, re, shlex, sys
root, rules_path, literals_path, peer_path = sys.argv[1:5]
safe = re.compile(r"^[A-Za-z0-9._-]+$")
paths = []
for d, dirs, names in os.walk(root):
    dirs.sort()
    for n in sorted(names):
        rel = os.path.relpath(os.path.join(d, n), root)
        if os.path.isfile(os.path.join(d, n)) and not os.path.islink(os.path.join(d, n)) and all(safe.match(c) for c in rel.split(os.sep)):
            paths.append(rel)
def spread(xs, k):
    xs = sorted(set(xs))
    return [xs[i * len(xs) // k] for i in range(min(k, len(xs)))]
ends = collections.Counter(os.path.splitext(p)[1] for p in paths if os.path.splitext(p)[1])
exts = [e for e, _ in sorted(ends.items(), key=lambda x: (-x[1], x[0]))[:8]]
names = spread([os.path.basename(p) for p in paths], 64)
prefixes = spread([os.path.dirname(p) + "/" for p in paths if os.path.dirname(p)], 64)
words = set()
for p in spread(paths, 2000):
    with open(os.path.join(root, p), "rb") as f:
        words.update(w.decode() for w in re.findall(rb"[A-Za-z]{8,24}", f.read(65536)))
literals = spread(words, 128)
rules, used = [], []
for r in range(256):
    kind = r % 4
    if kind == 0:
        match = {"extensions": [exts[r // 4 % len(exts)]]}
    elif kind == 1:
        match = {"filenames": [names[r // 4 % len(names)]]}
    elif kind == 2:
        match = {"path_prefixes": [prefixes[r // 4 % len(prefixes)]]}
    else:
        match = {"extensions": [exts[r // 4 % len(exts)]], "path_prefixes": [prefixes[r // 4 % len(prefixes)]]}
    rule = {"id": "r%03d" % r, "match": match}
    if r % 2 == 0 and r // 2 < len(literals):
        rule["content"] = {"contains_utf8": literals[r // 2]}
        used.append(literals[r // 2])
    rules.append(rule)
json.dump({"schema_version": "1.0.0", "rules": rules}, open(rules_path, "w"))
open(literals_path, "w").write("\n".join(used) + "\n")
def find(flag, xs):
    tests = " -o ".join("%s %s" % (flag, shlex.quote(x)) for x in xs)
    return "find . -type f \\( %s \\) > /dev/null\n" % tests
with open(peer_path, "w") as f:
    f.write(find("-name", ["*" + e for e in exts]) + find("-name", names) +
            find("-path", ["./" + p + "*" for p in prefixes]) +
            "grep -rlF -f %s . > /dev/null\n" % shlex.quote(literals_path))
print("%d files, %d endings, %d names, %d prefixes, %d literals" % (len(paths), len(exts), len(names), len(prefixes), len(used)))
PY
}

for repo in "$@"; do
  name=$(real_name "$repo")
  tree=$(real_tree "$repo" "$work/real-$name")
  echo "$name: $(real_rules "$tree" "$work/$name.rules.json" "$work/$name.literals" "$work/$name.peer.sh")"
  (
    cd "$tree"
    ours=$(median "$runs" "$bin" analyze rules --rules-file "$work/$name.rules.json" --json --source directory --tree-size 1000000 .)
    peer=$(median "$runs" sh "$work/$name.peer.sh")
    regs=$(median "$runs" "$bin" analyze registries --json --source directory --tree-size 1000000 .)
    echo "$name: tovrik analyze rules $ours s, find x3 + grep -rlF -f $peer s, ratio $(ratio "$ours" "$peer")x; analyze registries $regs s"
  )
  rm -rf "$work/real-$name"
done
