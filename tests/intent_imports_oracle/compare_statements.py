#!/usr/bin/env python3
"""Joins the import statements our JVM or .NET reader read (intent_imports_dump) with an oracle's list
(JavaImports.java, cs_usings.js or kotlin_imports.py: path TAB line TAB static TAB [alias TAB] name), by file,
line and name, and counts the agreements, the flags that differ and each side's own statements with examples.

    compare_statements.py OURS.jsonl ORACLE.tsv [--examples N]
"""
import collections
import json
import sys


def main(argv):
    args = argv[1:]
    examples = 5
    if "--examples" in args:
        i = args.index("--examples")
        examples = int(args[i + 1])
        del args[i : i + 2]
    ours = collections.Counter()
    flags = {}
    files = set()
    with open(args[0], encoding="utf-8", errors="replace") as f:
        for line in f:
            rec = json.loads(line)
            files.add(rec["file"])
            for name, start, end, static, alias in rec["refs"]:
                ours[(rec["file"], start, name)] += 1
                flags[(rec["file"], start, name)] = (int(static), int(alias))
    oracle = collections.Counter()
    oflags = {}
    errors = set()
    with open(args[1], encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 2 and parts[1] == "error":
                errors.add(parts[0])
                continue
            if len(parts) == 4:
                path, n, static, name = parts
                alias = None
            else:
                path, n, static, alias, name = parts
            key = (path, int(n), name)
            oracle[key] += 1
            oflags[key] = (int(static), None if alias is None else int(alias))
    agreed = sum(min(n, ours[k]) for k, n in oracle.items())
    flag_diff = [k for k in oracle if ours[k] and (oflags[k][0] != flags[k][0] or
                                                   (oflags[k][1] is not None and oflags[k][1] != flags[k][1]))]
    only_oracle = [k for k, n in oracle.items() for _ in range(n - min(n, ours[k]))]
    only_ours = [k for k, n in ours.items() for _ in range(n - min(n, oracle[k]))]
    print("files %d (the oracle could not parse %d), statements: oracle %d, ours %d, agreed %d" %
          (len(files), len(errors), sum(oracle.values()), sum(ours.values()), agreed))
    print("flags (static, alias) differ on %d" % len(flag_diff))
    for k in flag_diff[:examples]:
        print("    e.g. %s:%d %s ours %s oracle %s" % (k[0], k[1], k[2], flags[k], oflags[k]))
    print("oracle only: %d" % len(only_oracle))
    for k in sorted(only_oracle)[:examples]:
        print("    e.g. %s:%d %s%s" % (k[0], k[1], k[2], " (file the oracle could not parse)" if k[0] in errors else ""))
    print("ours only: %d" % len(only_ours))
    for k in sorted(only_ours)[:examples]:
        print("    e.g. %s:%d %s%s" % (k[0], k[1], k[2], " (file the oracle could not parse)" if k[0] in errors else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
