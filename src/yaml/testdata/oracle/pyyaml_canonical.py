#!/usr/bin/python3
"""Peer decoder for the differential tests: PyYAML's libyaml C loader (YAML 1.1).

    pyyaml_canonical.py FILE...

For each file prints "== FILE", then one canonical line per document (the form of yaml/test_canonical.h, map
entries sorted), and "error" when the loader stops on an error. The loader is set to what the decoder decides
where that is a decision rather than a difference: timestamps and !!binary are text, unknown tags are dropped.
"""
import json
import math
import struct
import sys

import yaml

Loader = type("Loader", (yaml.CSafeLoader,), {})  # fails loudly when the C loader is missing
Loader.yaml_implicit_resolvers = {
    k: [(tag, rx) for tag, rx in v if tag != "tag:yaml.org,2002:timestamp"]
    for k, v in yaml.CSafeLoader.yaml_implicit_resolvers.items()
}
Loader.add_constructor("tag:yaml.org,2002:timestamp", lambda loader, node: loader.construct_scalar(node))
Loader.add_constructor("tag:yaml.org,2002:binary", lambda loader, node: loader.construct_scalar(node))


def untagged(loader, suffix, node):
    if isinstance(node, yaml.ScalarNode):
        return loader.construct_scalar(node)
    if isinstance(node, yaml.SequenceNode):
        return loader.construct_sequence(node, deep=True)
    return loader.construct_mapping(node, deep=True)


Loader.add_multi_constructor("!", untagged)
Loader.add_multi_constructor("tag:", untagged)


def canon(v):
    if v is None:
        return "~"
    if v is True:
        return "true"
    if v is False:
        return "false"
    if isinstance(v, int):
        if -(2**63) <= v < 2**63:
            return "i:%d" % v
        return canon(float(v))
    if isinstance(v, float):
        if math.isnan(v):
            return "d:nan"
        return "d:" + struct.pack(">d", v).hex()
    if isinstance(v, str):
        return json.dumps(v, ensure_ascii=True)
    if isinstance(v, list):
        return "[" + ",".join(canon(x) for x in v) + "]"
    if isinstance(v, dict):
        return "{" + ",".join(sorted(canon(k) + ":" + canon(x) for k, x in v.items())) + "}"
    raise TypeError("unexpected value %r" % (v,))


for path in sys.argv[1:]:
    print("== " + path)
    with open(path, "rb") as f:
        data = f.read()
    try:
        for doc in yaml.load_all(data, Loader=Loader):
            print(canon(doc))
    except Exception:  # PyYAML's constructors raise ValueError, IndexError and others on odd text
        print("error")
