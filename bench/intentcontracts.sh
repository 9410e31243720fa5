#!/usr/bin/env bash
# The intent map's contract, protocol, configuration and port readers against black-box oracles, on a checkout of a
# real repository, and their speed and memory.
#   bench/intentcontracts.sh openapi    REPO [BUILD]  every .json/.yaml/.yml: @apidevtools/swagger-parser (parse, no
#                                                     dereferencing) vs ours on documents, titles and operations
#   bench/intentcontracts.sh asyncapi   REPO [BUILD]  every .json/.yaml/.yml: @asyncapi/parser on documents and titles
#   bench/intentcontracts.sh graphql    REPO [BUILD]  every .graphql/.graphqls/.gql: graphql's parse on whether a
#                                                     schema or root type is declared, and its line
#   bench/intentcontracts.sh proto      REPO [BUILD]  every .proto: protoc's descriptor set on services and rpcs
#   bench/intentcontracts.sh dotenv     REPO [BUILD]  every .env / .env.*: dotenv's keys vs the line reader's keys
#   bench/intentcontracts.sh properties REPO [BUILD]  every .properties: dot-properties' keys vs the line reader's
#   bench/intentcontracts.sh compose    REPO [BUILD]  every compose file: `docker-compose config` ports and expose
#   bench/intentcontracts.sh time       DIR  [BUILD]  the reading time of the selected files under DIR (Release)
#   bench/intentcontracts.sh memory          [BUILD]  peak memory of the growth fixtures (deep keys, aliased title)
# BUILD is a Release build directory (default build/release) with bench_intentcontracts built. REPO is a checkout
# (for a bare mirror: git --git-dir=MIRROR archive HEAD | tar -x -C DIR). Prints the counts and the first
# disagreements; exits 1 when a comparison disagrees on a file the oracle reads.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:?mode}
repo=${2:-}
build=${3:-$here/build/release}
[ "$mode" = memory ] && build=${2:-$here/build/release}
tool="$build/bench/bench_intentcontracts"
[ -x "$tool" ] || { echo "needs $tool (cmake --build $build --target bench_intentcontracts)" >&2; exit 2; }
npm_dir="$here/build/npm"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Copies the files REPO lists by the find arguments into $work/in/fN/<name>, so that no path lies under a
# documentation directory; writes the list "fN/<name><TAB>original path" to $work/list.
stage() {
  mkdir -p "$work/in"
  local i=0
  while IFS= read -r -d '' f; do
    i=$((i + 1))
    mkdir -p "$work/in/f$i"
    cp "$f" "$work/in/f$i/"
    printf 'f%s/%s\t%s\n' "$i" "$(basename "$f")" "${f#"$repo"/}" >>"$work/list"
  done < <(find "$repo" \( -name .git -o -name node_modules \) -prune -o -type f \( "$@" \) -print0 | sort -z)
  touch "$work/list"
}

compare() {  # python comparison script on stdin, with $work and the oracle's output file
  /usr/bin/python3 - "$work" "$@"
}

case "$mode" in
openapi | asyncapi)
  stage -name '*.json' -o -name '*.yaml' -o -name '*.yml'
  "$tool" dump "$work/in" >"$work/ours.jsonl"
  cat >"$work/oracle.js" <<'JS'
const fs = require('fs');
const [mode, root, list, repo] = process.argv.slice(2);
const methods = ['get', 'put', 'post', 'delete', 'options', 'head', 'patch', 'trace'];
(async () => {
  for (const line of fs.readFileSync(list, 'utf8').split('\n').filter(Boolean)) {
    const [file, orig] = line.split('\t');
    const out = { file, ok: false };
    try {
      if (mode === 'openapi') {
        const api = await require('@apidevtools/swagger-parser').parse(root + '/' + file);
        out.ok = true;
        out.format = api.openapi !== undefined ? 'openapi' : 'swagger';
        out.title = api.info && typeof api.info.title === 'string' ? api.info.title.trim() : '';
        out.ops = [];
        for (const [p, item] of Object.entries(api.paths || {})) {
          if (!item || typeof item !== 'object' || Array.isArray(item)) continue;
          for (const k of Object.keys(item)) if (methods.includes(k.toLowerCase())) out.ops.push(k.toUpperCase() + ' ' + p);
        }
      } else {
        const { Parser } = require('@asyncapi/parser');
        // From the original place, so that relative references resolve.
        const source = repo + '/' + orig;
        const { document } = await new Parser().parse(fs.readFileSync(source, 'utf8'), { source });
        if (document) {
          out.ok = true;
          out.title = (document.info().title() || '').trim();
        }
      }
    } catch (e) {
      out.error = String(e.message || e).split('\n')[0];
    }
    console.log(JSON.stringify(out));
  }
})();
JS
  NODE_PATH="$npm_dir/node_modules" node "$work/oracle.js" "$mode" "$work/in" "$work/list" "$repo" >"$work/oracle.jsonl" 2>/dev/null
  compare "$mode" <<'PY'
import json, os, sys
work, mode = sys.argv[1], sys.argv[2]
names = dict(l.rstrip('\n').split('\t') for l in open(os.path.join(work, 'list')))
docs, ops = {}, {}
for l in open(os.path.join(work, 'ours.jsonl')):
    o = json.loads(l)
    if 'coverage' in o:
        continue
    p = o['properties']
    if p.get('interface_kind') == 'api_document' and p.get('contract_format') in ('openapi', 'swagger', 'asyncapi'):
        docs[o['path']] = (p['contract_format'], o['name'], p.get('operations_omitted'))
    elif p.get('interface_kind') == 'operation' and 'contract' in p:
        ops.setdefault(o['path'], set()).add(o['name'][len(p['contract']) + 1:])
agree = disagree = oracle_only = ours_only = neither = 0
notes = []
for l in open(os.path.join(work, 'oracle.jsonl')):
    r = json.loads(l)
    f = r['file']
    ours = docs.get(f)
    if mode == 'asyncapi' and ours and ours[0] != 'asyncapi':
        ours = None
    if mode == 'openapi' and ours and ours[0] == 'asyncapi':
        ours = None
    if not r['ok']:
        if ours:
            ours_only += 1
            notes.append('ours only: %s (oracle: %s)' % (names[f], r.get('error', '')))
        else:
            neither += 1
        continue
    if not ours:
        oracle_only += 1
        notes.append('oracle only: %s' % names[f])
        continue
    want_name = r['title'] or os.path.basename(f)
    problems = []
    if ours[1] != want_name:
        problems.append('name %r vs %r' % (ours[1], want_name))
    if mode == 'openapi':
        if ours[0] != r['format']:
            problems.append('format %s vs %s' % (ours[0], r['format']))
        want = sorted(r['ops'])
        if len(want) > 500:
            want = want[:500]
        if sorted(ops.get(f, set())) != sorted(set(want)):
            problems.append('operations: %d ours vs %d oracle' % (len(ops.get(f, set())), len(set(want))))
    if problems:
        disagree += 1
        notes.append('disagree: %s: %s' % (names[f], '; '.join(problems)))
    else:
        agree += 1
n_ops = sum(len(v) for v in ops.values())
print('%s: %d files; documents both read and agreeing %d, disagreeing %d; oracle only %d; ours only %d; '
      'neither %d; our operations %d' % (mode, len(names), agree, disagree, oracle_only, ours_only, neither, n_ops))
for n in notes[:25]:
    print('  ' + n)
sys.exit(1 if disagree else 0)
PY
  ;;
graphql)
  stage -iname '*.graphql' -o -iname '*.graphqls' -o -iname '*.gql'
  "$tool" dump "$work/in" >"$work/ours.jsonl"
  cat >"$work/oracle.js" <<'JS'
const fs = require('fs');
const { parse } = require('graphql');
const [root, list] = process.argv.slice(2);
const roots = ['Query', 'Mutation', 'Subscription'];
for (const line of fs.readFileSync(list, 'utf8').split('\n').filter(Boolean)) {
  const file = line.split('\t')[0];
  const out = { file };
  try {
    const doc = parse(fs.readFileSync(root + '/' + file, 'utf8'));
    out.ok = true;
    const def = doc.definitions.find(d => d.kind === 'SchemaDefinition' || d.kind === 'SchemaExtension' ||
        ((d.kind === 'ObjectTypeDefinition' || d.kind === 'ObjectTypeExtension') && roots.includes(d.name.value)));
    out.line = def ? def.loc.startToken.line : 0;
    // The first line of the blank lines right before it, where a pattern's leading white space starts.
    if (def) {
      const lines = fs.readFileSync(root + '/' + file, 'utf8').split('\n');
      let first = out.line;
      while (first > 1 && lines[first - 2].trim() === '') first--;
      out.first_blank = first;
    }
  } catch (e) {
    out.ok = false;
    out.error = String(e.message).split('\n')[0];
  }
  console.log(JSON.stringify(out));
}
JS
  NODE_PATH="$npm_dir/node_modules" node "$work/oracle.js" "$work/in" "$work/list" >"$work/oracle.jsonl"
  compare <<'PY'
import json, os, sys
work = sys.argv[1]
names = dict(l.rstrip('\n').split('\t') for l in open(os.path.join(work, 'list')))
ours = {}
for l in open(os.path.join(work, 'ours.jsonl')):
    o = json.loads(l)
    if o.get('properties', {}).get('protocol') == 'graphql':
        ours[o['path']] = o['line']
agree = disagree = unparsed = 0
notes = []
for l in open(os.path.join(work, 'oracle.jsonl')):
    r = json.loads(l)
    f = r['file']
    if not r['ok']:
        unparsed += 1
        notes.append('oracle refuses %s (%s); ours %s' % (names[f], r['error'], ours.get(f, 'nothing')))
        continue
    want = r.get('first_blank', 0)
    if ours.get(f, 0) == want:
        agree += 1
    else:
        disagree += 1
        notes.append('disagree: %s: ours line %s, oracle %s' % (names[f], ours.get(f, 0), want))
print('graphql: %d files; agreeing %d (%d schemas), disagreeing %d, refused by the oracle %d'
      % (len(names), agree, len(ours), disagree, unparsed))
for n in notes[:25]:
    print('  ' + n)
sys.exit(1 if disagree else 0)
PY
  ;;
proto)
  "$tool" dump "$repo" >"$work/ours.jsonl"
  (cd "$repo" && find . -name '*.proto' -type f | sed 's|^\./||' | sort) >"$work/protos"
  : >"$work/oracle.txt"
  : >"$work/failed"
  # One descriptor set per directory; a directory protoc refuses is tried file by file.
  while IFS= read -r dir; do
    files=$(grep -E "^${dir//./\\.}/[^/]+\.proto$" "$work/protos" || true)
    [ -n "$files" ] || continue
    # shellcheck disable=SC2086
    if (cd "$repo" && protoc -I . -I /usr/include --descriptor_set_out="$work/set.bin" $files) 2>/dev/null; then
      protoc -I /usr/include --decode=google.protobuf.FileDescriptorSet /usr/include/google/protobuf/descriptor.proto \
        <"$work/set.bin" >>"$work/oracle.txt"
    else
      for f in $files; do
        if (cd "$repo" && protoc -I . -I /usr/include --descriptor_set_out="$work/set.bin" "$f") 2>/dev/null; then
          protoc -I /usr/include --decode=google.protobuf.FileDescriptorSet /usr/include/google/protobuf/descriptor.proto \
            <"$work/set.bin" >>"$work/oracle.txt"
        else
          echo "$f" >>"$work/failed"
        fi
      done
    fi
  done < <(sed 's|/[^/]*$||' "$work/protos" | sort -u)
  compare "$work/protos" "$repo" <<'PY'
import json, os, re, sys
work, protos = sys.argv[1], sys.argv[2]
ours = {}
for l in open(os.path.join(work, 'ours.jsonl')):
    o = json.loads(l)
    if o.get('properties', {}).get('protocol') == 'protobuf':
        ours.setdefault(o['path'], set()).add(o['name'])
# The text form of the descriptor sets: file { name package service { name method { name } } }.
oracle, stack, cur = {}, [], {}
for line in open(os.path.join(work, 'oracle.txt')):
    t = line.strip()
    if t.endswith('{'):
        stack.append(t[:-1].strip())
        if stack == ['file']:
            cur = {'name': None, 'package': '', 'names': set(), 'service': None}
        continue
    if t == '}':
        top = stack.pop()
        if not stack and top == 'file':
            oracle[cur['name']] = cur['names']
        continue
    m = re.match(r'(\w+): "(.*)"$', t)
    if not m:
        continue
    k, v = m.groups()
    if stack == ['file'] and k == 'name':
        cur['name'] = v
    elif stack == ['file'] and k == 'package':
        cur['package'] = v
    elif stack == ['file', 'service'] and k == 'name':
        cur['service'] = (cur['package'] + '.' if cur['package'] else '') + v
        cur['names'].add(cur['service'])
    elif stack == ['file', 'service', 'method'] and k == 'name':
        cur['names'].add(cur['service'] + '/' + v)
failed = set(open(os.path.join(work, 'failed')).read().split())
files = open(protos).read().split()
agree = disagree = 0
services = rpcs = 0
notes = []
oversized = 0
for f in files:
    if f in failed or f not in oracle:
        continue
    if os.path.getsize(os.path.join(sys.argv[3], f)) > 1048576:
        oversized += 1  # past the detector's content limit: selected, not read ("file_bytes")
        continue
    want, got = oracle[f], ours.get(f, set())
    services += sum(1 for n in want if '/' not in n)
    rpcs += sum(1 for n in want if '/' in n)
    if want == got:
        agree += 1
    else:
        disagree += 1
        notes.append('disagree: %s: ours only %s; oracle only %s' % (f, sorted(got - want)[:3], sorted(want - got)[:3]))
print('proto: %d files; protoc read %d (%d services, %d rpcs); agreeing %d, disagreeing %d; refused by protoc %d; '
      'over the 1 MiB content limit %d' % (len(files), agree + disagree, services, rpcs, agree, disagree, len(failed),
                                          oversized))
for n in notes[:25]:
    print('  ' + n)
sys.exit(1 if disagree else 0)
PY
  ;;
dotenv | properties)
  if [ "$mode" = dotenv ]; then
    stage -name '.env' -o -name '.env.*'
  else
    stage -name '*.properties'
  fi
  (cd "$work/in" && cut -f1 "$work/list" | tr '\n' '\0' | xargs -0 -r "$tool" keys) >"$work/ours.jsonl"
  cat >"$work/oracle.js" <<'JS'
const fs = require('fs');
const [mode, root, list] = process.argv.slice(2);
for (const line of fs.readFileSync(list, 'utf8').split('\n').filter(Boolean)) {
  const file = line.split('\t')[0];
  const text = fs.readFileSync(root + '/' + file, 'utf8');
  const keys = mode === 'dotenv' ? Object.keys(require('dotenv').parse(text)) : Object.keys(require('dot-properties').parse(text));
  console.log(JSON.stringify({ path: file, keys }));
}
JS
  NODE_PATH="$npm_dir/node_modules" node "$work/oracle.js" "$mode" "$work/in" "$work/list" >"$work/oracle.jsonl"
  compare "$mode" <<'PY'
import json, os, sys
work, mode = sys.argv[1], sys.argv[2]
names = dict(l.rstrip('\n').split('\t') for l in open(os.path.join(work, 'list')))
ours = {json.loads(l)['path']: set(json.loads(l)['keys']) for l in open(os.path.join(work, 'ours.jsonl'))}
both = only_ours = only_oracle = same_files = 0
notes = []
for l in open(os.path.join(work, 'oracle.jsonl')):
    r = json.loads(l)
    want, got = set(r['keys']), ours.get(r['path'], set())
    both += len(want & got)
    only_ours += len(got - want)
    only_oracle += len(want - got)
    if want == got:
        same_files += 1
    else:
        notes.append('%s: ours only %s; oracle only %s' % (names[r['path']], sorted(got - want)[:4], sorted(want - got)[:4]))
print('%s: %d files, %d with equal key sets; keys in both %d, ours only %d, oracle only %d'
      % (mode, len(names), same_files, both, only_ours, only_oracle))
for n in notes[:25]:
    print('  ' + n)
PY
  ;;
compose)
  stage -name 'docker-compose.yml' -o -name 'docker-compose.yaml' -o -name 'compose.yml' -o -name 'compose.yaml'
  "$tool" dump "$work/in" >"$work/ours.jsonl"
  # docker-compose takes seconds a file: three at a time.
  cat >"$work/one.sh" <<'SH'
f=$1 work=$2
if out=$(cd "$work/in/$(dirname "$f")" && docker-compose -f "$(basename "$f")" config 2>/dev/null); then
  printf '%s' "$out" | /usr/bin/python3 -c '
import json, sys, yaml
doc = yaml.safe_load(sys.stdin) or {}
ports = []
for s in (doc.get("services") or {}).values():
    for p in (s or {}).get("ports") or []:
        t = p.get("target") if isinstance(p, dict) else str(p).split("/")[0].split(":")[-1]
        ports.append(str(t))
    for e in (s or {}).get("expose") or []:
        ports.append(str(e).split("/")[0] if str(e).isdigit() else "x" + str(e))
print(json.dumps({"file": sys.argv[1], "ok": True, "ports": ports}))' "$f" >"$work/in/$f.oracle"
else
  printf '{"file": "%s", "ok": false}\n' "$f" >"$work/in/$f.oracle"
fi
SH
  cut -f1 "$work/list" | tr '\n' '\0' | xargs -0 -r -I{} -P3 bash "$work/one.sh" {} "$work" 2>/dev/null || true
  cut -f1 "$work/list" | while IFS= read -r f; do cat "$work/in/$f.oracle"; done >"$work/oracle.jsonl"
  compare <<'PY'
import json, os, sys
from collections import Counter
work = sys.argv[1]
names = dict(l.rstrip('\n').split('\t') for l in open(os.path.join(work, 'list')))
ours = {}
for l in open(os.path.join(work, 'ours.jsonl')):
    o = json.loads(l)
    if o.get('properties', {}).get('interface_kind') == 'declared_port':
        ours.setdefault(o['path'], Counter())[o['properties']['port']] += 1
agree = disagree = refused = 0
ports = 0
notes = []
for l in open(os.path.join(work, 'oracle.jsonl')):
    r = json.loads(l)
    f = r['file']
    got = set(ours.get(f, Counter()))
    if not r['ok']:
        refused += 1
        continue
    want = set(p for p in r['ports'] if p.isdigit())
    ports += len(want)
    if want == got:
        agree += 1
    else:
        disagree += 1
        notes.append('%s: ours only %s; oracle only %s' % (names[f], sorted(got - want)[:5], sorted(want - got)[:5]))
print('compose: %d files; docker-compose read %d (%d distinct ports): agreeing %d, disagreeing %d; refused %d'
      % (len(names), agree + disagree, ports, agree, disagree, refused))
for n in notes[:25]:
    print('  ' + n)
PY
  ;;
time)
  "$tool" time "$repo"
  ;;
memory)
  mkdir -p "$work/deep" "$work/title"
  /usr/bin/python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
# Deep keys, each file within the 1 MiB content limit: a JSON key path of 768 KiB (24 levels of 32 KiB keys)
# over 15,000 keys that name a capability, and a YAML path of 250-byte keys as deep as 700 KB allows, with 8,000
# capability keys below it.
k = 'K' * 32768
inner = '{' + ','.join('"REDIS%d":1' % i for i in range(15000)) + '}'
for i in range(24):
    inner = '{"%s%d":%s}' % (k, i, inner)
open(work + '/deep/appsettings.json', 'w').write(inner)
lines, depth = [], 0
while sum(len(l) + 1 for l in lines) < 700000:
    lines.append(' ' * depth + 'k' * 250 + ':')
    depth += 1
for i in range(8000):
    lines.append(' ' * depth + 'redis%d: x' % i)
open(work + '/deep/application.yml', 'w').write('\n'.join(lines)[:1048575] + '\n')
# A title of 1,000,000 bytes, written once and named through an alias, repeated into 500 operations.
doc = ['openapi: 3.0.0', 'x-a: &a "%s"' % ('T' * 1000000), 'info:', '  title: *a', 'paths:']
for i in range(600):
    doc.append('  /p%d: {get: {}}' % i)
open(work + '/title/openapi.yaml', 'w').write('\n'.join(doc) + '\n')
PY
  for d in deep title; do
    /usr/bin/time -v "$tool" dump "$work/$d" >"$work/$d.out" 2>"$work/$d.time"
    printf '%s: %s observations, max observation line %s bytes, peak RSS %s KiB\n' "$d" \
      "$(($(wc -l <"$work/$d.out") - 1))" "$(awk '{ if (length($0) > m) m = length($0) } END { print m }' "$work/$d.out")" \
      "$(awk -F': ' '/Maximum resident/ { print $2 }' "$work/$d.time")"
    tail -n1 "$work/$d.out"
  done
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
