#!/usr/bin/env bash
# Differential check of our Go parser (build/…/src/goparse/goparse_dump) against go/parser (the oracle program
# tests/goparse_oracle, built here with `go build`), on every .go file of Go's own source tree (testdata files that
# are meant not to parse included) and on N mutations of those files (fixed seed). Both sides must agree on parse
# success; where both parse, on the package, the imports, the function declarations and the selectors on imports.
# Prints the counts and the first disagreements; exits 1 when any file disagrees.
#   bench/goparse_oracle.sh [BUILD_DIR] [N]   (default build/release, 2000 mutations)
# With KEEP=DIR, the files that disagree are copied into DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/release}
n=${2:-2000}
command -v go >/dev/null || { echo "needs the go command (apt-get install golang-go)" >&2; exit 2; }
root=$(ls -d /usr/share/go*/src 2>/dev/null | head -1)
[ -n "$root" ] || { echo "needs Go's source tree (apt-get install golang-src)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GOTOOLCHAIN=local GOPROXY=off GOFLAGS= GOWORK= HOME="$work" GOPATH="$work/gopath" GOCACHE="$work/cache"
(cd "$here/tests/goparse_oracle" && go build -o "$work/oracle" .)
/usr/bin/python3 - "$build/src/goparse/goparse_dump" "$work/oracle" "$root" "$work" "$n" <<'PY'
import os, random, subprocess, sys
ours, oracle, root, work, n = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])

files = []
for d, _, fs in os.walk(root):
    for f in fs:
        if f.endswith(".go"):
            files.append(os.path.join(d, f))
files.sort()

rng = random.Random(20261216)
tokens = [b"(", b")", b"{", b"}", b"[", b"]", b",", b";", b"\n", b".", b":=", b"=", b"*", b"~", b"|", b"<-", b"\"",
          b"'", b"`", b"/*", b"*/", b"//", b"_", b"0x", b"1e", b"\\", b"\x00", b"\xef\xbb\xbf", b"\xff", b"func",
          b"type", b"var", b"go", b"chan", b"[T any]", b"interface{", b"//line x:0\n", b"/*line :5*/"]
mutdir = os.path.join(work, "mut")
os.makedirs(mutdir)
mutated = []
for i in range(n):
    src = open(rng.choice(files), "rb").read()
    for _ in range(rng.randint(1, 3)):
        if not src:
            break
        at = rng.randrange(len(src))
        r = rng.random()
        if r < 0.35:
            src = src[:at] + src[at + rng.randint(1, 8):]
        elif r < 0.8:
            src = src[:at] + rng.choice(tokens) + src[at:]
        else:
            j = rng.randrange(len(src))
            src = src[:at] + src[j:j + rng.randint(1, 40)] + src[at:]
    p = os.path.join(mutdir, "m%05d.go" % i)
    open(p, "wb").write(src)
    mutated.append(p)

def run(prog, paths):
    out = subprocess.run([prog, "-"], input="\n".join(paths) + "\n", capture_output=True, text=True,
                         errors="surrogateescape", check=True).stdout
    blocks = {}
    cur = None
    for line in out.split("\n"):
        if line.startswith("== "):
            cur = line[3:]
            blocks[cur] = []
        elif cur is not None and line:
            blocks[cur].append(line)
    return blocks

def compare(group, paths):
    a, b = run(ours, paths), run(oracle, paths)
    agree = ok_both = err_both = 0
    bad = []
    for p in paths:
        x, y = a.get(p, ["missing"]), b.get(p, ["missing"])
        xs, ys = x[0].split(" ")[0], y[0].split(" ")[0]
        if xs == "error" and ys == "error":
            agree += 1
            err_both += 1
        elif x == y:
            agree += 1
            ok_both += 1
        else:
            bad.append((p, x, y))
    print(f"{group:9s} files {len(paths):6d}  agreeing {agree:6d} (both parse {ok_both}, both refuse {err_both})"
          f"  disagreeing {len(bad)}")
    return bad

bad = compare("go-src", files) + compare("mutated", mutated)
keep = os.environ.get("KEEP")
if keep:
    os.makedirs(keep, exist_ok=True)
    for p, _, _ in bad:
        open(os.path.join(keep, os.path.basename(p)), "wb").write(open(p, "rb").read())
for p, x, y in bad[:30]:
    print("---", p)
    xs, ys = set(x), set(y)
    print("  ours:  ", [l for l in x if l not in ys][:6] or x[:1])
    print("  oracle:", [l for l in y if l not in xs][:6] or y[:1])
sys.exit(1 if bad else 0)
PY
