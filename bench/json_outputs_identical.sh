#!/usr/bin/env bash
# The map-road and saved-document commands whose JSON goes through the raw access, the lenient binder, the copy
# and encoded writer calls and the canonical encoder, run with two tovrik binaries on the same checkouts, with
# what they print diffed (stdout, stderr, exit code): `map` with an attached SARIF log, `map locate` (annotated
# log and summary), `map --forest` over the folder of checkouts, `compare` of two saved profiles and of a
# profile with itself, and `map compare` of two saved maps. The logs: flawfinder's, one with three locations in
# every file of the checkout, and a hand-made one with repeated names, escapes and loose spacing.
# bench/outputs_identical.sh covers the profilers.
#
# usage: bench/json_outputs_identical.sh BEFORE AFTER CHECKOUT...
#   CHECKOUT: a Git work tree with at least 31 commits (the profiles compared are of HEAD~30 and HEAD). They
#   should share one parent folder: that folder is the forest. flawfinder must be on PATH.
#   KEEP=1 keeps the outputs (their folder is printed).
# Exit status 0 when every output is identical, 1 otherwise.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/lib.sh"
[ $# -ge 3 ] || { sed -n '10,14p' "$0" >&2; exit 2; }
read -r before after < <(realpath "$1" "$2" | paste -s -d ' ')
shift 2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/json_outputs.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$tmp"' EXIT

# A SARIF log whose location objects repeat names, escape text and are laid out loosely.
odd_sarif() {
  cat << 'EOF2'
{ "version" : "2.1.0", "runs" : [ { "tool": {"driver": {"name": "odd\u0020tool", "version": "1"}},
  "originalUriBaseIds": {"SRC": {"uri": "file:///checkout/"}},
  "results": [
    {"ruleId": "a", "message": {"text": "x <y> & \u00e9 \ud83d\ude00"}, "locations": [
      {"physicalLocation": {"artifactLocation": {"uri": "README.md", "uri": "src/x.py"}, "region": {"startLine": 3}},
       "properties": {"k": [1, 2.50, -0, 1e400], "k": {"last": true}}},
      {"physicalLocation": {"artifactLocation": {"uri": "%2e%2e/outside", "uriBaseId": "SRC"}}}
    ], "relatedLocations": null, "dup": 1, "dup": 2},
    {"ruleId": "b", "locations": [ { "physicalLocation" : { "artifactLocation" : { "uri" : "go.mod" } } } ] }
  ] } ] }
EOF2
}

# files_sarif CHECKOUT: a SARIF log with three locations in every file of the checkout (lines 1, 2 and 10).
files_sarif() {
  git -C "$1" ls-files | python3 -c '
import json, sys
files = [l.rstrip("\n") for l in sys.stdin]
results = [{"ruleId": "R%d" % (i % 7), "message": {"text": "finding in " + f},
            "locations": [{"physicalLocation": {"artifactLocation": {"uri": f}, "region": {"startLine": n}}}
                          for n in (1, 2, 10)]} for i, f in enumerate(files)]
print(json.dumps({"version": "2.1.0", "runs": [{"tool": {"driver": {"name": "files", "version": "0"}},
                                                "results": results}]}, indent=1))'
}

run_all() {
  local bin=$1 out=$2 checkout=$3 name
  name=$(basename "$checkout")
  one() {
    local label=$1
    shift
    record_run "$out" "$label" "$bin" "$@"
  }
  one map map --json --source directory "$checkout"
  one map-git map --json --source git "$checkout"
  one attach map --json --source directory --attach "sarif=$tmp/$name.sarif" "$checkout"
  one attach-files map --json --source directory --attach "sarif=$tmp/$name.files.sarif" "$checkout"
  one attach-odd map --json --source directory --attach "sarif=$tmp/odd.sarif" "$checkout"
  one attach-summary map --summary --source directory --attach "sarif=$tmp/$name.sarif" "$checkout"
  "$before" map --json --source directory "$checkout" > "$tmp/$name.map.json"
  one locate map locate "$tmp/$name.map.json" "$tmp/$name.sarif"
  one locate-summary map locate --summary "$tmp/$name.map.json" "$tmp/$name.sarif"
  one locate-files map locate "$tmp/$name.map.json" "$tmp/$name.files.sarif"
  one locate-odd map locate --source-uri /checkout "$tmp/$name.map.json" "$tmp/odd.sarif"
  one compare-json compare "$tmp/$name.old.json" "$tmp/$name.new.json" --json
  one compare-text compare "$tmp/$name.old.json" "$tmp/$name.new.json"
  one compare-same compare "$tmp/$name.new.json" "$tmp/$name.new.json" --json
  one map-compare map compare "$tmp/$name.map.json" "$tmp/$name.map.json" --json
}

odd_sarif > "$tmp/odd.sarif"
status=0
for checkout in "$@"; do
  checkout=$(realpath "$checkout")
  name=$(basename "$checkout")
  flawfinder --sarif "$checkout" > "$tmp/$name.sarif" 2> /dev/null || true
  files_sarif "$checkout" > "$tmp/$name.files.sarif"
  "$before" analyze all --discovery --projects --declarations --lockfiles --json --rev HEAD~30 "$checkout" \
    > "$tmp/$name.old.json"
  "$before" analyze all --discovery --projects --declarations --lockfiles --json "$checkout" > "$tmp/$name.new.json"
  for pass in before after; do
    bin=$before
    [ "$pass" = after ] && bin=$after
    run_all "$bin" "$tmp/$pass/$name" "$checkout"
  done
  if diff -r "$tmp/before/$name" "$tmp/after/$name" > "$tmp/$name.diff"; then
    echo "$name: identical ($(find "$tmp/before/$name" -name '*.out' | wc -l) commands," \
      "$(grep -c '"uri"' "$tmp/$name.sarif" || true) + $(grep -c '"uri"' "$tmp/$name.files.sarif") SARIF locations)"
  else
    status=1
    echo "$name: DIFFERENT; first lines:"
    head -n 20 "$tmp/$name.diff"
  fi
done
forest=$(dirname "$(realpath "$1")")
for pass in before after; do
  bin=$before
  [ "$pass" = after ] && bin=$after
  set +e
  "$bin" map --forest --json "$forest" > "$tmp/forest.$pass.out" 2> "$tmp/forest.$pass.err"
  echo $? >> "$tmp/forest.$pass.out"
  "$bin" map --forest --summary "$forest" >> "$tmp/forest.$pass.out" 2>> "$tmp/forest.$pass.err"
  set -e
done
if cmp -s "$tmp/forest.before.out" "$tmp/forest.after.out" && cmp -s "$tmp/forest.before.err" "$tmp/forest.after.err"
then
  echo "forest $forest: identical ($(wc -c < "$tmp/forest.before.out") bytes)"
else
  status=1
  echo "forest $forest: DIFFERENT"
fi
[ "${KEEP:-0}" = 1 ] && echo "outputs kept in $tmp"
exit $status
