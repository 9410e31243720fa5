"""The Python import observations of the intent map worked out with python3's ast module, for comparison with
our line reader. Reads relative file paths from standard input, one a line, and prints for each "== PATH" and then
"unparsed" when ast cannot parse the file, or a "module LINE NAME" line for each module-level import statement
(the first module of `import a, b`; `from m import x` with no leading dots), then the capability line of each
of those imports, named "*" (the comparison expands it through the catalogue):

    capability<TAB>*<TAB>observed<TAB>imported<TAB>LINE<TAB>LINE<TAB>evidence_scope=S;import=NAME
"""
import ast
import sys
import warnings


def evidence_scope(p):
    lower = p.lower()
    if any(seg in ("test", "tests", "__tests__") for seg in lower.strip("/").split("/")):
        return "test_path_convention"
    base = p.rstrip("/").rsplit("/", 1)[-1]
    if base.startswith("test_") or base.endswith("_test.py"):
        return "test_path_convention"
    return "non_test_path_convention"


def top_level(name):
    at = name.find(".")
    return name[:at] if at > 0 else name


def main():
    warnings.simplefilter("ignore")
    out = sys.stdout
    for p in sys.stdin.read().split("\n"):
        if not p:
            continue
        out.write("== %s\n" % p)
        try:
            with open(p, "rb") as f:
                tree = ast.parse(f.read(), p)
        except (SyntaxError, ValueError):
            out.write("unparsed\n")
            continue
        scope = evidence_scope(p)
        caps = []
        for node in tree.body:
            if isinstance(node, ast.Import):
                name = node.names[0].name
            elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
                name = node.module
            else:
                continue
            name = top_level(name)
            out.write("module %d %s\n" % (node.lineno, name))
            caps.append("capability\t*\tobserved\timported\t%d\t%d\tevidence_scope=%s;import=%s\n"
                        % (node.lineno, node.lineno, scope, name))
        out.write("".join(caps))


main()
