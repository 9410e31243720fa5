#!/usr/bin/env bash
# Our validator of the schema subset against python's jsonschema (Draft202012Validator) on the same 32 MiB map
# text and the same exported map schema. Both figures exclude decoding: python validates a value json.load made
# (best of 3, timed in the interpreter), ours a decoded json::Value (Google Benchmark, median of 3).
#   bench/schemas.sh [BUILD_DIR]   (a Release build dir holding bench/bench_schemas; default build/release)
#   It then sets ValidateProfile against python's jsonschema on a generated 32 MiB profile report: time and peak memory.
set -euo pipefail
build=${1:-build/release}
bench="$build/bench/bench_schemas"
[ -x "$bench" ] || { echo "build $bench first (Release configuration with -DTOVRIK_BENCH=ON)" >&2; exit 1; }
python3 -c 'import jsonschema' 2> /dev/null || { echo "python3 jsonschema is needed (python3-jsonschema)" >&2; exit 1; }
doc=$(mktemp)
trap 'rm -f "$doc" "$doc.schema.json"' EXIT
"$bench" --write-doc="$doc"
bytes=$(stat -c %s "$doc")
py=$(python3 - "$doc" <<'PY'
import json, sys, time
from jsonschema import Draft202012Validator
doc = json.load(open(sys.argv[1], 'rb'))
validator = Draft202012Validator(json.load(open(sys.argv[1] + '.schema.json', 'rb')))
best = None
for _ in range(3):
    t = time.perf_counter()
    ok = validator.is_valid(doc)
    dt = time.perf_counter() - t
    assert ok, 'the generated map must be valid'
    best = dt if best is None or dt < best else best
print(best)
PY
)
ours=$("$bench" --benchmark_filter='BM_ValidateMap$' --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2> /dev/null | awk -F, '/_median"?,/ {print $4}')
printf 'map text:                  %6.1f MiB\n' "$(echo "$bytes / 1048576" | bc -l)"
printf 'python jsonschema:         %8.0f ms  %6.1f MB/s\n' "$(echo "$py * 1000" | bc -l)" "$(echo "$bytes / $py / 1000000" | bc -l)"
printf 'ours (tovrik validator):   %8.0f ms  %6.1f MB/s\n' "$ours" "$(echo "$bytes / ($ours / 1000) / 1000000" | bc -l)"
printf 'ratio (python / ours):     %8.1fx\n' "$(echo "$py * 1000 / $ours" | bc -l)"
"$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

# The profile schema set on a generated 32 MiB profile report: ValidateProfile against python's jsonschema with the
# exported profile schema, time (validation of a decoded value, as above) and peak memory (one process that decodes
# the text and validates it once, as /usr/bin/time reports its maximum resident size).
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed for the memory figures (package time)" >&2; exit 1; }
profile=$(mktemp)
trap 'rm -f "$doc" "$doc.schema.json" "$profile" "$profile.schema.json"' EXIT
"$bench" --write-profile="$profile"
pbytes=$(stat -c %s "$profile")
cat > "$profile.py" <<'PY'
import json, sys, time
from jsonschema import Draft202012Validator
doc = json.load(open(sys.argv[1], 'rb'))
validator = Draft202012Validator(json.load(open(sys.argv[1] + '.schema.json', 'rb')))
runs = int(sys.argv[2])
best = None
for _ in range(runs):
    t = time.perf_counter()
    ok = validator.is_valid(doc)
    dt = time.perf_counter() - t
    assert ok, 'the generated profile must be valid'
    best = dt if best is None or dt < best else best
print(best)
PY
ppy=$(python3 "$profile.py" "$profile" 3)
pmem_py=$(/usr/bin/time -f %M python3 "$profile.py" "$profile" 1 2>&1 > /dev/null | tail -1)
pmem_ours=$(/usr/bin/time -f %M "$bench" --check-profile="$profile" 2>&1 > /dev/null | tail -1)
pours=$("$bench" --benchmark_filter='BM_ValidateProfile$' --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2> /dev/null | awk -F, '/_median"?,/ {print $4}')
rm -f "$profile.py"
printf 'profile text:              %6.1f MiB\n' "$(echo "$pbytes / 1048576" | bc -l)"
printf 'python jsonschema:         %8.0f ms  %6.1f MB/s  peak %6.0f MiB (decode + validate)\n' \
  "$(echo "$ppy * 1000" | bc -l)" "$(echo "$pbytes / $ppy / 1000000" | bc -l)" "$(echo "$pmem_py / 1024" | bc -l)"
printf 'ours (ValidateProfile):    %8.0f ms  %6.1f MB/s  peak %6.0f MiB (decode + validate)\n' \
  "$pours" "$(echo "$pbytes / ($pours / 1000) / 1000000" | bc -l)" "$(echo "$pmem_ours / 1024" | bc -l)"
printf 'ratio (python / ours):     %8.1fx time, %.1fx memory\n' "$(echo "$ppy * 1000 / $pours" | bc -l)" \
  "$(echo "$pmem_py / $pmem_ours" | bc -l)"
