#!/usr/bin/env bash
# A small monorepo made here, as a Git repository and as the same tree read as a directory: the map road's reports
# (tools/mapreports) and `tovrik map --json` with --workers 1 and 16 are byte-identical, and the Procfile binds to
# its target file.
#   workers_test.sh TOVRIK REPORTS
set -euo pipefail
tovrik=$1
reports=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
repo=$tmp/repo
mkdir -p "$repo/app" "$repo/jobs" "$repo/docker"
printf 'web: gunicorn app.wsgi:application --bind 0.0.0.0:$PORT\nworker: python -m jobs\nrelease: ./manage.py migrate\n' >"$repo/Procfile"
printf 'images:\n\tdocker build -f docker/Dockerfile .\n' >"$repo/Makefile"
printf 'FROM scratch\n' >"$repo/docker/Dockerfile"
printf 'application = None\n' >"$repo/app/wsgi.py"
printf 'print(1)\n' >"$repo/jobs/__init__.py"
printf 'print(1)\n' >"$repo/jobs.py"
for i in $(seq 1 60); do mkdir -p "$repo/svc$i"; printf 'name: svc%s\n' "$i" >"$repo/svc$i/deploy.yml"; done
git -C "$repo" init -q
git -C "$repo" add -A
git -C "$repo" -c user.name=t -c user.email=t@example.com commit -qm fixture
for source in git directory; do
  "$reports" --source "$source" --workers 1 "$repo" >"$tmp/one.json"
  "$reports" --source "$source" --workers 16 "$repo" >"$tmp/many.json"
  cmp "$tmp/one.json" "$tmp/many.json"
  "$tovrik" map --json --source "$source" --workers 1 "$repo" >"$tmp/map1.json"
  "$tovrik" map --json --source "$source" --workers 16 "$repo" >"$tmp/map16.json"
  cmp "$tmp/map1.json" "$tmp/map16.json"
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["kind"] == "map" and d["status"] == "partial", d["status"]' "$tmp/map1.json"
  python3 - "$tmp/one.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
dep = d["deployables"]
refs = {x["name"]: x["references"][0] for x in dep["definitions"]}
assert refs["web"]["qualification"] == "local" and refs["web"]["value"] == "app.wsgi", refs
assert refs["worker"]["qualification"] == "local" and refs["worker"]["value"] == "jobs", refs  # jobs.py; a package needs __main__.py
assert refs["release"]["value"] == "unresolved", refs
assert dep["coverage"]["parsed_files"] == 3, dep["coverage"]  # the Procfile, the Makefile's build context and docker/Dockerfile
assert d["declarations"] is not None and d["projects"] is not None
assert d["intent"]["provider"] == "tovrik-intent-map" and d["intent"]["coverage"]["status"] == "complete", d["intent"]
PY
done
echo "1 passed, 0 failed"
