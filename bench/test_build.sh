#!/usr/bin/env bash
# The cost of a cold test build (what ./test.sh compiles and links in a fresh clone with an empty compiler cache),
# measured in CPU time so that a shared, loaded machine still gives comparable figures:
#   bench/test_build.sh [-j JOBS] [REV [TARGET...]]      (default: -j 4, HEAD of this checkout, everything)
# REV is cloned into a scratch folder and built with its own empty ccache (TARGETs alone, when given, for a
# quicker comparison of two commits on the same part of the build). Every compiler and linker call runs
# under a wrapper that records its user+system time; .ninja_log gives the other steps (archives, embedded files)
# and build.ninja the dependency graph. The report gives the CPU time by kind of step, the critical path, and the
# wall time the same steps would take on 2 and 4 processors (list scheduling, longest path first, with each step
# costing its measured CPU time), beside the measured times of the deps check and the configure step.
# Goal: the whole cold ./test.sh on 2 processors in at most 35 minutes.
set -euo pipefail
jobs=4
if [ "${1:-}" = -j ]; then
  jobs=$2
  shift 2
fi
rev=${1:-HEAD}
[ $# -gt 0 ] && shift
targets=("$@")
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work=${TOVRIK_BENCH_DIR:-$(mktemp -d /tmp/test_build.XXXXXX)}
mkdir -p "$work"
echo "scratch folder $work (removed only by hand: it holds the build for inspection)"
git clone --quiet --no-local "$here" "$work/src"
git -C "$work/src" checkout --quiet --detach "$(git -C "$here" rev-parse "$rev")"
echo "commit $(git -C "$work/src" log -1 --format='%h %s')"

# The compiler wrappers: one line "user system wall caller output" per call into steps.log (ccache makes two calls
# on a miss, the preprocessor's and the compiler's; the caller's process id joins them).
mkdir -p "$work/wrap"
for tool in g++ gcc; do
  cat > "$work/wrap/$tool" << EOF
#!/usr/bin/env bash
out=
prev=
for a in "\$@"; do
  [ "\$prev" = -o ] && out=\$a
  prev=\$a
done
t=\$(mktemp)
/usr/bin/time -f '%U %S %e' -o "\$t" /usr/bin/$tool "\$@"
rc=\$?
echo "\$(tail -1 "\$t") \$PPID \$out" >> "$work/steps.log"
rm -f "\$t"
exit \$rc
EOF
  chmod +x "$work/wrap/$tool"
done

export CCACHE_DIR="$work/ccache"
seconds() { python3 -c 'import sys; print("%.1f" % (float(sys.argv[2]) - float(sys.argv[1])))' "$@"; }
t0=$(date +%s.%N)
(cd "$work/src" && scripts/deps.sh)
t1=$(date +%s.%N)
cmake -S "$work/src" -B "$work/src/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Test \
  -DCMAKE_CXX_COMPILER="$work/wrap/g++" -DCMAKE_C_COMPILER="$work/wrap/gcc" > "$work/configure.log"
t2=$(date +%s.%N)
: > "$work/steps.log"
/usr/bin/time -f '%e %U %S' -o "$work/build.time" cmake --build "$work/src/build/test" -j "$jobs" ${targets[@]:+--target "${targets[@]}"} \
  > "$work/build.log"
echo "deps check $(seconds "$t0" "$t1") s, configure $(seconds "$t1" "$t2") s (wall)"
read -r wall user sys < "$work/build.time"
echo "build -j $jobs: $wall s wall, $user s user, $sys s system"
ninja -C "$work/src/build/test" -t graph "${targets[@]:-all}" > "$work/graph.dot" 2> /dev/null

python3 - "$work" << 'EOF'
import collections, heapq, os, re, sys
work = sys.argv[1]
build = os.path.join(work, "src/build/test")
cpu, by_caller, cache = {}, collections.defaultdict(float), os.path.join(work, "ccache")
named = {}
for line in open(os.path.join(work, "steps.log")):
    parts = line.split(None, 4)
    if len(parts) < 5 or not parts[4].strip():
        continue
    seconds, caller, out = float(parts[0]) + float(parts[1]), parts[3], parts[4].strip()
    out = os.path.normpath(os.path.join(build, out))
    if out.startswith(cache + "/"):
        by_caller[caller] += seconds
        continue
    out = os.path.relpath(out, build)
    cpu[out] = cpu.get(out, 0.0) + seconds
    named[caller] = out
for caller, seconds in by_caller.items():
    if caller in named:
        cpu[named[caller]] += seconds
wall = {}
for line in open(os.path.join(build, ".ninja_log")):
    if line.startswith("#"):
        continue
    start, end, _, out, _ = line.split("\t")
    wall[out] = (int(end) - int(start)) / 1000.0

# The graph: dot nodes are files and (for steps with several inputs or outputs) the steps themselves.
label, edges = {}, collections.defaultdict(set)
for line in open(os.path.join(work, "graph.dot")):
    m = re.match(r'"(0x[0-9a-f]+)" \[label="([^"]*)"', line)
    if m:
        label[m.group(1)] = m.group(2)
        continue
    m = re.match(r'"(0x[0-9a-f]+)" -> "(0x[0-9a-f]+)"', line)
    if m:
        edges[m.group(2)].add(m.group(1))
def path(node):
    name = label.get(node, node)
    return os.path.relpath(name, build) if os.path.isabs(name) else name

def cost(node):
    name = path(node)
    if name in cpu:
        return cpu[name]
    return wall.get(name, 0.0)

def kind(name):
    if name.endswith(".gch") or "_pch.dir/" in name:
        return "compile pch"
    if name.endswith(".o"):
        if "/fuzz/" in "/" + name or name.startswith("fuzz/"):
            return "compile fuzz"
        if "_test.dir/" in name or "test_worker" in name or "load_time_check" in name:
            return "compile test"
        if name.startswith("tools/") or "goparse_dump" in name:
            return "compile tools"
        return "compile library"
    if name.endswith(".a"):
        return "archive"
    base = os.path.basename(name)
    if base.startswith("fuzz_"):
        return "link fuzz"
    if base.endswith("_test") or base.startswith("tovrik_") and "test" in base:
        return "link test"
    if name in cpu:
        return "link other"
    return "other"

nodes = set(label) | set(edges)
costs = {n: cost(n) for n in nodes}
by_kind = collections.defaultdict(lambda: [0, 0.0])
counted = set()
for n in nodes:
    name = path(n)
    if costs[n] > 0 and name not in counted:
        counted.add(name)
        k = kind(name)
        by_kind[k][0] += 1
        by_kind[k][1] += costs[n]
total = sum(v[1] for v in by_kind.values())
print("CPU time by kind of step (steps, CPU minutes, share):")
for k, (count, seconds) in sorted(by_kind.items(), key=lambda kv: -kv[1][1]):
    print("  %-16s %5d %7.1f  %4.1f%%" % (k, count, seconds / 60, 100 * seconds / total))
print("  %-16s %5d %7.1f" % ("total", sum(v[0] for v in by_kind.values()), total / 60))

# Longest path from each node to the end (its own cost included).
users = collections.defaultdict(set)
for n, ins in edges.items():
    for i in ins:
        users[i].add(n)
order, seen = [], set()
def visit(n):
    stack = [(n, False)]
    while stack:
        node, done = stack.pop()
        if done:
            order.append(node)
            continue
        if node in seen:
            continue
        seen.add(node)
        stack.append((node, True))
        for i in edges.get(node, ()):
            if i not in seen:
                stack.append((i, False))
for n in nodes:
    visit(n)
tail = {}
for n in reversed(order):
    tail[n] = costs[n] + max((tail[u] for u in users.get(n, ())), default=0.0)
critical = max(tail.values())
print("critical path: %.1f CPU minutes" % (critical / 60))

def simulate(workers):
    waiting = {n: len(edges.get(n, ())) for n in nodes}
    ready = [(-tail[n], n) for n in nodes if waiting[n] == 0]
    heapq.heapify(ready)
    running, now = [], 0.0
    while ready or running:
        while ready and len(running) < workers:
            _, n = heapq.heappop(ready)
            heapq.heappush(running, (now + costs[n], n))
        now, n = heapq.heappop(running)
        for u in users.get(n, ()):
            waiting[u] -= 1
            if waiting[u] == 0:
                heapq.heappush(ready, (-tail[u], u))
    return now
for workers in (2, 4):
    print("estimated build on %d processors: %.1f minutes" % (workers, simulate(workers) / 60))
slowest = sorted(((c, path(n)) for n, c in costs.items() if c > 0), reverse=True)[:15]
print("slowest steps (CPU seconds):")
for c, name in slowest:
    print("  %6.1f %s" % (c, name))
EOF
