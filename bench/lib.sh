# What the benchmark scripts share; they source it.

# median N COMMAND...: the median wall time in seconds of N runs of COMMAND, after one warm-up run; the command's
# output is discarded.
median() {
  local n=$1
  shift
  "$@" > /dev/null 2>&1
  local times=()
  for _ in $(seq "$n"); do
    local s e
    s=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    e=$(date +%s.%N)
    times+=("$(echo "$e - $s" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

# stats N COMMAND...: "wall cpu" medians (seconds, to the millisecond) of N runs after one warm-up; output
# discarded. CPU time is user + system time of the command and its children.
stats() {
  python3 - "$@" << 'EOF'
import os, statistics, subprocess, sys, time
n, cmd = int(sys.argv[1]), sys.argv[2:]
def run():
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(p.pid, 0)
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime
run()
runs = [run() for _ in range(n)]
print("%.3f %.3f" % (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs)))
EOF
}
# stats_interleaved N COMMAND... [-- COMMAND...]...: stats of several commands whose runs alternate (one warm-up
# of each, then N rounds of one run of each), so that a loaded machine slows them alike; one "wall cpu" line per
# command, in the order given.
stats_interleaved() {
  python3 - "$@" << 'EOF'
import os, statistics, subprocess, sys, time
n, cmds = int(sys.argv[1]), [[]]
for a in sys.argv[2:]:
    if a == "--":
        cmds.append([])
    else:
        cmds[-1].append(a)
def run(cmd):
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(p.pid, 0)
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime
for c in cmds:
    run(c)
runs = [[] for _ in cmds]
for _ in range(n):
    for i, c in enumerate(cmds):
        runs[i].append(run(c))
for r in runs:
    print("%.3f %.3f" % (statistics.median(x[0] for x in r), statistics.median(x[1] for x in r)))
EOF
}

# instructions SCRATCH_DIR COMMAND...: the instruction count of one run of COMMAND under valgrind's callgrind (every
# thread counted; output discarded), with callgrind's files in SCRATCH_DIR.
instructions() {
  local scratch=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$scratch/out" "$@" > /dev/null 2> "$scratch/err" ||
    { cat "$scratch/err" >&2; return 1; }
  sed -n 's/.*refs: *//p' "$scratch/err" | tr -d ,
}
# ratio A B: A / B to two decimals.
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

# isolated_git HOME_DIR: git reads no system or user configuration and commits under a fixed identity.
isolated_git() {
  export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null HOME="$1" GIT_AUTHOR_NAME=b GIT_AUTHOR_EMAIL=b@e \
    GIT_COMMITTER_NAME=b GIT_COMMITTER_EMAIL=b@e
}

# Real repositories. A REPO argument is a bare Git directory (a mirror) or a folder; scripts never fetch one.

# real_name REPO: a label for REPO: the mirror's folder for OWNER+NAME/repo, else the last path element.
real_name() {
  local p
  p=$(cd "$1" && pwd)
  case $(basename "$p") in
    repo | .git) basename "$(dirname "$p")" ;;
    *) basename "$p" ;;
  esac
}

# is_bare REPO: whether REPO is a Git directory itself (a bare clone or mirror), not a folder of files.
is_bare() { [ -f "$1/HEAD" ] && [ -d "$1/objects" ] && [ -d "$1/refs" ]; }

# real_tree REPO DIR: prints a folder holding REPO's files: REPO itself when it is a folder, else its HEAD written
# into DIR from the object store (links as links, gitlinks as empty folders). A blob the mirror lacks is skipped
# and counted on stderr, where git archive would stop.
real_tree() {
  if ! is_bare "$1"; then
    (cd "$1" && pwd)
    return
  fi
  mkdir -p "$2"
  git --git-dir="$1" ls-tree -r -z --full-tree HEAD | python3 -c '
import os, subprocess, sys
root, git_dir = sys.argv[1], sys.argv[2]
cat = subprocess.Popen(["git", "--git-dir=" + git_dir, "cat-file", "--batch"], stdin=subprocess.PIPE,
                       stdout=subprocess.PIPE)
missing = 0
for e in sys.stdin.buffer.read().split(b"\0"):
    if not e:
        continue
    meta, path = e.split(b"\t", 1)
    mode, kind, oid = meta.split(b" ")
    dest = os.path.join(root.encode(), path)
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    if kind == b"commit":
        os.makedirs(dest, exist_ok=True)
        continue
    cat.stdin.write(oid + b"\n")
    cat.stdin.flush()
    head = cat.stdout.readline().split()
    if head[-1] == b"missing":
        missing += 1
        continue
    data = cat.stdout.read(int(head[2]))
    cat.stdout.read(1)
    if mode == b"120000":
        os.symlink(data, dest)
    else:
        with open(dest, "wb") as f:
            f.write(data)
        if mode == b"100755":
            os.chmod(dest, 0o755)
cat.stdin.close()
cat.wait()
if missing:
    print("%s: %d blobs of HEAD missing from the mirror, left out" % (git_dir, missing), file=sys.stderr)
' "$2" "$1"
  echo "$2"
}

# tree_size DIR [FIND_TESTS...]: "N files, B bytes" of the files under DIR (outside .git) that pass FIND_TESTS.
tree_size() {
  local d=$1
  shift
  find "$d" -path '*/.git' -prune -o -type f "$@" -printf '%s\n' |
    awk '{n++; s += $1} END {printf "%d files, %d bytes", n, s}'
}

# peak_kib COMMAND...: the peak resident memory of COMMAND in KiB (GNU time); its output is discarded.
peak_kib() {
  local f
  f=$(mktemp)
  /usr/bin/time -f '%M' -o "$f" "$@" > /dev/null 2>&1 || true
  tail -1 "$f"
  rm -f "$f"
}

# runs_to FILE COMMAND...: runs COMMAND once, its output written to FILE; on failure prints "  failed (exit N):
# <its last stderr line>" and returns 1, so a real repository that breaks a command is reported, not timed.
runs_to() {
  local out=$1 err status=0
  shift
  err=$(mktemp)
  "$@" > "$out" 2> "$err" || status=$?
  if [ "$status" != 0 ]; then
    echo "  failed (exit $status): $(tail -1 "$err")"
    rm -f "$err"
    return 1
  fi
  rm -f "$err"
}

# runs_ok COMMAND...: runs_to with the output discarded.
runs_ok() { runs_to /dev/null "$@"; }

# record_run DIR NAME COMMAND...: runs COMMAND, whatever its exit status, with what it prints and its status kept
# in DIR/NAME.out (stdout), DIR/NAME.err (stderr) and DIR/NAME.rc, so that two binaries' runs can be compared.
record_run() {
  local dir=$1 name=$2 rc=0
  shift 2
  mkdir -p "$dir"
  "$@" > "$dir/$name.out" 2> "$dir/$name.err" || rc=$?
  echo "$rc" > "$dir/$name.rc"
}

# need_peer COMMAND [PACKAGE]: makes sure a peer tool is on PATH, installing its Debian package (default: the
# command's name) when it is missing; peers are benchmark opponents, never dependencies of the build.
need_peer() {
  command -v "$1" > /dev/null && return 0
  echo "installing peer: ${2:-$1}" >&2
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${2:-$1}" > /dev/null 2>&1 ||
      { apt-get update > /dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        "${2:-$1}" > /dev/null 2>&1; } || true
  fi
  command -v "$1" > /dev/null || { echo "peer $1 not available" >&2; return 1; }
}

# head_tree REPO DIR: REPO's HEAD tree as a folder: REPO itself when it is a folder, else `git archive HEAD`
# unpacked into DIR (real_tree when the mirror lacks a blob, which stops git archive).
head_tree() {
  if ! is_bare "$1"; then
    (cd "$1" && pwd)
    return
  fi
  rm -rf "$2"
  mkdir -p "$2"
  if ! git --git-dir="$1" archive HEAD 2> /dev/null | tar -x -C "$2" 2> /dev/null; then
    rm -rf "$2"
    real_tree "$1" "$2" > /dev/null
  fi
  echo "$2"
}

# median_cpus CPUS N COMMAND...: median under `taskset -c CPUS` (all processors when CPUS is empty).
median_cpus() {
  local cpus=$1
  shift
  if [ -n "$cpus" ]; then
    median "$1" taskset -c "$cpus" "${@:2}"
  else
    median "$@"
  fi
}

# once_cpus CPUS COMMAND...: the wall time in seconds of one run of COMMAND (under taskset when CPUS is set),
# without a warm-up run.
once_cpus() {
  local cpus=$1 s e
  shift
  s=$(date +%s.%N)
  if [ -n "$cpus" ]; then taskset -c "$cpus" "$@" > /dev/null 2>&1 || true; else "$@" > /dev/null 2>&1 || true; fi
  e=$(date +%s.%N)
  echo "$e - $s" | bc -l
}

# getdents_calls COMMAND...: how many getdents64 calls COMMAND and its threads make (strace -f -c).
getdents_calls() {
  local f
  f=$(mktemp)
  strace -f -c -e trace=getdents64 -o "$f" "$@" > /dev/null 2>&1 || true
  awk '$NF == "getdents64" {print $4}' "$f"
  rm -f "$f"
}

# npm_monorepo DIR N: a generated npm monorepo committed as a Git repository in DIR: a root package.json with
# workspaces and, per package packages/pkg-I (I from 1 to N), a package.json, an index.js that serves one route and
# a Dockerfile. git must be isolated (isolated_git) by the caller.
npm_monorepo() {
  local dir=$1 n=$2
  mkdir -p "$dir/packages"
  printf '{"name":"mono","private":true,"workspaces":["packages/*"]}\n' > "$dir/package.json"
  for i in $(seq "$n"); do
    local p="$dir/packages/pkg-$i"
    mkdir "$p"
    printf '{"name":"@mono/pkg-%d","version":"1.0.0","main":"index.js","scripts":{"start":"node index.js"},' "$i" \
      > "$p/package.json"
    printf '"dependencies":{"express":"^4.18.0"}}\n' >> "$p/package.json"
    printf 'const express = require("express");\nconst app = express();\napp.get("/pkg-%d", (req, res) => res.send("ok"));\napp.listen(%d);\n' \
      "$i" $((3000 + i)) > "$p/index.js"
    printf 'FROM node:20-alpine\nWORKDIR /app\nCOPY . .\nEXPOSE %d\nCMD ["node", "index.js"]\n' $((3000 + i)) \
      > "$p/Dockerfile"
  done
  git -C "$dir" init -q
  git -C "$dir" add -A
  git -C "$dir" -c gc.auto=0 commit -q -m monorepo
}
