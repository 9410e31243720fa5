// The instructions the npm parser dockerfile-ast reads in Dockerfiles, as comparison records.
//   node records.js NPM_DIR LIST_FILE
// NPM_DIR holds node_modules/dockerfile-ast; LIST_FILE names one Dockerfile per line. For each file it prints
// "file<TAB>PATH", then one record per FROM, COPY --from, CMD and ENTRYPOINT instruction, with its first line:
//   FROM<TAB>LINE<TAB>IMAGE<TAB>STAGE     COPY_FROM<TAB>LINE<TAB>VALUE     CMD|ENTRYPOINT<TAB>LINE<TAB>exec|shell
// Text fields are JSON-quoted so that any byte of a value survives the line format.
'use strict';
const fs = require('fs');
const path = require('path');
const { DockerfileParser } = require(path.join(process.argv[2], 'node_modules', 'dockerfile-ast'));

const out = [];
const q = (s) => JSON.stringify(s === null || s === undefined ? '' : s);
for (const file of fs.readFileSync(process.argv[3], 'utf8').split('\n').filter((f) => f !== '')) {
  out.push('file\t' + file);
  const df = DockerfileParser.parse(fs.readFileSync(file, 'utf8'));
  for (const ins of df.getInstructions()) {
    const line = ins.getRange().start.line + 1;
    const keyword = ins.getKeyword();
    if (keyword === 'FROM') {
      out.push(['FROM', line, q(ins.getImage()), q(ins.getBuildStage())].join('\t'));
    } else if (keyword === 'COPY') {
      // The last --from flag, wherever it stands among the flags.
      const from = ins.getFlags().filter((f) => f.getName() === 'from');
      if (from.length > 0) out.push(['COPY_FROM', line, q(from[from.length - 1].getValue())].join('\t'));
    } else if (keyword === 'CMD' || keyword === 'ENTRYPOINT') {
      const exec = ins.getOpeningBracket() !== null && ins.getClosingBracket() !== null;
      out.push([keyword, line, exec ? 'exec' : 'shell'].join('\t'));
    }
  }
}
process.stdout.write(out.join('\n') + '\n');
