// Peer decoder for the differential tests: the npm yaml package in its YAML 1.1 mode.
//
//   node npm_canonical.js MODULE_DIR FILE...
//
// MODULE_DIR holds node_modules/yaml. For each file prints "== FILE", then one canonical line per document (the
// form of yaml/test_canonical.h, map entries in order), and "error" for the first document with an error. Set to
// what the decoder decides where that is a decision rather than a difference: timestamps and !!binary are text,
// repeated keys take their last value, aliases are not capped. Its 1.1 float rule also takes a lone "." (the
// build context of countless workflows) for NaN; the rule is narrowed to need a digit, as the YAML 1.1 float
// form does, so that the comparison is not drowned in that one difference.
'use strict';
const fs = require('fs');
const path = require('path');
const YAML = require(path.join(process.argv[2], 'node_modules', 'yaml'));

const FLOAT_WITH_A_DIGIT = /^[-+]?(?:[0-9][0-9_]*\.[0-9_]*|\.[0-9][0-9_]*)$/;
const options = {
  version: '1.1',
  merge: true,
  uniqueKeys: false,
  intAsBigInt: true,
  customTags: (tags) =>
    tags
      .filter((t) => t.tag !== 'tag:yaml.org,2002:timestamp' && t.tag !== 'tag:yaml.org,2002:binary')
      .map((t) =>
        t.tag === 'tag:yaml.org,2002:float' && t.test && t.test.test('.')
          ? Object.assign(Object.create(Object.getPrototypeOf(t)), t, { test: FLOAT_WITH_A_DIGIT })
          : t,
      ),
};
const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;

function str(s) {
  return JSON.stringify(s).replace(/[\u007f-\uffff]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
}

function canon(v) {
  if (v === null || v === undefined) return '~';
  if (v === true) return 'true';
  if (v === false) return 'false';
  if (typeof v === 'bigint') return v >= INT64_MIN && v <= INT64_MAX ? 'i:' + v.toString() : canon(Number(v));
  if (typeof v === 'number') {
    if (Number.isNaN(v)) return 'd:nan';
    const b = Buffer.alloc(8);
    b.writeDoubleBE(v);
    return 'd:' + b.toString('hex');
  }
  if (typeof v === 'string') return str(v);
  if (Array.isArray(v)) return '[' + v.map(canon).join(',') + ']';
  if (v instanceof Map) return '{' + [...v].map(([k, x]) => canon(k) + ':' + canon(x)).join(',') + '}';
  throw new Error('unexpected value ' + String(v));
}

for (const file of process.argv.slice(3)) {
  console.log('== ' + file);
  const docs = YAML.parseAllDocuments(fs.readFileSync(file, 'utf8'), options);
  for (const d of Array.isArray(docs) ? docs : [docs]) {
    if (d.errors && d.errors.length > 0) {
      console.log('error');
      break;
    }
    console.log(canon(d.toJS({ mapAsMap: true, maxAliasCount: -1 })));
  }
}
