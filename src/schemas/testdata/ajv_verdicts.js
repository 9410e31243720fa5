// Verdicts of ajv (draft 2020-12, strict mode) on a corpus: each schema is compiled in strict mode, then every
// document listed for it is validated.
//   node ajv_verdicts.js NPM_DIR SCHEMA_DIR MANIFEST
// NPM_DIR holds node_modules/ajv; SCHEMA_DIR and MANIFEST as for jsonschema_verdicts.py. Prints "PATH<TAB>valid"
// or "PATH<TAB>invalid" per document; a schema that does not compile ends the run with status 2.
'use strict';
const fs = require('fs');
const [npmDir, schemaDir, manifest] = process.argv.slice(2);
const Ajv2020 = require(require('path').resolve(npmDir, 'node_modules/ajv/dist/2020')).default;

const validators = new Map();
const out = [];
for (const line of fs.readFileSync(manifest, 'utf8').split('\n')) {
  if (line === '') continue;
  const [name, path] = line.split('\t');
  if (!validators.has(name)) {
    const ajv = new Ajv2020({strict: true, loadSchema: undefined});
    try {
      validators.set(name, ajv.compile(JSON.parse(fs.readFileSync(`${schemaDir}/${name}.schema.json`, 'utf8'))));
    } catch (e) {
      process.stderr.write(`compile ${name}: ${e.message}\n`);
      process.exit(2);
    }
  }
  const doc = JSON.parse(fs.readFileSync(path, 'utf8'));
  out.push(`${path}\t${validators.get(name)(doc) ? 'valid' : 'invalid'}`);
}
process.stdout.write(out.join('\n') + '\n');
