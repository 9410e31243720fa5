#!/usr/bin/env python3
"""Collects a labelled training corpus for the classifier from files installed on this machine.

    collect_corpus.py [--train N] [--holdout M] [--extra-root DIR] TRAIN_DIR HOLDOUT_DIR

Each language has a rule: where its files live and which names or paths make the label unambiguous. Files of
300 to 51,200 bytes without NUL bytes qualify; identical contents are kept once (the first label to claim a
content keeps it). The qualifying files of a language are ordered by the SHA-256 of their content; the first N
go to TRAIN_DIR/<label>/, the next M to HOLDOUT_DIR/<label>/ for the held-out evaluation. A copied file is
named after its original path ("/" turned into "__"), so the corpus records where every sample came from.

The same machine state gives the same corpus: nothing depends on directory order or time.
"""

import argparse
import hashlib
import os
import re
import shutil
import stat
import sys

MIN_BYTES = 300
MAX_BYTES = 51200

C_INCLUDE_DIRS = (
    "linux", "asm-generic", "x86_64-linux-gnu", "openssl", "python3.11", "libxml2", "libxslt", "libexslt",
    "freetype2", "X11", "GL", "EGL", "GLES2", "GLES3", "KHR", "xcb", "postgresql", "tcl8.6", "readline", "nettle",
    "gnutls", "lzma", "brotli", "libpng16", "arpa", "netinet", "net", "rpc", "rpcsvc", "scsi", "sound", "video",
    "mtd", "misc", "drm", "rdma", "xen", "nspr", "nss", "fontconfig", "tirpc", "uuid", "valgrind", "protocols",
    "libcob", "p11-kit-1", "gdb", "xmlsec1", "llvm-c-14",
)
CXX_INCLUDE_DIRS = ("c++", "fmt", "gtest", "gmock", "benchmark", "re2", "toml++", "llvm-14", "clang")
CXX_TOP_HEADERS = ("cursesapp.h", "cursesf.h", "cursesm.h", "cursesp.h", "cursesw.h", "cursslk.h", "etip.h",
                   "gmpxx.h")


def under(path, *prefixes):
    return any(path.startswith(p.rstrip("/") + "/") for p in prefixes)


def c_header(path):
    if not path.endswith(".h") or not path.startswith("/usr/include/"):
        return False
    rest = path[len("/usr/include/"):]
    if "/" not in rest:
        return rest not in CXX_TOP_HEADERS
    return rest.split("/", 1)[0] in C_INCLUDE_DIRS


def cxx_file(path):
    if under(path, "/usr/include/c++"):
        name = os.path.basename(path)
        return name.endswith((".h", ".tcc", ".hpp")) or "." not in name
    if path.endswith(".h") and path.startswith("/usr/include/"):
        return path[len("/usr/include/"):].split("/", 1)[0] in CXX_INCLUDE_DIRS
    return path.endswith((".hpp", ".hh", ".hxx", ".cc", ".cpp", ".cxx"))


def first_line(path):
    try:
        with open(path, "rb") as f:
            return f.readline(200)
    except OSError:
        return b""


# (label, roots, predicate over the absolute path)
RULES = [
    ("C", ["/usr/include", "/usr/share/doc", "/usr/src"], lambda p: c_header(p) or p.endswith(".c")),
    ("C++", ["/usr/include", "/usr/src", "/usr/share/doc", "/usr/local/cuda-13.0/include"], cxx_file),
    ("Cuda", ["/usr/local/cuda-13.0"], lambda p: p.endswith((".cuh", ".cu"))),
    ("Python", ["/usr/lib/python3", "/usr/lib/python3.11"], lambda p: p.endswith(".py")),
    ("Perl", ["/usr/share/perl", "/usr/share/perl5", "/usr/lib/x86_64-linux-gnu/perl", "/usr/lib/x86_64-linux-gnu/perl5",
              "/usr/lib/x86_64-linux-gnu/perl-base", "/usr/share/postgresql-common"],
     lambda p: p.endswith((".pm", ".pl", ".t"))),
    ("Pod", ["/usr/share/perl", "/usr/lib/x86_64-linux-gnu/perl"], lambda p: p.endswith(".pod")),
    ("Prolog", ["/usr/lib/swi-prolog", "/usr/share/swi-prolog"], lambda p: p.endswith(".pl")),
    ("Pascal", ["/usr/share/fpcsrc"], lambda p: p.endswith((".pas", ".pp", ".inc", ".lpr", ".dpr"))),
    ("Ada", ["/usr/lib/gcc"], lambda p: p.endswith((".ads", ".adb"))),
    ("Vim script", ["/usr/share/vim"], lambda p: p.endswith(".vim")),
    ("CMake", ["/usr/share/cmake-3.25", "/usr/lib/x86_64-linux-gnu/cmake", "/usr/lib/llvm-14"],
     lambda p: p.endswith(".cmake") or os.path.basename(p) == "CMakeLists.txt"),
    ("reStructuredText", ["/usr/share/cmake-3.25", "/usr/lib/python3"], lambda p: p.endswith(".rst")),
    ("PHP", ["/usr/lib/google-cloud-sdk", "/usr/share"], lambda p: p.endswith(".php")),
    ("Tcl", ["/usr/share/tcltk", "/usr/lib/tcltk"], lambda p: p.endswith(".tcl")),
    ("Shell", ["/usr/lib", "/usr/share", "/usr/bin", "/usr/sbin", "/etc"],
     lambda p: p.endswith((".sh", ".bash")) or (under(p, "/usr/bin", "/usr/sbin")
                                                and first_line(p).startswith((b"#!/bin/sh", b"#! /bin/sh",
                                                                              b"#!/bin/bash", b"#!/usr/bin/env bash")))),
    ("CSS", ["/usr/share", "/usr/lib"], lambda p: p.endswith(".css")),
    ("HTML", ["/usr/share/doc", "/usr/lib/python3", "/usr/share/cmake-3.25"], lambda p: p.endswith((".html", ".htm"))),
    ("Markdown", ["/usr/lib/node_modules", "/usr/share/doc", "/usr/lib/python3"], lambda p: p.endswith(".md")),
    ("Roff", ["/usr/share/groff"], lambda p: p.endswith(".tmac") or "/tmac/" in p),
    ("Makefile", ["/usr/share", "/usr/lib", "/usr/src"],
     lambda p: os.path.basename(p) in ("Makefile", "makefile", "GNUmakefile") or p.endswith(".mk")),
    ("JavaScript", ["/usr/lib/node_modules", "/usr/share/javascript", "/usr/share/nodejs"],
     lambda p: p.endswith((".js", ".mjs", ".cjs")) and not p.endswith(".min.js")),
    ("TypeScript", [], lambda p: p.endswith(".ts")),
    ("JSON", ["/usr/lib/node_modules", "/usr/share/cmake-3.25", "/usr/share"], lambda p: p.endswith(".json")),
    ("YAML", ["/usr/lib/google-cloud-sdk", "/usr/share", "/etc"], lambda p: p.endswith((".yaml", ".yml"))),
    ("XML", ["/usr/share/mime", "/usr/libexec/valgrind", "/usr/share/xml"], lambda p: p.endswith(".xml")),
    ("SVG", ["/usr/share/icons", "/usr/share/doc"], lambda p: p.endswith(".svg")),
    ("Maven POM", ["/usr/share/maven-repo"], lambda p: p.endswith(".pom")),
    ("Emacs Lisp", ["/usr/share/emacs", "/usr/lib/llvm-14", "/usr/share/vim"], lambda p: p.endswith(".el")),
]


def walk(root):
    """Every regular file below root (links not followed), in sorted order."""
    for dirpath, dirnames, filenames in os.walk(root, followlinks=False):
        dirnames.sort()
        for name in sorted(filenames):
            yield os.path.join(dirpath, name)


def qualifying(path):
    try:
        st = os.lstat(path)
    except OSError:
        return None
    if not stat.S_ISREG(st.st_mode) or not MIN_BYTES <= st.st_size <= MAX_BYTES:
        return None
    try:
        with open(path, "rb") as f:
            data = f.read(MAX_BYTES + 1)
    except OSError:
        return None
    if len(data) > MAX_BYTES or b"\0" in data:
        return None
    return data


def sample_name(path):
    return re.sub(r"[^A-Za-z0-9._+-]", "_", path.strip("/").replace("/", "__"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--train", type=int, default=40)
    ap.add_argument("--holdout", type=int, default=25)
    ap.add_argument("--extra-root", action="append", default=[],
                    help="LABEL=DIR: more files for a label (e.g. npm packages unpacked under /tmp)")
    ap.add_argument("train_dir")
    ap.add_argument("holdout_dir")
    args = ap.parse_args()

    extra = {}
    for item in args.extra_root:
        label, _, directory = item.partition("=")
        extra.setdefault(label, []).append(directory)

    claimed = set()
    for label, roots, predicate in RULES:
        found = {}
        for root in roots + extra.get(label, []):
            if not os.path.isdir(root):
                continue
            for path in walk(root):
                if path in found or not predicate(path):
                    continue
                data = qualifying(path)
                if data is None:
                    continue
                found[path] = (hashlib.sha256(data).hexdigest(), data)
        ordered = sorted(((digest, path, data) for path, (digest, data) in found.items()))
        picked = []
        for digest, path, data in ordered:
            if digest in claimed:
                continue
            claimed.add(digest)
            picked.append((path, data))
            if len(picked) == args.train + args.holdout:
                break
        for i, (path, data) in enumerate(picked):
            base = args.train_dir if i < args.train else args.holdout_dir
            directory = os.path.join(base, label)
            os.makedirs(directory, exist_ok=True)
            with open(os.path.join(directory, sample_name(path)), "wb") as f:
                f.write(data)
        train = min(len(picked), args.train)
        print(f"{label:20} {train:4} training, {len(picked) - train:4} held out", file=sys.stderr)


if __name__ == "__main__":
    main()
