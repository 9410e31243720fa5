#!/usr/bin/env bash
# The XML tokenizer against python3's expat (a C parser) on the POM and XML files installed on this machine.
#   bench/formats.sh [BUILD_DIR]   (a Release build dir; default build/release)
# Both sides read every file into memory first and time only the tokenizing of all files, ROUNDS times.
set -euo pipefail
build=${1:-build/release}
rounds=${ROUNDS:-20}
list=$(mktemp)
trap 'rm -f "$list"' EXIT
{ find /usr/share/maven-repo -name '*.pom' -type f; find /usr/share/xml -name '*.xml' -type f; } 2>/dev/null \
  | sort | while read -r f; do grep -q '<!DOCTYPE' "$f" || echo "$f"; done > "$list"
ours=$("$build/bench/bench_formats" --tokenize-files "$rounds" < "$list")
peer=$(python3 - "$rounds" "$list" <<'PY'
import sys, time, xml.parsers.expat
rounds = int(sys.argv[1])
docs = [open(p.rstrip("\n"), "rb").read() for p in open(sys.argv[2])]
def parse(d):
    p = xml.parsers.expat.ParserCreate(namespace_separator=" ")
    p.StartElementHandler = lambda n, a: None
    p.EndElementHandler = lambda n: None
    p.CharacterDataHandler = lambda t: None
    try:
        p.Parse(d, True)
    except xml.parsers.expat.ExpatError:
        pass
t = time.perf_counter()
for _ in range(rounds):
    for d in docs:
        parse(d)
print(f"{len(docs)} files, {sum(map(len, docs)) * rounds} bytes, {time.perf_counter() - t:.4f} s")
PY
)
# libxml2's xmllint, one process per round over all files (its start-up is included, once per round).
lint=""
if command -v xmllint >/dev/null; then
  start=$(date +%s.%N)
  for _ in $(seq "$rounds"); do xargs xmllint --noout --nonet < "$list" 2>/dev/null || true; done
  lint=$(python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.4f}')" "$start" "$(date +%s.%N)")
fi
echo "tovrik xml tokenizer: $ours"
echo "python3 expat:        $peer"
[ -n "$lint" ] && echo "xmllint --noout:      $lint s"
python3 - "$ours" "$peer" "$lint" <<'PY'
import sys
ours = float(sys.argv[1].split(", ")[2].split()[0])
peer = float(sys.argv[2].split(", ")[2].split()[0])
print(f"ratio (expat time / tovrik time): {peer / ours:.2f}x")
if sys.argv[3]:
    print(f"ratio (xmllint time / tovrik time): {float(sys.argv[3]) / ours:.2f}x")
PY
