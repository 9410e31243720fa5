// The oracle of the JavaScript and TypeScript import comparison. For every file named on stdin (one path a line)
// prints one JSON line:
//   {"file": path,
//    "pre": [[module, line, form, depth, module_line], ...],   TypeScript's ts.preProcessFile(text, true, true) importedFiles,
//                                                  each placed in the file's syntax tree: form "import",
//                                                  "import_type_only" (a type-only clause, or named imports all
//                                                  marked type), "import_equals", "import_equals_type_only",
//                                                  "require", "export_from",
//                                                  "dynamic", "import_type" or "other"; line (1-based, counting
//                                                  '\n' only) of the statement's "import" or of the require call;
//                                                  depth the '{' tokens of the tree before it that no '}' closed;
//                                                  module_line the line of the module's string
//    "esm": [[module, line, form], ...] or null,  es-module-lexer's static imports (form "import" or "export"
//                                                  from the statement's first word; null when it cannot lex the file)
//    "esm_error": message}
// Usage: node js_imports.js NODE_MODULES_DIR < LIST
'use strict';
const path = require('path');
const fs = require('fs');
const modules = path.resolve(process.argv[2]);
const ts = require(path.join(modules, 'typescript'));
const esml = require(path.join(modules, 'es-module-lexer'));

function lineStarts(text) {
  const starts = [0];
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) === 10) starts.push(i + 1);
  return starts;
}
function lineAt(starts, pos) {
  let lo = 0, hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= pos) lo = mid; else hi = mid - 1;
  }
  return lo + 1;
}

function scriptKind(file) {
  const ext = path.extname(file).toLowerCase();
  if (ext === '.ts' || ext === '.mts' || ext === '.cts') return ts.ScriptKind.TS;
  if (ext === '.tsx') return ts.ScriptKind.TSX;
  if (ext === '.jsx') return ts.ScriptKind.JSX;
  return ts.ScriptKind.JS;
}

// Brace tokens of the tree, in order, as [pos, +1 | -1].
function braces(sf) {
  const out = [];
  const walk = (node) => {
    const kids = node.getChildren(sf);
    if (kids.length === 0) {
      if (node.kind === ts.SyntaxKind.OpenBraceToken) out.push([node.getStart(sf), 1]);
      else if (node.kind === ts.SyntaxKind.CloseBraceToken) out.push([node.getStart(sf), -1]);
      return;
    }
    for (const k of kids) walk(k);
  };
  walk(sf);
  return out;
}

function depthAt(events, pos) {
  let d = 0;
  for (const [p, delta] of events) {
    if (p >= pos) break;
    d = Math.max(0, d + delta);
  }
  return d;
}

// Where a declaration's "import" keyword starts: after its modifiers ("export import x = require(...)").
function keywordStart(sf, node) {
  if (!node.modifiers || node.modifiers.length === 0) return node.getStart(sf);
  const scanner = ts.createScanner(ts.ScriptTarget.Latest, true, ts.LanguageVariant.Standard, sf.text);
  scanner.resetTokenState(node.modifiers.end);
  scanner.scan();
  return scanner.getTokenStart();
}

function classify(sf, pos) {
  // The deepest string literal at pos.
  let found;
  const visit = (node) => {
    if (pos < node.getFullStart() || pos >= node.end) return;
    if (ts.isStringLiteralLike(node) && node.getStart(sf) <= pos) found = node;
    ts.forEachChild(node, visit);
  };
  visit(sf);
  if (!found) return ['other', pos];
  const p = found.parent;
  if (p && ts.isImportDeclaration(p) && p.moduleSpecifier === found) {
    const c = p.importClause;
    let typeOnly = !!(c && c.isTypeOnly);
    if (c && !c.isTypeOnly && !c.name && c.namedBindings && ts.isNamedImports(c.namedBindings)) {
      const els = c.namedBindings.elements;
      typeOnly = els.length > 0 && els.every((e) => e.isTypeOnly);
    }
    return [typeOnly ? 'import_type_only' : 'import', keywordStart(sf, p)];
  }
  if (p && ts.isExternalModuleReference(p) && p.parent && ts.isImportEqualsDeclaration(p.parent)) {
    return [p.parent.isTypeOnly ? 'import_equals_type_only' : 'import_equals', keywordStart(sf, p.parent)];
  }
  if (p && ts.isExportDeclaration(p)) return ['export_from', p.getStart(sf)];
  if (p && ts.isCallExpression(p)) {
    if (p.expression.kind === ts.SyntaxKind.ImportKeyword) return ['dynamic', p.getStart(sf)];
    if (ts.isIdentifier(p.expression) && p.expression.text === 'require') return ['require', p.getStart(sf)];
  }
  if (p && ts.isLiteralTypeNode(p) && p.parent && ts.isImportTypeNode(p.parent)) return ['import_type', p.parent.getStart(sf)];
  return ['other', found.getStart(sf)];
}

async function main() {
  await esml.init;
  const list = fs.readFileSync(0, 'utf8').split('\n').filter(Boolean);
  for (const file of list) {
    const text = fs.readFileSync(file, 'utf8');
    const starts = lineStarts(text);
    const rec = { file, pre: [], esm: null };
    const info = ts.preProcessFile(text, true, true);
    const sf = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, true, scriptKind(file));
    const events = braces(sf);
    for (const f of info.importedFiles) {
      const [form, at] = classify(sf, f.pos);
      rec.pre.push([f.fileName, lineAt(starts, at), form, depthAt(events, at), lineAt(starts, f.pos)]);
    }
    try {
      const [imports] = esml.parse(text);
      rec.esm = [];
      for (const im of imports) {
        if (im.d !== -1 || im.n === undefined) continue;
        const form = text.startsWith('export', im.ss) ? 'export' : 'import';
        rec.esm.push([im.n, lineAt(starts, im.ss), form]);
      }
    } catch (e) {
      rec.esm_error = String(e.message || e).slice(0, 200);
    }
    process.stdout.write(JSON.stringify(rec) + '\n');
  }
}
main().catch((e) => {
  console.error(e);
  process.exit(1);
});
