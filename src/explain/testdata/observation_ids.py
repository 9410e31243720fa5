# The observation id of explanation documents, computed from their JSON alone: for each document file named on
# the command line, the compact record {Schema, ProviderVersion, Source, Query, Scope} is written with the
# escaping rules spelled out below (not json.dumps) and hashed with hashlib. Prints "PATH<TAB>ID" per document.
import hashlib
import json
import sys

SHORT = {'"': '\\"', '\\': '\\\\', '\b': '\\b', '\f': '\\f', '\n': '\\n', '\r': '\\r', '\t': '\\t',
         '<': '\\u003c', '>': '\\u003e', '&': '\\u0026', '\u2028': '\\u2028', '\u2029': '\\u2029'}


def quoted(s):
    out = ['"']
    for ch in s:
        if ch in SHORT:
            out.append(SHORT[ch])
        elif ord(ch) < 0x20:
            out.append('\\u%04x' % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return ''.join(out)


def record(members):
    return '{' + ','.join(quoted(k) + ':' + v for k, v in members) + '}'


def observation_id(doc):
    src, query, scope = doc['source'], doc['query'], doc['scope']
    source = [('mode', quoted(src['mode']))]
    if src.get('tree'):
        source.append(('tree', quoted(src['tree'])))
    source.append(('consistency', quoted(src['consistency'])))
    if src.get('report_sha256'):
        source.append(('report_sha256', quoted(src['report_sha256'])))
    text = record([
        ('Schema', quoted('1.0.0')),
        ('ProviderVersion', quoted('1.0.0')),
        ('Source', record(source)),
        ('Query', record([(k, quoted(query[k])) for k in ('kind', 'path')])),
        ('Scope', record([(k, quoted(scope[k])) for k in ('module', 'engine', 'evidence', 'inventory', 'content')])),
    ])
    return hashlib.sha256(text.encode('utf-8')).hexdigest()


def main():
    for path in sys.argv[1:]:
        with open(path, encoding='utf-8') as f:
            print('%s\t%s' % (path, observation_id(json.load(f))))


if __name__ == '__main__':
    main()
