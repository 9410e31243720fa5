#!/usr/bin/env python3
"""Compares the GitLab CI definitions of the deployables report with the same files decoded by PyYAML.

  gitlab.py ROOT DEFINITIONS_JSON FILE...

ROOT is the scanned directory, DEFINITIONS_JSON a JSON list of the report's definitions (each with its "path"),
FILE a pipeline file's path relative to ROOT (named .gitlab-ci.yml). Each document of the file is decoded by
PyYAML's libyaml loader; its jobs (top-level maps holding "script", not reserved, not hidden) and its include
names ("key:value" texts for map items) are derived here and compared with the report's "job" evidence and
"include" references, qualifications included. Prints one line per file and a summary; exits 1 on any
disagreement.
"""
import decimal
import json
import math
import os
import re
import sys
import yaml

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compose import strip_credentials  # noqa: E402

RESERVED = {"stages", "variables", "include", "workflow", "default", "image", "services", "before_script",
            "after_script", "cache"}


def is_external(v):
    m = re.match(r"^([A-Za-z][A-Za-z0-9+.-]*):", v)
    if m and (v[m.end():].startswith(":") or (len(m.group(1)) >= 2 and v[m.end():].startswith("//"))):
        return True
    at = v.find("@")
    if at <= 0 or "/" in v[:at]:
        return False
    colon = v.find(":", at + 1)
    return colon > at + 1 and "/" not in v[at + 1:colon]


def float_text(v):
    """The shortest decimal that reads back exactly; exponent form (sign, two digits at least) when the decimal
    exponent is below -4 or 6 or more."""
    if math.isinf(v):
        return "+Inf" if v > 0 else "-Inf"
    if math.isnan(v):
        return "NaN"
    if v == 0:
        return "-0" if math.copysign(1, v) < 0 else "0"
    sign, digits, exp = decimal.Decimal(repr(v)).as_tuple()
    digits = list(digits)
    while len(digits) > 1 and digits[-1] == 0:
        digits.pop()
        exp += 1
    text = "".join(map(str, digits))
    x = len(digits) + exp - 1
    neg = "-" if sign else ""
    if x < -4 or x >= 6:
        mant = text[0] + ("." + text[1:] if len(text) > 1 else "")
        return f"{neg}{mant}e{'-' if x < 0 else '+'}{abs(x):02d}"
    if exp >= 0:
        return neg + text + "0" * exp
    point = len(text) + exp
    if point > 0:
        return neg + text[:point] + "." + text[point:]
    return neg + "0." + "0" * (-point) + text


class Loader(yaml.CSafeLoader):
    """libyaml's safe loader that keeps a node under an unknown tag (GitLab's !reference) as its plain value, as
    the reader's YAML decoder does."""


def _untagged(loader, suffix, node):
    if isinstance(node, yaml.ScalarNode):
        return loader.construct_scalar(node)
    if isinstance(node, yaml.SequenceNode):
        return loader.construct_sequence(node, deep=True)
    return loader.construct_mapping(node, deep=True)


Loader.add_multi_constructor("!", _untagged)


def key_order(k):
    """Keys inside a text form: null, then false and true, then numbers by value, then strings in byte order."""
    if k is None:
        return (0, 0, b"")
    if isinstance(k, bool):
        return (1, int(k), b"")
    if isinstance(k, (int, float)):
        return (2, k, b"")
    return (3, 0, str(k).encode())


def text_form(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if v is None:
        return "<nil>"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        return float_text(v)
    if isinstance(v, list):
        return "[" + " ".join(text_form(x) for x in v) + "]"
    if isinstance(v, dict):
        return "map[" + " ".join(f"{text_form(k)}:{text_form(v[k])}" for k in sorted(v, key=key_order)) + "]"
    return str(v)


def names_of(v):
    if isinstance(v, str):
        out = [v]
    elif isinstance(v, dict):
        out = [k for k in v if isinstance(k, str)]
    elif isinstance(v, list):
        out = []
        for item in v:
            if isinstance(item, str):
                out.append(item)
            elif isinstance(item, dict):
                out += [f"{k}:{text_form(x)}" for k, x in item.items() if isinstance(k, str)]
    else:
        out = []
    return sorted(out, key=lambda s: s.encode())


def include_value(name):
    key, sep, rest = name.partition(":")
    if sep and re.fullmatch(r"[A-Za-z_]+", key) and is_external(rest):
        return key + ":" + strip_credentials(rest)
    return strip_credentials(name) if is_external(name) else name


def dynamic(s):
    return "${" in s or "{{" in s or "$[" in s


def expected(doc):
    jobs = sorted((k for k, v in doc.items() if isinstance(k, str) and k not in RESERVED and not k.startswith(".")
                   and isinstance(v, dict) and "script" in v), key=lambda s: s.encode())
    includes = []
    if "include" in doc:
        for name in names_of(doc["include"]):
            value = include_value(name)
            local = (name.startswith("local:") or name.startswith(".")) and value == name
            includes.append((value, "unresolved" if dynamic(name) else "local" if local else "external"))
    return jobs, includes


def main():
    root, defs_path, files = os.path.realpath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    ours_all = json.load(open(defs_path))
    totals = dict(files=0, agreed=0, documents=0, pipelines=0, jobs=0, includes=0)
    bad = 0
    for rel in files:
        totals["files"] += 1
        docs = [d for d in yaml.load_all(open(os.path.join(root, rel), "rb"), Loader=Loader)]
        want = []
        for doc in docs:
            totals["documents"] += 1
            if isinstance(doc, dict):
                jobs, includes = expected(doc)
                if jobs or includes:
                    want.append((jobs, sorted(includes)))
        ours = [d for d in ours_all if d["path"] == rel and d["provider"] == "gitlab-ci"]
        ours.sort(key=lambda d: (d["name"] != "pipeline", int(d["name"].split("-")[-1]) if "#" in d["name"] else 0))
        got = [(sorted((e["value"] for e in d["evidence"] if e["field"] == "job"), key=lambda s: s.encode()),
                sorted((r["value"], r["qualification"]) for r in d["references"] if r["kind"] == "include"))
               for d in ours]
        if got != want:
            bad += 1
            print(f"{rel}: DISAGREE")
            print(f"  ours   {got}")
            print(f"  PyYAML {want}")
            continue
        totals["agreed"] += 1
        totals["pipelines"] += len(want)
        totals["jobs"] += sum(len(j) for j, _ in want)
        totals["includes"] += sum(len(i) for _, i in want)
        print(f"{rel}: agree ({sum(len(j) for j, _ in want)} jobs, {sum(len(i) for _, i in want)} includes)")
    print("summary: " + ", ".join(f"{k} {v}" for k, v in totals.items()))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
