// The peer of bench/intent_imports.sh: es-module-lexer over the files named on stdin. Reads them all into memory,
// then lexes each once and prints the files, the imports found and the milliseconds spent lexing.
// Usage: node intent_imports_esml.js NODE_MODULES_DIR < LIST
'use strict';
const path = require('path');
const fs = require('fs');
const esml = require(path.join(path.resolve(process.argv[2]), 'es-module-lexer'));

(async () => {
  await esml.init;
  const texts = fs.readFileSync(0, 'utf8').split('\n').filter(Boolean).map((f) => fs.readFileSync(f, 'utf8'));
  let imports = 0, failed = 0;
  const start = process.hrtime.bigint();
  for (const t of texts) {
    try {
      imports += esml.parse(t)[0].length;
    } catch (e) {
      failed++;
    }
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  console.log(`files ${texts.length}, imports ${imports}, not lexed ${failed}, read in ${ms.toFixed(1)} ms`);
})();
