#!/usr/bin/env python3
"""Joins what the JavaScript and TypeScript import reader read (intent_imports_dump) with what TypeScript's
preProcessFile and es-module-lexer find (js_imports.js), file by file, and sorts every difference into the rule of
the reader that explains it.

    compare_js.py OURS.jsonl ORACLE.jsonl [--examples N] [--json]

A reference is a module and the line of its statement's "import" (or of its "require"). The reader reads
top-level import statements, import-equals-require declarations and require calls: of TypeScript's references,
those of the forms "import", "import_type_only", "import_equals", "import_equals_type_only" and "require" at brace
depth 0 are the ones it should agree with; the others (re-exports, dynamic imports, import types, references inside
braces, text TypeScript's pre-scan takes for an import) are left out by the reader's rules. Exit status 1 when a
difference has no explanation.
"""
import collections
import json
import sys

READ_FORMS = {"import", "import_type_only", "import_equals", "import_equals_type_only", "require"}
TYPE_ONLY_FORMS = {"import_type_only", "import_equals_type_only"}


def load(path):
    out = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            rec = json.loads(line)
            out[rec["file"]] = rec
    return out


def source_line(file, n, cache={}):
    if file not in cache:
        cache.clear()
        with open(file, encoding="utf-8", errors="replace") as f:
            cache[file] = f.read().split("\n")
    lines = cache[file]
    return lines[n - 1] if 0 < n <= len(lines) else ""


def main(argv):
    examples = 3
    as_json = "--json" in argv
    args = [a for a in argv[1:] if a != "--json"]
    if "--examples" in args:
        i = args.index("--examples")
        examples = int(args[i + 1])
        del args[i : i + 2]
    ours, oracle = load(args[0]), load(args[1])
    counts = collections.Counter()
    shown = collections.defaultdict(list)

    def note(category, file, item):
        counts[category] += 1
        if len(shown[category]) < examples:
            shown[category].append("%s: %s" % (file, item))

    for file, o in sorted(oracle.items()):
        u = ours.get(file)
        if u is None:
            note("file missing from our dump", file, "")
            continue
        counts["files"] += 1
        refs = [tuple(r) for r in u["refs"]]
        mine = collections.Counter((m, s) for m, s, e, t, r in refs)
        mine_type = {(m, s): t for m, s, e, t, r in refs}
        masked, deep = set(u["masked"]), set(u["deep"])
        if not u.get("direct_agrees", True):
            note("UNEXPLAINED: direct searches disagree", file, "")
        # TypeScript's preProcessFile.
        expected = collections.Counter()
        other = {}
        module_line = {}
        for m, line, form, depth, mline in o["pre"]:
            module_line[(m, line)] = mline
            if form in READ_FORMS and depth == 0:
                expected[(m, line)] += 1
                other.setdefault((m, line), form)
            else:
                other.setdefault((m, line), "%s at depth %d" % (form, depth))
        for key in expected:
            form = other[key]
            n = min(expected[key], mine[key])
            counts["ts: agreed"] += n
            if n and form in ("import", "import_type_only"):
                want = form == "import_type_only"
                counts["ts: type-only agreed" if mine_type[key] == want else "ts: type-only differs"] += 1
                if mine_type[key] != want:
                    note("ts: type-only differs", file, key)
            for _ in range(expected[key] - n):
                m, line = key
                is_require = form == "require"
                if u["truncated"] and (is_require or line > u["last_line"]):
                    note("ts only: token limit (a truncated file reads no require call)", file, key)
                elif is_require and u["shadowed"]:
                    note("ts only: the file declares its own require", file, key)
                elif line > u["last_line"]:
                    note("ts only: lexing stopped before it (a string broken by a line feed)", file, key)
                elif line in masked:
                    note("ts only: inside JSX element content by the mask", file, key)
                elif m == "":
                    note("ts only: an empty module (only a non-empty module is recorded)", file, key)
                elif "\\u" in source_line(file, line):
                    note("ts only: a keyword spelled with escapes (the lexer reads bytes)", file, key)
                elif line in deep:
                    note("UNEXPLAINED ts only: our brace depth is not 0", file, key)
                elif not is_require and module_line[key] > line + 12:
                    note("ts only: its module lies more than 12 lines below the import", file, key)
                else:
                    note("UNEXPLAINED ts only", file, key)
        for key in mine:
            extra = mine[key] - expected.get(key, 0)
            if extra <= 0:
                continue
            why = other.get(key)
            is_require = any(r for mm, ss, e, t, r in refs if (mm, ss) == key)
            if is_require and "${" in key[0]:
                note("ours only: require of a template literal (a string token to the lexer)", file, key)
            elif why is None and not is_require:
                note("ours only: an import clause TypeScript's pre-scan skips (source or defer phase, Flow typeof, "
                     "template placeholders, invalid clauses): the statement search takes the first from-string",
                     file, key)
            elif why is not None and why.startswith("other at depth 0") and not is_require:
                note("ours only: an import TypeScript does not parse as a declaration (invalid or Flow syntax)",
                     file, key)
            elif why is None:
                note("UNEXPLAINED ours only: not in preProcessFile", file, key)
            else:
                note("UNEXPLAINED ours only: TypeScript has it as " + why, file, key)
        # es-module-lexer: static import statements.
        if o["esm"] is None:
            counts["esm: files it cannot lex"] += 1
            continue
        counts["esm: files"] += 1
        esm = collections.Counter((m, line) for m, line, form in o["esm"] if form == "import")
        mine_imports = collections.Counter((m, s) for m, s, e, t, r in refs if not r)
        for key, n in esm.items():
            both = min(n, mine_imports[key])
            counts["esm: agreed"] += both
            for _ in range(n - both):
                line = key[1]
                if u["truncated"] and line > u["last_line"]:
                    note("esm only: token limit", file, key)
                elif line > u["last_line"]:
                    note("esm only: lexing stopped before it", file, key)
                elif line in masked:
                    note("esm only: inside JSX element content by the mask", file, key)
                elif key in module_line and module_line[key] > line + 12:
                    note("esm only: its module lies more than 12 lines below the import", file, key)
                elif any(mm == key[0] and mine_imports[(mm, ll)] and not esm.get((mm, ll)) and expected.get((mm, ll))
                         for mm, ll in mine_imports):
                    note("esm only: es-module-lexer places the statement on another line, TypeScript agrees with ours",
                         file, key)
                elif key[0] == "":
                    note("esm only: an empty module (only a non-empty module is recorded)", file, key)
                elif "\\u" in source_line(file, line):
                    note("esm only: a keyword spelled with escapes (the lexer reads bytes)", file, key)
                elif line in deep:
                    note("UNEXPLAINED esm only: our brace depth is not 0", file, key)
                else:
                    note("UNEXPLAINED esm only", file, key)
        for key, n in mine_imports.items():
            for _ in range(n - esm.get(key, 0)):
                if expected.get(key, 0) > 0:
                    note("esm: ours only, where TypeScript agrees with ours", file, key)
                else:
                    note("UNEXPLAINED esm: ours only", file, key)

    unexplained = sum(v for k, v in counts.items() if k.startswith("UNEXPLAINED"))
    if as_json:
        print(json.dumps({"counts": counts, "examples": shown}, indent=1, sort_keys=True))
    else:
        for k in sorted(counts):
            print("%8d  %s" % (counts[k], k))
            for ex in shown.get(k, []):
                print("            e.g. " + ex)
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
