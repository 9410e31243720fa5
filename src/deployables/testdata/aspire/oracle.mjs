// The C# tree-sitter grammar (npm tree-sitter-c-sharp through web-tree-sitter) as a black-box oracle for the app
// host lexer and reader. Usage: node oracle.mjs NODE_MODULES LIST_FILE, where LIST_FILE holds one path per line,
// each followed by a TAB and "1" when the file is an app host source. Prints one JSON object per file:
//   literals: [form, begin, end, line, escapes, suffixed] of the outermost literals, form one of regular,
//             verbatim, raw, interpolated, char; escapes the escape sequences of a regular literal; suffixed for an
//             encoding suffix such as u8, which the extent here stops before;
//   idents:   [begin, end, line] of the identifiers outside literals and directive lines;
//   comments: [begin, end];
//   calls:    for an app host, [type, argument form, escapes, line] of each `builder.AddProject<Projects.T>(...)` call
//             (found by a query) that stands at the start of a top-level statement or initialises the first
//             variable of a declaration whose type is not qualified, after the builder statement, in a statement that does not follow a block; none
//             when the file declares or assigns `Projects` or `DistributedApplication` or has no single builder;
//   error:    the tree holds an error or missing node.
// Offsets are UTF-8 byte offsets and lines 1-based, in the text without its byte-order mark.
import fs from 'fs';
import path from 'path';
import {pathToFileURL} from 'url';

const modules = path.resolve(process.argv[2]);
const listFile = process.argv[3];
const {Parser, Language, Query} = await import(pathToFileURL(path.join(modules, 'web-tree-sitter', 'tree-sitter.js')).href);
await Parser.init();
const lang = await Language.load(path.join(modules, 'tree-sitter-c-sharp', 'tree-sitter-c_sharp.wasm'));
const parser = new Parser();
parser.setLanguage(lang);
const query = new Query(lang, `
(invocation_expression
  function: (member_access_expression
    expression: (identifier) @recv
    name: (generic_name (identifier) @method (type_argument_list) @types))
  arguments: (argument_list) @args) @call`);

const FORMS = {
  string_literal: 'regular',
  verbatim_string_literal: 'verbatim',
  raw_string_literal: 'raw',
  interpolated_string_expression: 'interpolated',
  character_literal: 'char',
};

function byteOffsets(text) {
  const offs = new Array(text.length + 1);
  let b = 0;
  for (let i = 0; i < text.length; i++) {
    offs[i] = b;
    const c = text.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      offs[++i] = b;
      b += 4;
    } else {
      b += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
  }
  offs[text.length] = b;
  return offs;
}

function escapesOf(node) {
  return node.children.filter(c => c.type === 'escape_sequence').map(c => c.text);
}

const suffixOf = node => node.children.find(c => c.type === 'string_literal_encoding');

// The identifier declares or assigns the name: an alias, a type, a namespace, a local, a parameter, a target.
function binds(id) {
  const p = id.parent;
  if (!p) return false;
  if (p.type === 'using_directive') return p.children.some(c => c.type === '=') && p.namedChildren[0].id === id.id;
  if (/_declaration$/.test(p.type)) {
    const name = p.childForFieldName('name');
    return (name && name.id === id.id) || /namespace/.test(p.type);
  }
  if (p.type === 'qualified_name') {
    for (let q = p; q; q = q.parent) {
      if (/namespace_declaration$/.test(q.type)) return true;
      if (q.type !== 'qualified_name') break;
    }
    return false;
  }
  if (p.type === 'variable_declarator' || p.type === 'parameter') return p.namedChildren[0].id === id.id;
  if (p.type === 'assignment_expression') return p.childForFieldName('left').id === id.id;
  if (p.type === 'argument' && p.parent.type === 'tuple_expression' && p.parent.parent &&
      p.parent.parent.type === 'assignment_expression') {
    return p.parent.parent.childForFieldName('left').id === p.parent.id;
  }
  return false;
}

function isBuilderStatement(stmt) {
  return /^var\s+builder\s*=\s*DistributedApplication\s*\.\s*CreateBuilder\s*\(/.test(stmt.text);
}

for (const line of fs.readFileSync(listFile, 'utf8').split('\n')) {
  if (!line) continue;
  const [file, apphost] = line.split('\t');
  let text = fs.readFileSync(file, 'utf8');
  if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
  const offs = byteOffsets(text);
  const tree = parser.parse(text);
  const root = tree.rootNode;
  const literals = [], comments = [];
  const directiveRows = new Set();
  const leaves = [];  // significant leaves, in order, for the "follows a block" test
  (function walk(n, inLiteral) {
    if (!inLiteral && FORMS[n.type]) {
      const suffix = suffixOf(n);
      literals.push([FORMS[n.type], offs[n.startIndex], offs[suffix ? suffix.startIndex : n.endIndex],
        n.startPosition.row + 1, escapesOf(n), Boolean(suffix)]);
      leaves.push(n);
      inLiteral = true;
    }
    if (n.type === 'comment') {
      comments.push([offs[n.startIndex], offs[n.endIndex]]);
      return;
    }
    if (!n.isNamed && n.type.startsWith('#')) directiveRows.add(n.startPosition.row);
    if (n.childCount === 0) {
      if (!inLiteral) leaves.push(n);
      return;
    }
    for (const c of n.children) walk(c, inLiteral);
  })(root, false);
  const significant = leaves.filter(l => !directiveRows.has(l.startPosition.row) || FORMS[l.type]);
  const out = {file, error: root.hasError, literals, idents: [], comments};
  (function collect(n, inLiteral) {
    if (FORMS[n.type]) inLiteral = true;
    if (n.type === 'comment') return;
    if (n.childCount === 0) {
      if (!inLiteral && n.type === 'identifier' && !directiveRows.has(n.startPosition.row)) {
        out.idents.push([offs[n.startIndex], offs[n.endIndex], n.startPosition.row + 1]);
      }
      return;
    }
    for (const c of n.children) collect(c, inLiteral);
  })(root, false);
  let rebound = false;
  (function scan(n) {
    if (n.type === 'identifier' && (n.text === 'Projects' || n.text === 'DistributedApplication') && binds(n)) {
      rebound = true;
    }
    for (const c of n.namedChildren) scan(c);
  })(root);
  if (apphost === '1') {
    const top = root.namedChildren.filter(c => c.type === 'global_statement');
    const builders = top.filter(isBuilderStatement);
    const after = builders.length ? builders[0].startIndex : Infinity;
    const followsBlock = stmt => {
      let prev = null;
      for (const l of significant) {
        if (l.startIndex >= stmt.startIndex) break;
        prev = l;
      }
      return prev !== null && prev.type === '}';
    };
    const calls = [];
    for (const m of query.matches(root)) {
      const cap = Object.fromEntries(m.captures.map(c => [c.name, c.node]));
      if (cap.recv.text !== 'builder' || cap.method.text !== 'AddProject') continue;
      const types = cap.types.namedChildren;
      if (types.length !== 1 || types[0].type !== 'qualified_name') continue;
      const tm = /^Projects\.@?([A-Za-z_][A-Za-z0-9_]*)$/.exec(types[0].text);
      if (!tm) continue;
      let node = cap.call;
      while (node.parent && node.parent.type === 'member_access_expression' &&
             node.parent.childForFieldName('expression').id === node.id && node.parent.parent &&
             node.parent.parent.type === 'invocation_expression') {
        node = node.parent.parent;
      }
      let stmt = null;
      const p = node.parent;
      if (p && p.type === 'expression_statement') {
        stmt = p;
      } else if (p && p.type === 'variable_declarator' && p.parent.type === 'variable_declaration' &&
                 p.parent.namedChildren.find(c => c.type === 'variable_declarator').id === p.id &&
                 p.parent.parent.type === 'local_declaration_statement' &&
                 p.parent.parent.namedChildren[0].id === p.parent.id &&
                 !p.parent.childForFieldName('type').text.includes('.')) {
        // The declared type is a plain name, possibly generic: a qualified one reads like a member target.
        stmt = p.parent.parent;
      }
      if (!stmt || !stmt.parent || stmt.parent.type !== 'global_statement') continue;
      const global = stmt.parent;
      if (!global.parent || global.parent.type !== 'compilation_unit' || global.startIndex <= after) continue;
      if (followsBlock(global)) continue;
      const args = cap.args.namedChildren.filter(c => c.type === 'argument');
      if (args.length === 0 || args[0].namedChildren.length !== 1) continue;
      const lit = args[0].namedChildren[0];
      const form = FORMS[lit.type];
      if (!form || form === 'interpolated' || form === 'char') continue;
      if (suffixOf(lit)) continue;
      calls.push([tm[1], form, escapesOf(lit), cap.method.startPosition.row + 1]);
    }
    out.calls = builders.length === 1 && !rebound ? calls : [];
  }
  console.log(JSON.stringify(out));
}
