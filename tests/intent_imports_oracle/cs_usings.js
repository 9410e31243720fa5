// The oracle of the C# using comparison: the tree-sitter C# grammar (web-tree-sitter and tree-sitter-c-sharp's
// wasm). For every file named on stdin (one path a line) prints one line per using_directive node of its tree:
//   path TAB line TAB static(0|1) TAB alias(0|1) TAB name
// with the line of the directive's first token and its name with white space and comments removed. Trees with
// errors are marked by a line "path TAB error".
// Usage: node cs_usings.js NODE_MODULES_DIR < LIST
'use strict';
const path = require('path');
const fs = require('fs');
const modules = path.resolve(process.argv[2]);
const { Parser, Language } = require(path.join(modules, 'web-tree-sitter', 'tree-sitter.cjs'));

async function main() {
  await Parser.init();
  const lang = await Language.load(path.join(modules, 'tree-sitter-c-sharp', 'tree-sitter-c_sharp.wasm'));
  const parser = new Parser();
  parser.setLanguage(lang);
  const list = fs.readFileSync(0, 'utf8').split('\n').filter(Boolean);
  const out = [];
  for (const file of list) {
    const text = fs.readFileSync(file, 'utf8');
    const tree = parser.parse(text);
    if (tree.rootNode.hasError) out.push(file + '\terror');
    const walk = (node) => {
      if (node.type === 'using_directive') {
        let isStatic = 0, alias = 0;
        const parts = [];
        for (const c of node.children) {
          if (c.type === 'static') isStatic = 1;
          else if (c.type === '=') alias = 1;
          else if (c.type === 'comment' || c.type === 'global' || c.type === 'using' || c.type === ';') continue;
          else parts.push(c);
        }
        // With an alias, the name is what follows '='.
        const named = alias ? parts.slice(1) : parts;
        const name = named.map((c) => c.text).join('').replace(/\/\*[\s\S]*?\*\//g, '').replace(/\/\/.*$/gm, '').replace(/\s+/g, '');
        out.push([file, node.startPosition.row + 1, isStatic, alias, name].join('\t'));
      }
      for (const c of node.namedChildren) walk(c);
    };
    walk(tree.rootNode);
    tree.delete();
    if (out.length > 10000) {
      process.stdout.write(out.join('\n') + '\n');
      out.length = 0;
    }
  }
  if (out.length) process.stdout.write(out.join('\n') + '\n');
}
main().catch((e) => {
  console.error(e);
  process.exit(1);
});
