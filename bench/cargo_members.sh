#!/usr/bin/env bash
# The members and default members of a real Cargo workspace, ours against cargo metadata's.
#   bench/cargo_members.sh TREE [BUILD_DIR]   (TREE: a checked-out workspace; BUILD_DIR: a Release build,
#                                              default build/release)
# Needs cargo; reads TREE only (cargo metadata --offline --no-deps neither builds nor fetches).
set -euo pipefail
tree=${1:?usage: bench/cargo_members.sh TREE [BUILD_DIR]}
build=${2:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_cargo_workspace" "$tree" > "$work/ours.json"
cargo metadata --offline --no-deps --format-version 1 --manifest-path "$tree/Cargo.toml" > "$work/cargo.json"
python3 "$here/cargo_members.py" "$work/ours.json" "$work/cargo.json" "$tree"
