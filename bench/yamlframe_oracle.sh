#!/usr/bin/env bash
# The YAML frame's readers over real repositories, each against its oracle, through the deployables report of the map
# road's reports tool (the comparison programs are those of the unit tests, src/deployables/testdata/oracles/):
#   bench/yamlframe_oracle.sh BUILD_DIR compose REPO...  every Compose file (compose.y[a]ml, docker-compose.y[a]ml)
#                                                        against docker-compose config --no-interpolate
#   bench/yamlframe_oracle.sh BUILD_DIR actions REPO...  every *.yml/*.yaml workflow of REPO's folders (as in
#                                                        actions/starter-workflows) or of its .github/workflows,
#                                                        read as .github/workflows/<folder>_<name> files, against
#                                                        @actions/workflow-parser
#   bench/yamlframe_oracle.sh BUILD_DIR gitlab REPO...   every .gitlab-ci.yml and *.gitlab-ci.yml of REPO, read as
#                                                        a .gitlab-ci.yml of its own, against PyYAML
# REPO is a bare Git directory (a mirror) or a folder; BUILD_DIR holds tools/tovrik_mapreports. Exits 1 when any
# file disagrees.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$1
mode=$2
shift 2
driver=$build/tools/tovrik_mapreports
oracles=$here/../src/deployables/testdata/oracles
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# definitions TREE OUT: the deployables definitions of one scan of TREE, as a JSON list.
definitions() {
  "$driver" --source directory --error-policy continue "$1" 2> "$work/driver.err" |
    python3 -c '
import json, sys
d = json.load(sys.stdin)["deployables"]
json.dump(d["definitions"], open(sys.argv[1], "w"))
for g in d["diagnostics"]:
    print("  diagnostic %s: %s: %s" % (g["path"], g["code"], g["message"]))' "$2"
}

for repo in "$@"; do
  name=$(real_name "$repo")
  tree=$(head_tree "$repo" "$work/$name")
  case $mode in
    compose)
      mapfile -t files < <(cd "$tree" && find . -type f \( -iname compose.yml -o -iname compose.yaml -o \
        -iname docker-compose.yml -o -iname docker-compose.yaml \) | sed 's|^\./||' | LC_ALL=C sort)
      echo "$name: ${#files[@]} Compose files"
      definitions "$tree" "$work/defs.json"
      python3 "$oracles/compose.py" "$tree" "$work/defs.json" "${files[@]}" || status=1
      ;;
    actions)
      flat=$work/$name-flat
      mkdir -p "$flat/.github/workflows"
      (cd "$tree" && find . -mindepth 2 -maxdepth 2 -type f \( -name '*.yml' -o -name '*.yaml' \) \
        -not -path './.*' | sed 's|^\./||') > "$work/list"
      (cd "$tree" && find .github/workflows -maxdepth 1 -type f \( -name '*.yml' -o -name '*.yaml' \) 2> /dev/null |
        sed 's|^\./||') >> "$work/list" || true
      while read -r f; do cp "$tree/$f" "$flat/.github/workflows/$(echo "${f#.}" | tr / _)"; done < "$work/list"
      mapfile -t files < <(cd "$flat" && ls .github/workflows/* | LC_ALL=C sort)
      echo "$name: ${#files[@]} workflows"
      definitions "$flat" "$work/defs.json"
      "$here/../scripts/deps.sh" --npm
      python3 "$oracles/actions.py" "$here/../build/npm/node_modules" "$flat" "$work/defs.json" "${files[@]}" \
        > "$work/out" || status=1
      grep -v ': agree' "$work/out" || true
      ;;
    gitlab)
      flat=$work/$name-flat
      mkdir -p "$flat"
      (cd "$tree" && find . -type f \( -name .gitlab-ci.yml -o -name '*.gitlab-ci.yml' \) | sed 's|^\./||' |
        LC_ALL=C sort) > "$work/list"
      while read -r f; do
        mkdir -p "$flat/in_$(echo "$f" | tr / _)"
        cp "$tree/$f" "$flat/in_$(echo "$f" | tr / _)/.gitlab-ci.yml"
      done < "$work/list"
      mapfile -t files < <(cd "$flat" && find . -name .gitlab-ci.yml | sed 's|^\./||' | LC_ALL=C sort)
      echo "$name: ${#files[@]} pipeline files"
      definitions "$flat" "$work/defs.json"
      python3 "$oracles/gitlab.py" "$flat" "$work/defs.json" "${files[@]}" || status=1
      ;;
    *) echo "usage: bench/yamlframe_oracle.sh BUILD_DIR compose|actions|gitlab REPO..." >&2; exit 2 ;;
  esac
done
exit $status
