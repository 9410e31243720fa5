#!/usr/bin/env bash
# Static manifest readers on real repositories.
#   bench/readers.sh BUILD_DIR MIRROR...   (a Release build dir; bare Git mirrors of real repositories)
# 1. `tovrik analyze declarations --json --source git MIRROR` for each mirror: exit status, section status,
#    candidates and parsed manifests, and the kind and name of each project its static readers made.
# 2. Every manifest these readers take (by file name) is copied out of each mirror's HEAD into one corpus, and
#    bench_declarations_readers reads it (BM_Corpus, MB/s and files/s) and its near-1 MiB manifests (BM_Large).
set -euo pipefail
build=${1:?usage: bench/readers.sh BUILD_DIR MIRROR...}
shift
bin=$(cd "$build" && pwd)/tovrik
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

names='Gemfile|.*\.gemspec|config/application\.rb|composer\.json|pubspec\.yaml|deno\.jsonc?|Package\.swift|.*\.cabal|stack\.yaml|build\.sbt|Kbuild|Kconfig|CMakeLists\.txt|meson\.build|configure\.ac|MODULE\.bazel|WORKSPACE|mix\.exs|rebar\.config|Project\.toml|DESCRIPTION|deps\.edn|project\.clj|cpanfile|Makefile\.PL|build\.zig'
for mirror in "$@"; do
  repo=$(basename "$(dirname "$mirror")")
  status=0
  "$bin" analyze declarations --json --source git "$mirror" > "$work/$repo.json" 2> "$work/$repo.err" || status=$?
  python3 - "$repo" "$status" "$work/$repo.json" <<'PY'
import json, sys
repo, status, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
if status != 0:
    print("%s: exit %d" % (repo, status))
    sys.exit(0)
d = json.load(open(path))["declarations"]
c = d["coverage"]
static = [p for p in d["projects"] if p["kind"] not in ("npm", "cargo", "go", "go-workspace", "dotnet", "maven",
                                                         "gradle", "jvm-configuration", "solution")]
print("%s: exit 0, status %s, %d candidates, %d parsed, %d projects; static: %s; diagnostics: %s" % (
    repo, d["status"], c["manifest_candidates"], c["parsed_manifests"], len(d["projects"]),
    ", ".join("%s %s %r" % (p["id"], p["kind"], p.get("name", "")) for p in static) or "none",
    ", ".join(sorted({x["code"] for x in d["diagnostics"]})) or "none"))
PY
  { git --git-dir="$mirror" ls-tree -r --name-only HEAD | grep -E "(^|/)($names)$" | grep -v node_modules || true; } |
    while read -r f; do
    mkdir -p "$work/corpus/$repo/$(dirname "$f")"
    git --git-dir="$mirror" cat-file blob "HEAD:$f" > "$work/corpus/$repo/$f"
  done
done
echo "corpus: $(find "$work/corpus" -type f | wc -l) files, $(du -sb "$work/corpus" | cut -f1) bytes"
"$build/bench/bench_declarations_readers" --corpus "$work/corpus" --benchmark_format=console
