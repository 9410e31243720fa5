#!/usr/bin/env bash
# Time from a signal to the exit of `map --json`, in each long step after the scan, with the exit status and what
# the run printed on standard error (which must be the one line "Error: context canceled"):
#   digest  a directory holding a 4 GiB sparse file, SIGTERM 1 s after the start (the digest is hashing the file);
#   build   10,000 Compose services in one file (source digest off), SIGTERM once the scan is over (the compose
#           file has been read and the scan's workers are gone) and 0.1 s of processor time later;
#   join    a generated package inventory of ARTIFACTS artifacts (as bench/syft_attach.sh makes it) attached to a
#           small npm project, SIGTERM once the report has been read whole and closed.
# Each case runs RUNS times (default 3); the script prints every run and the worst time of each case. A figure, not
# a test: the exit status is 0 unless a run did not end with status 1 and that one line.
#
#   bench/cancel_latency.sh [TOVRIK_BINARY] [ARTIFACTS]    (defaults: build/release/tovrik, 100000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-$here/../build/release/tovrik}")
count=${2:-100000}
runs=${RUNS:-3}
[ -x "$bin" ] || { echo "no tovrik binary at $bin (build the release target first)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/digest" "$work/build" "$work/join"
truncate -s 4G "$work/digest/large.bin"
printf '# large\n' > "$work/digest/README.md"
python3 -c 'import sys; sys.stdout.write("services:\n" + "".join(" s%d: {image: i}\n" % i for i in range(10000)))' \
  > "$work/build/compose.yaml"
python3 "$here/syft_inventory.py" "$work/join/syft.json" "$count" "$work/join/repo"

python3 - "$bin" "$work" "$runs" "$here/../tests/e2e/map" << 'PY'
import os, signal, subprocess, sys, threading, time
bin, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.path.insert(0, sys.argv[4])
from cancel_test import past_the_scan, read_whole  # the end-to-end test's markers of a run's steps

def after(seconds):
    start = time.monotonic()
    return lambda pid: time.monotonic() - start >= seconds

cases = [
    ("digest", ["--json", work + "/digest"], lambda: after(1.0)),
    ("build", ["--json", "--set", "source.digest=off", work + "/build"],
     lambda: past_the_scan(work + "/build/compose.yaml")),
    ("join", ["--json", "--attach", "syft-json=" + work + "/join/syft.json", work + "/join/repo"],
     lambda: read_whole(work + "/join/syft.json")),
]
status = 0
print("%-7s %4s %8s %6s  %s" % ("case", "run", "latency", "status", "stderr"))
for name, args, make_ready in cases:
    worst = 0.0
    for run in range(runs):
        ready = make_ready()
        p = subprocess.Popen([bin, "map"] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out = []
        reader = threading.Thread(target=lambda: out.append(len(p.stdout.read())))
        reader.start()
        while p.poll() is None and not ready(p.pid):
            time.sleep(0.001)
        if p.poll() is not None:
            print("%-7s %4d  ended (status %d) before the signal" % (name, run + 1, p.returncode))
            status = 1
            reader.join()
            continue
        sent = time.monotonic()
        p.send_signal(signal.SIGTERM)
        err = p.stderr.read().decode("utf-8", "replace")
        p.wait()
        latency = time.monotonic() - sent
        reader.join()
        worst = max(worst, latency)
        print("%-7s %4d %7.3fs %6d  %r (stdout %d bytes)" % (name, run + 1, latency, p.returncode, err, out[0]))
        if p.returncode != 1 or err != "Error: context canceled\n":
            status = 1
    print("%-7s worst %.3fs" % (name, worst))
sys.exit(status)
PY
