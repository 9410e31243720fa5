#!/usr/bin/env bash
# Runs every analyze profiler and the default command, as JSON and as text, in Git and in directory mode, with two
# tovrik binaries on the same repositories, and diffs what they print (stdout, stderr, exit code). A change that is
# not meant to change output must leave this silent.
#
# usage: bench/outputs_identical.sh BEFORE AFTER REPO...
#   BEFORE, AFTER: tovrik binaries; REPO: a bare Git directory (a mirror) or a folder of files.
#   WORKERS (default 4) is passed to every run; WORKER, when set, is a structural worker for `analyze structure`;
#   KEEP=1 keeps the output folders (their path is printed).
# Exit status 0 when every output is identical, 1 otherwise.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/lib.sh"

[ $# -ge 3 ] || { sed -n '5,10p' "$0" >&2; exit 2; }
before=$(realpath "$1")
after=$(realpath "$2")
shift 2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/outputs_identical.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$tmp"' EXIT
workers=${WORKERS:-4}

profilers=(languages discovery formats registries metrics projects declarations environments lockfiles
  availability graph frameworks ecosystems)

# rules_file DIR: a small rules program over endings, names and words common to most repositories.
rules_file() {
  cat > "$1/rules.json" << 'EOF'
{"schema_version": "1.0.0", "rules": [
  {"id": "readme", "match": {"filenames": ["README.md", "README"]}},
  {"id": "c-like", "match": {"extensions": [".c", ".h", ".cs", ".java", ".go", ".js", ".ts"]}},
  {"id": "manifests", "match": {"filenames": ["package.json", "pom.xml", "go.mod", "Cargo.toml"]}}
]}
EOF
  echo "$1/rules.json"
}

# run_all BIN OUT TARGET SOURCE: every command with BIN over TARGET read as SOURCE, outputs under OUT.
run_all() {
  local bin=$1 out=$2 target=$3 source=$4 n
  one() {
    local name=$1
    shift
    record_run "$out" "$name" "$bin" "$@"
  }
  one default-json --json --source "$source" --workers "$workers" "$target"
  one default-text --source "$source" --workers "$workers" "$target"
  one default-breakdown --json --breakdown --source "$source" --workers "$workers" "$target"
  for n in "${profilers[@]}"; do
    one "$n-json" analyze "$n" --json --source "$source" --workers "$workers" "$target"
    one "$n-text" analyze "$n" --source "$source" --workers "$workers" "$target"
  done
  one rules-json analyze rules --rules-file "$rules" --json --source "$source" --workers "$workers" "$target"
  one rules-text analyze rules --rules-file "$rules" --source "$source" --workers "$workers" "$target"
  local all=(--discovery --formats --projects --graph --registries --availability --declarations --lockfiles
    --environments --structure --metrics --rules-file "$rules")
  [ -n "${WORKER:-}" ] || all=(--discovery --formats --projects --graph --registries --availability --declarations
    --lockfiles --environments --metrics --rules-file "$rules")
  one all-json analyze all "${all[@]}" --json --source "$source" --workers "$workers" "$target"
  one all-text analyze all "${all[@]}" --source "$source" --workers "$workers" "$target"
  if [ -n "$project" ]; then
    one focus-json analyze focus --project "$project" --json --source "$source" --workers "$workers" "$target"
    one focus-text analyze focus --project "$project" --source "$source" --workers "$workers" "$target"
  fi
  if [ -n "${WORKER:-}" ]; then
    one structure-json analyze structure --structural-worker "$WORKER" --json --source "$source" \
      --workers "$workers" "$target"
    one structure-text analyze structure --structural-worker "$WORKER" --source "$source" --workers "$workers" \
      "$target"
  fi
}

rules=$(rules_file "$tmp")
status=0
for repo in "$@"; do
  name=$(real_name "$repo")
  tree=$(real_tree "$repo" "$tmp/trees/$name" 2> /dev/null)
  project=""
  if is_bare "$repo"; then
    project=$(git --git-dir="$repo" ls-tree -r --name-only HEAD | grep -E '\.(csproj|fsproj|vbproj)$' | sort |
      head -n 1 || true)
  fi
  for pass in before after; do
    bin=$before
    [ "$pass" = after ] && bin=$after
    if is_bare "$repo"; then
      run_all "$bin" "$tmp/$pass/$name/git" "$(realpath "$repo")" git
    fi
    run_all "$bin" "$tmp/$pass/$name/directory" "$tree" directory
  done
  if diff -r "$tmp/before/$name" "$tmp/after/$name" > "$tmp/$name.diff"; then
    echo "$name: identical ($(find "$tmp/before/$name" -name '*.out' | wc -l) commands)"
  else
    status=1
    echo "$name: DIFFERENT ($(grep -c '^diff ' "$tmp/$name.diff" || true) files); first lines:"
    head -n 20 "$tmp/$name.diff"
  fi
done
[ "${KEEP:-0}" = 1 ] && echo "outputs kept in $tmp"
exit $status
