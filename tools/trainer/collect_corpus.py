#!/usr/bin/env python3
"""Collects a labelled training corpus for the classifier from files installed on this machine.

    collect_corpus.py [--train N] [--holdout M] [--extra-root DIR] TRAIN_DIR HOLDOUT_DIR

Each language has a rule: where its files live and which names or paths make the label unambiguous. Files of
300 to 51,200 bytes without NUL bytes qualify unless their content belies the label (label_rules.py);
identical contents are kept once (the first label to claim a
content keeps it). The qualifying files of a language are ordered by the SHA-256 of their content. The split
for the held-out evaluation is by origin (the Debian or npm package that installed a file), so no package is
on both sides: whole packages go to HOLDOUT_DIR/<label>/ until it has M samples, the others give the N
samples of TRAIN_DIR/<label>/, each side taken round-robin over its packages. A sample lives in
<label>/<origin>/, origin "deb+<package>", "npm+<package>" or "local" for a file no package owns, and is
named after its original path ("/" turned into "__"; a compressed manual page is stored decompressed,
without ".gz"), so the corpus records where every sample came from.

The same machine state gives the same corpus: nothing depends on directory order or time.
"""

import argparse
import gzip
import hashlib
import os
import re
import shutil
import stat
import sys

import label_rules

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


# Perl's generated Unicode tables and the collation tailorings of Unicode::Collate are data written as Perl
# (one large quoted string or hash each): they teach the model nothing about the language and read like Raku.
PERL_DATA = re.compile(r"/(unicore|Unicode/Collate/Locale)/")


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
     lambda p: p.endswith((".pm", ".pl", ".t")) and not PERL_DATA.search(p)),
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
    ("Roff Manpage", ["/usr/share/man"], lambda p: re.search(r"/man[1-9]/[^/]+\.[1-9][a-z0-9]*\.gz$", p)),
    ("Vim Help File", ["/usr/share/vim"], lambda p: "/doc/" in p and p.endswith(".txt")),
    ("Text", ["/usr/share/doc", "/usr/lib/python3", "/usr/share/common-licenses"],
     lambda p: p.endswith(".txt") or under(p, "/usr/share/common-licenses")),
    ("pkg-config", ["/usr/lib/x86_64-linux-gnu/pkgconfig", "/usr/share/pkgconfig", "/usr/lib/pkgconfig"],
     lambda p: p.endswith(".pc")),
    ("RPC", ["/usr/include/rpcsvc", "/usr/include/tirpc"], lambda p: p.endswith(".x")),
    ("Linker Script", ["/usr/lib/x86_64-linux-gnu/ldscripts"], lambda p: True),
    ("Public Key", ["/etc/apt/trusted.gpg.d", "/usr/share/postgresql-common", "/usr/share/keyrings"],
     lambda p: p.endswith(".asc")),
    ("INI", ["/usr/share", "/usr/lib", "/etc"], lambda p: p.endswith(".ini")),
    ("Java Properties", ["/usr/share", "/usr/lib"], lambda p: p.endswith(".properties")),
    ("M4Sugar", ["/usr/share/aclocal", "/usr/share/autoconf"], lambda p: p.endswith(".m4")),
    ("X PixMap", ["/usr/share", "/usr/lib"], lambda p: p.endswith(".xpm")),
    ("AMPL", ["/usr/share/doc/glpk-utils/examples"], lambda p: p.endswith(".mod")),
    ("Linear Programming", ["/usr/share/doc/glpk-utils/examples"], lambda p: p.endswith(".lp")),
    ("Mathematical Programming System", ["/usr/share/doc/glpk-utils/examples"], lambda p: p.endswith(".mps")),
    ("PicoLisp", ["/usr/lib/picolisp", "/usr/share/picolisp"], lambda p: p.endswith(".l")),
    ("NewLisp", ["/usr/share/newlisp", "/usr/share/doc/newlisp"], lambda p: p.endswith(".lsp")),
    ("Modula-2", ["/usr/lib/gcc/x86_64-linux-gnu/12/m2"], lambda p: p.endswith((".mod", ".def"))),
    ("SRecode Template", ["/usr/share/emacs"], lambda p: p.endswith(".srt")),
    ("QMake", ["/usr/lib/x86_64-linux-gnu/qt5/examples"], lambda p: p.endswith((".pro", ".pri"))),
    ("OpenStep Property List", ["/usr/share/GNUstep", "/usr/lib/GNUstep"],
     lambda p: p.endswith(".plist") and first_line(p).lstrip().startswith((b"{", b"("))),
    ("SIP", ["/usr/lib/python3/dist-packages/PyQt5/bindings"], lambda p: p.endswith(".sip")),
    ("M4", ["/usr/share/doc/m4/examples"], lambda p: p.endswith(".m4")),
    ("BibTeX Style", ["/usr/share/texlive/texmf-dist/bibtex/bst"], lambda p: p.endswith(".bst")),
    ("Survex data", ["/usr/share/survex", "/usr/share/doc/survex"], lambda p: p.endswith(".svx")),
    ("Jasmin", ["/usr/share/doc/jasmin-sable/examples"], lambda p: p.endswith(".j")),
    ("Scilab", ["/usr/share/scilab"], lambda p: p.endswith((".sci", ".sce", ".tst"))),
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
    if not stat.S_ISREG(st.st_mode):
        return None
    compressed = path.endswith(".gz")
    if not compressed and not MIN_BYTES <= st.st_size <= MAX_BYTES:
        return None
    try:
        with (gzip.open if compressed else open)(path, "rb") as f:
            data = f.read(MAX_BYTES + 1)
    except (OSError, EOFError):
        return None
    if len(data) < MIN_BYTES:
        return None
    if len(data) > MAX_BYTES or b"\0" in data:
        return None
    return data


def sample_name(path):
    path = path[:-3] if path.endswith(".gz") else path  # stored decompressed, under its own name
    return re.sub(r"[^A-Za-z0-9._+-]", "_", path.strip("/").replace("/", "__"))


def package_owners():
    """Installed path to the Debian package that installed it, from dpkg's file lists."""
    owners = {}
    info = "/var/lib/dpkg/info"
    for name in sorted(os.listdir(info)) if os.path.isdir(info) else []:
        if not name.endswith(".list"):
            continue
        package = name[:-len(".list")].split(":", 1)[0]
        with open(os.path.join(info, name), encoding="utf-8", errors="surrogateescape") as f:
            for line in f:
                owners.setdefault(line.rstrip("\n"), package)
    return owners


def origin_of(path, owners):
    """Where a file came from: "deb+<package>", "npm+<package>", or "local" for a file no package owns."""
    if "/node_modules/" in path:
        rest = path.rsplit("/node_modules/", 1)[1].split("/")
        return "npm+" + ("+".join(rest[:2]) if rest[0].startswith("@") else rest[0])
    package = owners.get(path) or owners.get(os.path.realpath(path))
    return "deb+" + package if package else "local"


def split_by_origin(files, train_cap, holdout_cap):
    """Splits (origin, path, data) samples so that no origin is on both sides.

    Origins are taken in SHA-256 order of their names; one goes to the held-out side while that side has
    fewer than holdout_cap samples and the rest still holds min(train_cap, three quarters of all) samples. Each side
    then takes its samples round-robin over its origins up to its cap."""
    sizes = {}
    for origin, _, _ in files:
        sizes[origin] = sizes.get(origin, 0) + 1
    held_origins, held, left = set(), 0, len(files)
    for origin in sorted(sizes, key=lambda o: hashlib.sha256(o.encode()).hexdigest()):
        if held < holdout_cap and left - sizes[origin] >= min(train_cap, len(files) * 3 // 4):
            held_origins.add(origin)
            held += sizes[origin]
            left -= sizes[origin]
    train = round_robin([f for f in files if f[0] not in held_origins], train_cap)
    held_out = round_robin([f for f in files if f[0] in held_origins], holdout_cap)
    return train, held_out


def round_robin(files, cap):
    """Up to cap samples taken in turn from each origin (origins in name order), so that one package with many
    files does not stand for the whole language."""
    by_origin = {}
    for f in files:
        by_origin.setdefault(f[0], []).append(f)
    queues = [by_origin[o] for o in sorted(by_origin)]
    out, i = [], 0
    while len(out) < cap and any(i < len(q) for q in queues):
        for q in queues:
            if i < len(q) and len(out) < cap:
                out.append(q[i])
        i += 1
    return out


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

    owners = package_owners()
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
                if data is None or not label_rules.fits(label, path, data):
                    continue
                found[path] = (hashlib.sha256(data).hexdigest(), data)
        ordered = sorted(((digest, path, data) for path, (digest, data) in found.items()))
        files = []
        for digest, path, data in ordered:
            if digest in claimed:
                continue
            claimed.add(digest)
            files.append((origin_of(path, owners), path, data))
        train, held = split_by_origin(files, args.train, args.holdout)
        for base, samples in ((args.train_dir, train), (args.holdout_dir, held)):
            for origin, path, data in samples:
                directory = os.path.join(base, label, origin)
                os.makedirs(directory, exist_ok=True)
                with open(os.path.join(directory, sample_name(path)), "wb") as f:
                    f.write(data)
        print(f"{label:20} {len(train):4} training, {len(held):4} held out", file=sys.stderr)


if __name__ == "__main__":
    main()
