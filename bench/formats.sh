#!/usr/bin/env bash
# The XML tokenizer against python3's expat (a C parser) on the POM and XML files installed on this machine.
#   bench/formats.sh [BUILD_DIR] [REPO...]   (a Release build dir, default build/release; REPO: real repositories,
#   bare Git directories or folders)
# Both sides read every file into memory first and time only the tokenizing of all files, ROUNDS times.
# Then the same figures for the XML files of each REPO's HEAD (written out to a folder first; blobs a mirror lacks
# are left out): .xml, .pom, MSBuild (.csproj, .fsproj, .vbproj, .vcxproj, .props, .targets), .config, .resx,
# .xaml, .nuspec and .svg files, those without a DOCTYPE as for the installed files. REAL_ONLY=1 skips the
# installed files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=${1:-build/release}
shift $(($# < 1 ? $# : 1))
rounds=${ROUNDS:-20}
list=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$list" "$work"' EXIT

# compare LIST [PREFIX]: the tokenizer, expat and xmllint over the files of LIST, and the ratios.
compare() {
  local list=$1 p=${2:-} ours peer lint start
  ours=$("$build/bench/bench_formats" --tokenize-files "$rounds" < "$list")
  peer=$(python3 - "$rounds" "$list" "$p" <<'PY'
import sys, time, xml.parsers.expat
rounds = int(sys.argv[1])
refused = 0
docs = [open(p.rstrip("\n"), "rb").read() for p in open(sys.argv[2])]
def parse(d):
    p = xml.parsers.expat.ParserCreate(namespace_separator=" ")
    p.StartElementHandler = lambda n, a: None
    p.EndElementHandler = lambda n: None
    p.CharacterDataHandler = lambda t: None
    try:
        p.Parse(d, True)
    except xml.parsers.expat.ExpatError:
        global refused
        refused += 1
t = time.perf_counter()
for _ in range(rounds):
    for d in docs:
        parse(d)
# A real tree's files are counted as the tokenizer's are, refused ones too.
tail = f", {refused // rounds} refused" if sys.argv[3] else ""
print(f"{len(docs)} files, {sum(map(len, docs)) * rounds} bytes, {time.perf_counter() - t:.4f} s{tail}")
PY
)
  # libxml2's xmllint, one process per round over all files (its start-up is included, once per round).
  lint=""
  if command -v xmllint >/dev/null; then
    start=$(date +%s.%N)
    for _ in $(seq "$rounds"); do tr '\n' '\0' < "$list" | xargs -0 xmllint --noout --nonet 2>/dev/null || true; done
    lint=$(python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.4f}')" "$start" "$(date +%s.%N)")
  fi
  echo "${p}tovrik xml tokenizer: $ours"
  echo "${p}python3 expat:        $peer"
  [ -n "$lint" ] && echo "${p}xmllint --noout:      $lint s"
  python3 - "$ours" "$peer" "$lint" "$p" <<'PY'
import sys
ours = float(sys.argv[1].split(", ")[2].split()[0])
peer = float(sys.argv[2].split(", ")[2].split()[0])
p = sys.argv[4]
print(f"{p}ratio (expat time / tovrik time): {peer / ours:.2f}x")
if sys.argv[3]:
    print(f"{p}ratio (xmllint time / tovrik time): {float(sys.argv[3]) / ours:.2f}x")
PY
}

real_runs() {
  local repo name tree
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(real_tree "$repo" "$work/$name")
    find "$tree" -name .git -prune -o -type f \( -name '*.xml' -o -name '*.pom' -o -name '*.csproj' \
      -o -name '*.fsproj' -o -name '*.vbproj' -o -name '*.vcxproj' -o -name '*.props' -o -name '*.targets' \
      -o -name '*.config' -o -name '*.resx' -o -name '*.xaml' -o -name '*.nuspec' -o -name '*.svg' \) -print0 |
      { xargs -0 -r grep -L '<!DOCTYPE' || true; } | sort > "$work/list"
    echo "$name: $(tree_size "$tree"); XML: $(wc -l < "$work/list") files," \
      "$(tr '\n' '\0' < "$work/list" | xargs -0 -r stat -c %s | awk '{s += $1} END {print s + 0}') bytes"
    [ -s "$work/list" ] && compare "$work/list" "  "
  done
}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi

{ find /usr/share/maven-repo -name '*.pom' -type f; find /usr/share/xml -name '*.xml' -type f; } 2>/dev/null \
  | sort | while read -r f; do grep -q '<!DOCTYPE' "$f" || echo "$f"; done > "$list"
compare "$list"
real_runs "$@"
