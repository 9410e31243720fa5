#!/usr/bin/env python3
"""The tree of bench/python_workspace.sh and its two readers.

  python_workspace.py make TREE         writes the tree
  python_workspace.py pip TREE          parses the top requirements files with pip's parser (the peer) and
                                        prints the seconds spent parsing (after the imports)
  python_workspace.py check TREE OURS   compares our declarations JSON with pip's reading and the members
  python_workspace.py files OURS        lists the requirements files our declarations JSON took requirements from
                                        (a real tree)
  python_workspace.py pip TREE LIST     as pip above, over the files of LIST (one path a line, relative to TREE)
  python_workspace.py names TREE OURS LIST
                                        compares the requirement names of each file of LIST, ours against pip's,
                                        and prints the files where they differ (a real tree; never fails)"""
import json
import os
import sys

MEMBERS, CHAINS, CHAIN = 500, 20, 5  # 20 top files, each the head of a chain of 5 files: 100 files
LINES = 20


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def make(root):
    write(root, "pyproject.toml", '[project]\nname = "root"\ndependencies = ["p0"]\n'
          '[tool.uv.workspace]\nmembers = ["packages/*"]\n[tool.uv.sources]\n' +
          "".join('p%d = { workspace = true }\n' % i for i in range(MEMBERS)))
    write(root, "uv.lock", "version = 1\n")
    for i in range(MEMBERS):
        deps = ", ".join('"p%d>=1.0"' % j for j in range(max(0, i - 3), i))
        write(root, "packages/p%d/pyproject.toml" % i,
              '[project]\nname = "p%d"\nversion = "1.0"\ndependencies = [%s]\n'
              '[build-system]\nrequires = ["hatchling"]\nbuild-backend = "hatchling.build"\n' % (i, deps))
        write(root, "packages/p%d/src/p%d/__init__.py" % (i, i), "")
    for c in range(CHAINS):
        for k in range(CHAIN):
            rel = "tools/t%d/requirements.txt" % c if k == 0 else "tools/t%d/requirements/c%d.txt" % (c, k)
            lines = ["# chain %d, file %d" % (c, k)]
            for n in range(LINES):
                lines.append("dist-%d-%d-%d>=1.%d  # pinned" % (c, k, n, n))
            lines.append("marked-%d-%d; python_version >= '3.9'" % (c, k))
            if k + 1 < CHAIN:
                lines.append("-r %sc%d.txt" % ("requirements/" if k == 0 else "", k + 1))
            write(root, rel, "\n".join(lines) + "\n")


def tops(root):
    return ["tools/t%d/requirements.txt" % c for c in range(CHAINS)]


def pip_names(root, rels=None):
    from pip._internal.req.req_file import parse_requirements
    from pip._internal.network.session import PipSession
    from pip._vendor.packaging.requirements import Requirement
    from pip._vendor.packaging.utils import canonicalize_name
    session = PipSession()
    out = {}
    for rel in tops(root) if rels is None else rels:
        names = []
        try:
            for r in parse_requirements(os.path.join(root, rel), session=session):
                try:
                    names.append(canonicalize_name(Requirement(r.requirement).name))
                except Exception:  # an editable path or URL: no name to compare
                    if rels is None:
                        raise
        except Exception as e:  # pip refuses the file
            if rels is None:
                raise
            names = ["<pip: %s>" % str(e).splitlines()[0][:120]]
        out[rel] = sorted(names)
    return out


def real_requirements(ours):
    """{requirements file: [the values of the python-dependency requirements read from it]} of our JSON; a project
    gathers the requirements files of its folder, so a file is known by each requirement's evidence."""
    def requirements(rel):
        base, parent = os.path.basename(rel), os.path.basename(os.path.dirname(rel))
        return base.endswith(".txt") and (base.startswith("requirements") or parent == "requirements")
    out = {}
    for p in json.load(open(ours))["declarations"]["projects"]:
        for r in p["requirements"]:
            if r["kind"] == "python-dependency" and requirements(r.get("evidence", "")):
                out.setdefault(r["evidence"], []).append(r["value"])
    return out


def main():
    mode, root = sys.argv[1], sys.argv[2]
    if mode == "make":
        make(root)
    elif mode == "pip":
        import time
        import pip._internal.req.req_file  # noqa: F401 (imported before the clock starts)
        rels = open(sys.argv[3]).read().splitlines() if len(sys.argv) > 3 else None
        start = time.perf_counter()
        pip_names(root, rels)
        print("%.4f" % (time.perf_counter() - start))
    elif mode == "files":
        for rel in sorted(real_requirements(root)):
            print(rel)
    elif mode == "names":
        from pip._vendor.packaging.requirements import Requirement
        from pip._vendor.packaging.utils import canonicalize_name
        read = real_requirements(sys.argv[3])
        rels = open(sys.argv[4]).read().splitlines()
        same = 0
        for rel, names in pip_names(root, rels).items():
            mine = []
            for value in read[rel]:
                try:
                    mine.append(canonicalize_name(Requirement(value).name))
                except Exception:
                    mine.append("<ours: %s>" % value)
            if sorted(mine) == names:
                same += 1
            else:
                print("  %s: ours %s, pip %s" % (rel, sorted(set(mine) - set(names)), sorted(set(names) - set(mine))))
        print("  requirements files with the same names as pip's: %d of %d" % (same, len(rels)))
    elif mode == "check":
        ours = json.load(open(sys.argv[3]))["declarations"]
        by_id = {p["id"]: p for p in ours["projects"]}
        from pip._vendor.packaging.utils import canonicalize_name
        failed = False
        for rel, names in pip_names(root).items():
            mine = sorted(canonicalize_name(r["value"].split(">")[0].split(";")[0].strip())
                          for r in by_id[rel]["requirements"] if r["kind"] == "python-dependency")
            if mine != names:
                failed = True
                print("differs:", rel, len(mine), len(names))
        members = [r for r in by_id["pyproject.toml"]["references"] if r["kind"] == "uv-workspace-member"]
        resolved = [r for r in members if r["target_status"] == "present"]
        print("requirements files: %d top files, names identical to pip's: %s" % (CHAINS, not failed))
        print("workspace members: %d of %d present/resolved; status %s" % (len(resolved), MEMBERS + 1, ours["status"]))
        if failed or len(resolved) != MEMBERS + 1:
            sys.exit(1)


if __name__ == "__main__":
    main()
