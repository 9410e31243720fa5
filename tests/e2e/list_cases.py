"""Lists the test cases of an end-to-end module for ctest, one per line: a class whose fixture is built once in
setUpClass is one case (its methods share that fixture), any other class gives one case per test method, so
ctest runs them side by side."""

import ast
import sys


def cases(path):
    tree = ast.parse(open(path, encoding="utf-8").read(), path)
    for node in tree.body:
        if not isinstance(node, ast.ClassDef):
            continue
        methods = [n.name for n in node.body if isinstance(n, (ast.FunctionDef, ast.AsyncFunctionDef))]
        tests = [m for m in methods if m.startswith("test")]
        if not tests:
            continue
        if "setUpClass" in methods or "tearDownClass" in methods:
            yield node.name
        else:
            for t in tests:
                yield node.name + "." + t


if __name__ == "__main__":
    for case in cases(sys.argv[1]):
        print(case)
