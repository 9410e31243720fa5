#!/usr/bin/env bash
# Differential check of the intent map's Go and Python source readers over a whole repository: every .go file
# against go/parser (the oracle program tests/intent_sources_oracle, built here with `go build`) and every .py
# file against python3's ast module (tests/intent_sources_oracle/python_oracle.py). Both sides print each file's
# observations in one text form (src/intentmap/tool/source_dump.h); the oracles' capabilities are expanded
# through the same catalogue. Prints the counts per language and the first disagreements; exits 1 when a Go file
# disagrees. Python disagreements are expected where a line reader and a parser part ways (a docstring line
# beginning with "import", `x = 1; import y`, a continuation line); they are listed, not fatal.
#   bench/intent_sources_oracle.sh REPO [BUILD_DIR]   (REPO a folder or a bare mirror; default build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
repo=${1:?usage: intent_sources_oracle.sh REPO [BUILD_DIR]}
build=$(cd "${2:-build/release}" && pwd)
tool=$build/bench/bench_intent_sources
[ -x "$tool" ] || { echo "needs $tool (a Release build with TOVRIK_BENCH)" >&2; exit 2; }
command -v go > /dev/null || { echo "needs the go command (apt-get install golang-go)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$(head_tree "$repo" "$work/tree")
export GOTOOLCHAIN=local GOPROXY=off GOFLAGS= GOWORK= HOME="$work" GOPATH="$work/gopath" GOCACHE="$work/cache"
(cd "$here/../tests/intent_sources_oracle" && go build -o "$work/oracle" .)
(cd "$root" && find . -path ./.git -prune -o -type f -name '*.go' -print | sed 's|^\./||' | LC_ALL=C sort) > "$work/go"
(cd "$root" && find . -path ./.git -prune -o -type f -name '*.py' -print | sed 's|^\./||' | LC_ALL=C sort) > "$work/py"
(cd "$root" && "$tool" dump go < "$work/go") > "$work/go.ours"
(cd "$root" && "$work/oracle" < "$work/go") | "$tool" expand go > "$work/go.theirs"
(cd "$root" && "$tool" dump py < "$work/py") > "$work/py.ours"
(cd "$root" && python3 "$here/../tests/intent_sources_oracle/python_oracle.py" < "$work/py") | "$tool" expand py \
  > "$work/py.theirs"
echo "repository: $(real_name "$repo")"
python3 - "$work" << 'PY'
import sys

work = sys.argv[1]


def blocks(path):
    out, cur = {}, None
    for line in open(path, encoding="utf-8", errors="surrogateescape"):
        line = line.rstrip("\n")
        if line.startswith("== "):
            cur = line[3:]
            out[cur] = []
        elif cur is not None:
            out[cur].append(line)
    return out


def kinds(lines):
    c = {}
    for l in lines:
        k = l.split("\t", 1)[0] if "\t" in l else l.split(" ", 1)[0]
        c[k] = c.get(k, 0) + 1
    return c


status = 0
for lang in ("go", "py"):
    ours, theirs = blocks(f"{work}/{lang}.ours"), blocks(f"{work}/{lang}.theirs")
    files = sorted(theirs)
    agree = skipped = refused = 0
    bad = []
    counts = {}
    for f in files:
        a, b = ours.get(f, ["missing"]), theirs[f]
        if b == ["unparsed"]:
            skipped += 1
            continue
        if b == ["omission go_parse_error"]:
            refused += 1
        if a == b:
            agree += 1
            for k, n in kinds(b).items():
                counts[k] = counts.get(k, 0) + n
        else:
            bad.append((f, a, b))
    shown = ", ".join(f"{k} {n}" for k, n in sorted(counts.items()))
    extra = f", not Python 3 for ast {skipped}" if lang == "py" else f", both refuse {refused}"
    print(f"{lang}: files {len(files)}, agreeing {agree}{extra}, disagreeing {len(bad)}")
    print(f"    lines agreed on: {shown}")
    for f, a, b in bad[:15]:
        sa, sb = set(a), set(b)
        print(f"  --- {f}")
        print(f"    ours:   {[l for l in a if l not in sb][:4]}")
        print(f"    oracle: {[l for l in b if l not in sa][:4]}")
    if lang == "go" and bad:
        status = 1
sys.exit(status)
PY
