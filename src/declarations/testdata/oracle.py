# Differential oracle for the strict decoders: reads every file of a directory and prints one line per file,
# "<name> accept" or "<name> reject", as Python's own decoders judge it.
#   toml: tomllib
#   json: json with duplicate names refused, NaN/Infinity refused, a top-level object required, and lone
#         surrogates (which Python's json lets through) refused
import json, os, sys, tomllib

def no_dups(pairs):
    names = [k for k, _ in pairs]
    if len(names) != len(set(names)):
        raise ValueError("duplicate")
    return dict(pairs)

def refuse_constant(_):
    raise ValueError("constant")

def has_surrogate(v):
    if isinstance(v, str):
        return any(0xD800 <= ord(c) <= 0xDFFF for c in v)
    if isinstance(v, list):
        return any(has_surrogate(x) for x in v)
    if isinstance(v, dict):
        return any(has_surrogate(k) or has_surrogate(x) for k, x in v.items())
    return False

def judge(kind, data):
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return False
    try:
        if kind == "toml":
            tomllib.loads(text)
            return True
        v = json.loads(text, object_pairs_hook=no_dups, parse_constant=refuse_constant)
        return isinstance(v, dict) and not has_surrogate(v)
    except Exception:
        return False

kind, folder = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(folder)):
    with open(os.path.join(folder, name), "rb") as f:
        print(name, "accept" if judge(kind, f.read()) else "reject")
