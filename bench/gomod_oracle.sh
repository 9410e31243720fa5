#!/usr/bin/env bash
# Differential check of the go.mod / go.work parser against the go command (`go mod edit -json` and
# `go work edit -json`), on three inputs: every go.mod of Go's own source tree (Debian golang-src), a table of
# hand-written forms, and N generated variants (fixed seed). Both sides must accept and refuse the same texts
# and yield the same structure; the known differences (grammar newer than the packaged go command) are counted
# apart, every other disagreement is listed and makes the script exit 1.
#   bench/gomod_oracle.sh [BUILD_DIR] [N]   (a Release build dir with bench/bench_gomod; default build/release, 1000)
set -euo pipefail
build=${1:-build/release}
n=${2:-1000}
command -v go >/dev/null || { echo "needs the go command (apt-get install golang-go)" >&2; exit 2; }
ls -d /usr/share/go*/src >/dev/null 2>&1 || { echo "needs Go's source tree (apt-get install golang-src)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GOTOOLCHAIN=local GOPROXY=off GOFLAGS= GOWORK= GO111MODULE=on HOME="$work" GOPATH="$work/gopath" GOCACHE="$work/cache"
/usr/bin/python3 - "$build/bench/bench_gomod" "$work" "$n" <<'PY'
import glob, json, os, random, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

ours_bin, work, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
go_version = subprocess.run(["go", "version"], capture_output=True, text=True).stdout.strip()

corpus = sorted({os.path.realpath(p) for p in glob.glob("/usr/share/go*/src/**/go.mod", recursive=True)})
table_mod = [
    "module example.com/m\n", "module \"example.com/m\" // c\n\ngo 1.19\n", "module (\n\texample.com/m\n)\n",
    "module x\r\ngo 1.18\r\nrequire a v1.0.0\r\n", "go 1.19\nrequire a v1.0.0\n", "",
    "module x\nrequire (\n\ta v1.0.0 // indirect\n\tb v1.2 //indirect; pinned\n\tc v1.0.0 // indirect;x\n"
    "\td v1.0.0 // indirect // more\n\t// indirect\n\te v1.0.0\n\tf v1.0.0//indirect\n)\n",
    "module x\nrequire (\n\ta v1\n\tb v1.0.0-rc.1+build.5\n\tc v2.0.0+incompatible\n\td/v2 v2.3.4\n"
    "\tgopkg.in/yaml.v3 v3.0.1\n\tgopkg.in/check.v1 v0.0.0-20161208181325-20d25e280405\n)\n",
    "module x\nrequire \"a b\" \"v1.0.0\"\nrequire \"\\x61\\u00e9\\101\" v1.0.0\nrequire é v1.0.0\n",
    "module x\nrequire a=>b v1.0.0\nrequire a%b!c v1.0.0\nrequire -a v1.0.0\nrequire a/ v1.0.0\n",
    "module x\nrequire (\n)\nrequire ( )\nexclude (\n\ta v1.0.0\n)\nexclude b v1.1\n",
    "module x\nreplace (\n\ta => ./a\n\tb v1.0.0 => ../b\n\tc => c2 v1.1\n\td v1.0.0 => /abs/d\n\tg => \"./g h\"\n)\n",
    "module x\nretract v1.0\nretract [v1.1.0, v1.2.0]\nretract (\n\t[ v2.0.0 , v2.1.0 ] // broken\n\tv3.0.0\n)\n",
    "module x\nretract [v1.0.0, latest]\nretract foo\nretract \"v1.5.0\"\n",
    "module x\nfoo bar\n", "module x\nuse ./a\n", "module x\n)\n", "module x\nmodule y\n", "module x y\n",
    "module\n", "module x\ngo 1.19\ngo 1.18\n", "module x\ngo 1\n", "module x\ngo \"1.19\"\n", "module x\ngo 01.19\n",
    "module x\nrequire a\n", "module x\nrequire a v1.0.0 extra\n", "module x\nrequire (a v1.0.0)\n",
    "module x\nrequire a(b v1.0.0\n", "module x\nrequire a,b v1.0.0\n", "module x\nrequire a v01.0.0\n",
    "module x\nrequire a 1.0.0\n", "module x\nrequire a v1.0-rc1\n", "module x\nrequire a v1.0.0-01\n",
    "module x\nrequire a latest\n", "module x\nrequire a v2.0.0\n", "module x\nrequire a/v2 v1.0.0\n",
    "module x\nrequire a/v1 v1.0.0\n", "module x\nrequire a/v02 v2.0.0\n", "module x\nrequire gopkg.in/yaml.v2 v1.0.0\n",
    "module x\nexclude a\n", "module x\nexclude a v2.0.0\n", "module x\nrequire a'b v1.0.0\n",
    "module x\nrequire a\"b v1.0.0\n", "module x\nrequire \"a v1.0.0\n", "module x\n/* old */\n",
    "module x\nrequire a/*b v1.0.0\n", "module x\nrequire a v1.0.0\x01\n", "module x\nrequire a v1.0.0\x7f\n",
    "module x\n\ufeffrequire a v1.0.0\n", "module x\nrequire a\u00a0 v1.0.0\n", "module x\nrequire (\n\ta v1.0.0\n",
    "module x\nrequire (\n\ta v1.0.0 )\n", "module x\nrequire (\n\t(\n)\n", "module x\nreplace a => b\n",
    "module x\nreplace a => .\n", "module x\nreplace a => ..\n", "module x\nreplace a=>./b\n",
    "module x\nreplace a => ./b v1.0.0\n", "module x\nreplace a/v2 v1.0.0 => ./b\n", "module x\nreplace a => b v1.0.0 c\n",
    "module x\nretract v1.0.0 v1.1.0\n", "module x\nretract [v1.0.0, v1.1.0\n", "module x\nretract [v1.0.0]\n",
]
table_work = [
    "go 1.18\nuse ./a\nuse (\n\t../b\n\tc // bare\n\t\"d e\"\n\t/abs\n\t.\n)\nreplace a v1.0.0 => ./x\nreplace b => c v1.2\n",
    "use .\n", "", "module x\n", "require a v1.0.0\n", "exclude a v1.0.0\n", "retract v1.0.0\n", "use a b\n", "use\n",
    "go 1.18\ngo 1.19\n", "replace a => b\n", "use (\n\t./a\n",
]

rng = random.Random(20261215)
# Each pool is drawn mostly from its well-formed half, so that accepted files are common enough to compare.
good_paths = ["example.com/a", "a", "a/v2", "gopkg.in/yaml.v2", "\"a b\"", "é", "a%b", "-a", "a/", "a=>b",
              "golang.org/x/mod", "\"golang.org/x/net\"", "x/y/z", "a/v3"]
bad_paths = ["a/v1", "gopkg.in/yaml", "a(b", "a'b", "a/v02"]
good_versions = ["v1.0.0", "v1", "v1.2", "v1.0.0-rc.1+b", "\"v1.0.0\"", "v0.0.0-20200101000000-abcdefabcdef",
                 "v1.2.3-pre.1", "v0.9.1"]
bad_versions = ["v2.0.0", "v2.0.0+incompatible", "v01.0.0", "1.0.0", "latest", "v1.0.0-", "v3.1.4", "v1.2.3-pre.01"]
comments = ["", "", "", " // indirect", " //indirect", " // indirect; x", " // indirect;x", " // Indirect", "// indirect",
            " // note"]
dirs = ["./a", "../b", "/abs", ".", "..", "b", "\"./g h\"", "./x/y", "../../c"]
go_versions = ["1.19", "1.18", "1.17", "1", "1.019", "x", "\"1.19\"", "1.0"]

def pick(good, bad, p_bad=0.15):
    return rng.choice(bad) if rng.random() < p_bad else rng.choice(good)

def spec(verb):
    if verb in ("require", "exclude"):
        return pick(good_paths, bad_paths) + " " + pick(good_versions, bad_versions) + rng.choice(comments)
    if verb == "replace":
        old = pick(good_paths, bad_paths) + ("" if rng.random() < 0.5 else " " + pick(good_versions, bad_versions))
        arrow = " => " if rng.random() < 0.95 else "=>"
        new = pick(dirs[:3] + dirs[6:], dirs[3:6]) if rng.random() < 0.6 else pick(good_paths, bad_paths) + " " + pick(good_versions, bad_versions)
        return old + arrow + new
    if verb == "retract":
        r = rng.random()
        if r < 0.5:
            return pick(good_versions, bad_versions)
        if r < 0.9:
            return "[" + pick(good_versions, bad_versions) + ", " + pick(good_versions, bad_versions) + "]"
        return "[" + pick(good_versions, bad_versions)
    if verb == "use":
        return rng.choice(dirs)
    return pick(good_paths, bad_paths)

def directive(verbs):
    verb = rng.choice(verbs)
    if verb == "go":
        return "go " + pick(go_versions[:3], go_versions[3:])
    if verb == "module":
        return "module example.com/m" if rng.random() < 0.7 else rng.choice(["module example.com/m", "module \"example.com/m\"", "module x", "module",
                           "module a b", "module (\n\texample.com/m\n)"])
    if verb == "junk":
        return rng.choice(["foo bar", ")", "(", "// comment", "", "\t", "require (", "module x // c", "use", "retract"])
    if rng.random() < 0.4:
        return verb + " (\n" + "".join("\t" + spec(verb) + "\n" for _ in range(rng.randint(0, 3))) + ")"
    return verb + " " + spec(verb)

def mutate(text):
    if not text or rng.random() < 0.7:
        return text
    i = rng.randrange(len(text))
    r = rng.random()
    if r < 0.4:
        return text[:i] + text[i + 1:]
    if r < 0.8:
        return text[:i] + rng.choice(" \t()[],\"'/=>\x01\n") + text[i:]
    lines = text.split("\n")
    j = rng.randrange(len(lines))
    lines.insert(j, lines[j])
    return "\n".join(lines)

def generate(kind):
    if kind == "mod":
        verbs = ["module", "go", "require", "require", "require", "exclude", "replace", "replace", "retract", "junk"]
        lines = ["module example.com/m"] if rng.random() < 0.8 else []
    else:
        verbs = ["go", "use", "use", "use", "replace", "replace", "junk"]
        lines = []
    lines += [directive(verbs) for _ in range(rng.randint(1, 4))]
    return mutate("\n".join(lines) + "\n")

inputs = []  # (origin, kind, text)
for p in corpus:
    inputs.append(("corpus " + p, "mod", open(p, encoding="utf-8", errors="surrogateescape").read()))
inputs += [("table", "mod", t) for t in table_mod] + [("table", "work", t) for t in table_work]
inputs += [("generated", "mod" if i % 4 else "work", None) for i in range(n)]
inputs = [(o, k, t if t is not None else generate(k)) for o, k, t in inputs]

def norm_go(kind, doc):
    out = {}
    if kind == "mod":
        out["Module"] = {"Path": (doc.get("Module") or {}).get("Path", "")}
    if "Go" in doc:
        out["Go"] = doc["Go"]
    keys = ["Require", "Exclude", "Replace", "Retract"] if kind == "mod" else ["Use", "Replace"]
    for k in keys:
        items = doc.get(k) or []
        if k == "Retract":
            items = [{"Low": r["Low"], "High": r["High"]} for r in items]
        if k == "Use":
            items = [{"DiskPath": u["DiskPath"]} for u in items]
        out[k] = items
    return out

def norm_ours(kind, doc):
    # What the go command's edit step does to a parsed file before printing it: requirements and replacements of
    # an empty module path are left out, a repeated exclude keeps its first place, and of replacements of one
    # module (path and version) only the last is kept. The parser reports what is written; the comparison
    # applies the same steps to its output.
    for k in ("Require", "Exclude"):
        if k in doc:
            doc[k] = [e for e in doc[k] if e["Path"] != ""]
    if "Exclude" in doc:
        seen, out = set(), []
        for e in doc["Exclude"]:
            key = (e["Path"], e["Version"])
            if key not in seen:
                seen.add(key)
                out.append(e)
        doc["Exclude"] = out
    if "Replace" in doc:
        reps = [r for r in doc["Replace"] if r["Old"]["Path"] != ""]
        last = {}
        for i, r in enumerate(reps):
            last[(r["Old"]["Path"], r["Old"].get("Version", ""))] = i
        doc["Replace"] = [r for i, r in enumerate(reps) if last[(r["Old"]["Path"], r["Old"].get("Version", ""))] == i]
    return doc

def run(i):
    origin, kind, text = inputs[i]
    f = os.path.join(work, f"{i}.{kind}")
    with open(f, "w", encoding="utf-8", errors="surrogateescape", newline="") as fh:
        fh.write(text)
    g = subprocess.run(["go", kind, "edit", "-json", f], capture_output=True)
    o = subprocess.run([ours_bin, f"--dump-{kind}={f}"], capture_output=True)
    gdoc = norm_go(kind, json.loads(g.stdout)) if g.returncode == 0 else None
    odoc = norm_ours(kind, json.loads(o.stdout)) if o.returncode == 0 else None
    return i, gdoc, odoc, g.stderr.decode(errors="replace").strip(), o.stderr.decode(errors="replace").strip()

def known(text, gerr):
    # Grammar that the packaged go command predates or refuses on this platform only.
    if "appears to be Windows path" in gerr:
        return "windows-path"
    if "`" in text and "cannot contain quote" in gerr:
        return "raw-string"
    return None

counts = {}
bad = []
with ThreadPoolExecutor(4) as pool:
    for i, gdoc, odoc, gerr, oerr in pool.map(run, range(len(inputs))):
        origin, kind, text = inputs[i]
        group = origin.split(" ")[0]
        c = counts.setdefault(group, {"inputs": 0, "both-accept-same": 0, "both-refuse": 0, "known": 0, "differ": 0})
        c["inputs"] += 1
        if gdoc is not None and odoc is not None and gdoc == odoc:
            c["both-accept-same"] += 1
        elif gdoc is None and odoc is None:
            c["both-refuse"] += 1
        elif gdoc is None and known(text, gerr):
            c["known"] += 1
        else:
            c["differ"] += 1
            bad.append((origin, kind, text, gdoc, odoc, gerr, oerr))

print(f"oracle: {go_version}; {len(corpus)} go.mod files in Go's source tree")
for g in ("corpus", "table", "generated"):
    c = counts.get(g)
    if c:
        print(f"{g:10s} inputs {c['inputs']:5d}  accepted alike {c['both-accept-same']:5d}  refused alike {c['both-refuse']:5d}"
              f"  known differences {c['known']:3d}  disagreements {c['differ']:3d}")
for origin, kind, text, gdoc, odoc, gerr, oerr in bad[:25]:
    print("---", origin, kind, repr(text))
    print("  go:  ", json.dumps(gdoc) if gdoc is not None else gerr)
    print("  ours:", json.dumps(odoc) if odoc is not None else oerr)
sys.exit(1 if bad else 0)
PY
