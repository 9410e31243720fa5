#!/usr/bin/env bash
# XML tokenizer throughput, and token streams compared between two builds.
#   bench/xml_tokenize.sh [BUILD_DIR] [OTHER_BUILD_DIR]   (Release build dirs; default build/release)
# Collects the .csproj, .props, .targets and POM files under /usr/share/maven-repo and the current directory,
# prints bench_xml_tokenize's figures over them, and with OTHER_BUILD_DIR also compares both builds' token
# dumps of every file (equal streams, error texts and offsets included, or the first difference).
set -euo pipefail
build=${1:-build/release}
other=${2:-}
list=$(mktemp)
trap 'rm -f "$list" "$list".a "$list".b' EXIT
find /usr/share/maven-repo . -type f \( -name '*.csproj' -o -name '*.props' -o -name '*.targets' -o -name '*.pom' \
  -o -name 'pom.xml' \) -size -4M 2>/dev/null | sort > "$list"
echo "$(wc -l < "$list") files"
xargs -d '\n' "$build/bench/bench_xml_tokenize" < "$list"
if [ -n "$other" ]; then
  xargs -d '\n' -n 200 "$build/bench/bench_xml_tokenize" --dump < "$list" > "$list".a
  xargs -d '\n' -n 200 "$other/bench/bench_xml_tokenize" --dump < "$list" > "$list".b
  if cmp "$list".a "$list".b; then echo "token streams identical"; else diff "$list".a "$list".b | head -20; exit 1; fi
fi
