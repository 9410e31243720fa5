#!/usr/bin/env python3
"""The independent check of the Kotlin import comparison (no Kotlin grammar is installed): a line scan. For every
file named on stdin prints one line per line of the form `import NAME [as ALIAS]` (a line that begins, after blanks,
with "import"):  path TAB line TAB 0 TAB alias(0|1) TAB name  with a wildcard's ".*" removed. It knows nothing of
comments or strings, which is where it and the token reader differ."""
import re
import sys

IMPORT = re.compile(r"^[ \t]*import[ \t]+([A-Za-z_][A-Za-z0-9_]*(?:[ \t]*\.[ \t]*(?:[A-Za-z_][A-Za-z0-9_]*|\*))*)"
                    r"(?:[ \t]+as[ \t]+([A-Za-z_][A-Za-z0-9_]*))?[ \t]*;?[ \t]*(?://.*)?$")

for path in sys.stdin.read().split("\n"):
    if not path:
        continue
    with open(path, encoding="utf-8", errors="replace") as f:
        for n, line in enumerate(f.read().split("\n"), 1):
            m = IMPORT.match(line)
            if not m:
                continue
            name = re.sub(r"[ \t]", "", m.group(1))
            if name.endswith(".*"):
                name = name[:-2]
            print("%s\t%d\t0\t%d\t%s" % (path, n, 1 if m.group(2) else 0, name))
