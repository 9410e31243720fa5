#!/usr/bin/env python3
"""Compares the Cargo workspace members and default members we resolve with cargo metadata's.

  bench/cargo_members.py OURS_JSON CARGO_METADATA_JSON TREE [WORKSPACE_MANIFEST]

OURS_JSON is bench_cargo_workspace's output, CARGO_METADATA_JSON `cargo metadata --no-deps --format-version 1`
for the workspace manifest (default Cargo.toml) of TREE. Exits 1 and lists the differences when they disagree."""
import json
import os
import sys

ours_path, cargo_path, tree = sys.argv[1:4]
manifest = sys.argv[4] if len(sys.argv) > 4 else "Cargo.toml"
tree = os.path.realpath(tree)
ours = json.load(open(ours_path))["workspaces"].get(manifest)
meta = json.load(open(cargo_path))
if ours is None:
    sys.exit(f"no workspace at {manifest} in our output")
by_id = {p["id"]: os.path.relpath(os.path.realpath(p["manifest_path"]), tree) for p in meta["packages"]}
failed = False
for key in ("members", "default_members"):
    cargo = sorted(by_id[i] for i in meta["workspace_" + key])
    mine = sorted(ours[key])
    if cargo == mine:
        print(f"{key}: {len(mine)} identical")
        continue
    failed = True
    print(f"{key}: ours {len(mine)}, cargo {len(cargo)}")
    for m in sorted(set(mine) - set(cargo)):
        print(f"  only ours:  {m}")
    for m in sorted(set(cargo) - set(mine)):
        print(f"  only cargo: {m}")
sys.exit(1 if failed else 0)
