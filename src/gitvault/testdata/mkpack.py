#!/usr/bin/env python3
"""Writes a version-2 pack file and its version-2 idx file from a JSON list of entries (tests only).

Usage: mkpack.py SPEC.json OUT_PREFIX [SPEC.json OUT_PREFIX ...] -> OUT_PREFIX.pack and OUT_PREFIX.idx for each
pair; prints, for each, a line "== OUT_PREFIX", the pack id and the entry ids.

Entry forms:
  {"kind": "blob"|"tree"|"commit"|"tag", "text": "..."}      a whole object
  {"kind": "ofs", "base": N, "append": "..."}                  offset delta on entry N: its content + append
  {"kind": "ref", "base": N, "append": "..."}                  reference delta on entry N's id
  {"kind": "ref", "base_id": HEX, "base_text": "...", "append": "..."}  reference delta on an id not in the pack
  {"kind": "chain", "count": K, "append": "x"}                 K offset deltas, each on the entry before it
Optional keys: "id" (the id the idx records, for entries whose content cannot be known), "typecode" (the
header's type bits), "length" (the header's declared length), "idx_offset" (the offset the idx records; "end"
for the pack file's length), "data" (hex of the bytes to deflate instead of the computed ones).
"""
import hashlib
import json
import struct
import sys
import zlib

KINDS = {"commit": 1, "tree": 2, "blob": 3, "tag": 4}


def varint_size(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def delta(base, target_append):
    out = bytearray(varint_size(len(base)) + varint_size(len(base) + len(target_append)))
    pos = 0
    while pos < len(base):
        size = min(len(base) - pos, 0xFFFF)
        cmd = 0x80
        args = bytearray()
        for k in range(4):
            byte = (pos >> (8 * k)) & 0xFF
            if byte:
                cmd |= 1 << k
                args.append(byte)
        for k in range(2):
            byte = (size >> (8 * k)) & 0xFF
            if byte:
                cmd |= 0x10 << k
                args.append(byte)
        out.append(cmd)
        out += args
        pos += size
    data = target_append
    while data:
        out.append(min(len(data), 127))
        out += data[:127]
        data = data[127:]
    return bytes(out)


def header(typecode, length):
    b = (typecode << 4) | (length & 0x0F)
    length >>= 4
    out = bytearray()
    while length:
        out.append(b | 0x80)
        b = length & 0x7F
        length >>= 7
    out.append(b)
    return bytes(out)


def ofs_encoding(d):
    out = bytearray([d & 0x7F])
    d >>= 7
    while d:
        d -= 1
        out.insert(0, 0x80 | (d & 0x7F))
        d >>= 7
    return bytes(out)


def deflate(data):
    # A small window and hash state: thousands of entries are written quickly, and any zlib window is valid.
    c = zlib.compressobj(6, zlib.DEFLATED, 9, 1)
    return c.compress(data) + c.flush()


def git_id(kind, content):
    return hashlib.sha1(b"%s %d\0" % (kind.encode(), len(content)) + content).digest()


def make(spec_path, prefix):
    spec = json.load(open(spec_path))
    expanded = []
    for e in spec:
        if e["kind"] == "chain":
            for _ in range(e["count"]):
                expanded.append({"kind": "ofs", "base": len(expanded) - 1, "append": e["append"]})
        else:
            expanded.append(e)
    body = bytearray()
    records = []  # (id, offset, crc)
    contents = []  # (kind, content) or None
    for e in expanded:
        offset = 12 + len(body)
        kind = e["kind"]
        if kind in KINDS:
            content = e["text"].encode()
            typecode, data, extra = KINDS[kind], content, b""
            contents.append((kind, content))
        else:
            append = e.get("append", "").encode()
            if "base_id" in e:
                base_kind, base_content = "blob", e["base_text"].encode()
                base_id = bytes.fromhex(e["base_id"])
            else:
                base = contents[e["base"]] if e["base"] < len(contents) else None
                base_kind, base_content = base if base else ("blob", b"")
                base_id = None
            data = delta(base_content, append)
            contents.append((base_kind, base_content + append))
            if kind == "ofs":
                typecode, extra = 6, ofs_encoding(offset - records[e["base"]][1])
            else:
                typecode = 7
                if base_id is None:
                    base_id = records[e["base"]][0] if e["base"] < len(records) else bytes.fromhex(
                        expanded[e["base"]]["id"])
                extra = base_id
        if "data" in e:
            data = bytes.fromhex(e["data"])
        typecode = e.get("typecode", typecode)
        raw = header(typecode, e.get("length", len(data))) + extra + deflate(data)
        body += raw
        entry_id = bytes.fromhex(e["id"]) if "id" in e else git_id(*contents[-1])
        records.append([entry_id, offset, zlib.crc32(raw) & 0xFFFFFFFF, e.get("idx_offset")])
    pack = b"PACK" + struct.pack(">II", 2, len(expanded)) + bytes(body)
    pack += hashlib.sha1(pack).digest()
    pack_id = pack[-20:]
    for r in records:
        if r[3] == "end":
            r[1] = len(pack)
        elif r[3] is not None:
            r[1] = r[3]
    open(prefix + ".pack", "wb").write(pack)
    ordered = sorted(records, key=lambda r: r[0])
    idx = bytearray(b"\377tOc" + struct.pack(">I", 2))
    counts = [0] * 256
    for r in ordered:
        counts[r[0][0]] += 1
    total = 0
    for b in range(256):
        total += counts[b]
        idx += struct.pack(">I", total)
    for r in ordered:
        idx += r[0]
    for r in ordered:
        idx += struct.pack(">I", r[2])
    for r in ordered:
        idx += struct.pack(">I", r[1])
    idx += pack_id
    idx += hashlib.sha1(idx).digest()
    open(prefix + ".idx", "wb").write(idx)
    print("== " + prefix)
    print(pack_id.hex())
    for r in records:
        print(r[0].hex())


for i in range(1, len(sys.argv), 2):
    make(sys.argv[i], sys.argv[i + 1])
