#!/usr/bin/env bash
# Cargo workspace resolution figures: a generated workspace of 1,000 crates (glob members, excluded crates,
# literal members, path-dependency members, inherited version / edition / rust-version and workspace
# dependencies), read and resolved by bench_cargo_workspace against `cargo metadata --offline --no-deps`.
#   bench/cargo_workspace.sh [BUILD_DIR] [REPO...]   (a Release build dir, default build/release; REPO: real
#   repositories with a root Cargo.toml, bare Git directories or folders)
# CRATES=N changes the workspace size; RUNS=N the repetitions (median). The members and default members of both
# sides are compared and must agree.
# Then each REPO (its HEAD written out to a folder first; blobs a mirror lacks are left out): the same comparison
# (a difference is listed, not fatal) and the same figures and ratio. REAL_ONLY=1 skips the generated workspace.
set -euo pipefail
build=${1:-build/release}
crates=${CRATES:-1000}
runs=${RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shift $(($# < 1 ? $# : 1))

# figures PREFIX WORKSPACE: our medians, from $work/ours.json, and cargo metadata's over WORKSPACE, with the ratio.
figures() {
  local ours core peer
  ours=$(python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['median_seconds'])" "$work/ours.json")
  core=$(python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['median_parse_resolve_seconds'])" \
    "$work/ours.json")
  peer=$(median "$runs" cargo metadata --offline --no-deps --format-version 1 --manifest-path "$2/Cargo.toml")
  echo "$1tovrik walk + read + parse + resolve (median of $runs): $ours s"
  echo "$1tovrik parse + resolve alone (median of $runs): $core s"
  echo "$1cargo metadata --offline --no-deps (median of $runs): $peer s"
  python3 -c "import sys; print(f'{sys.argv[3]}ratio (tovrik / cargo): {float(sys.argv[1]) / float(sys.argv[2]):.3f}x')" \
    "$ours" "$peer" "$1"
}
real_runs() {
  local repo name tree
  for repo in "$@"; do
    name=$(real_name "$repo")
    tree=$(real_tree "$repo" "$work/real/$name")
    echo "$name: $(tree_size "$tree"), $(find "$tree" -name Cargo.toml | wc -l) Cargo.toml"
    "$build/bench/bench_cargo_workspace" "$tree" "$runs" > "$work/ours.json"
    if ! cargo metadata --offline --no-deps --format-version 1 --manifest-path "$tree/Cargo.toml" \
      > "$work/cargo.json" 2> "$work/cargo.err"; then
      echo "  cargo metadata failed: $(grep -m1 -i error "$work/cargo.err")"
      continue
    fi
    python3 "$here/cargo_members.py" "$work/ours.json" "$work/cargo.json" "$tree" | sed 's/^/  /' || true
    figures "  " "$tree"
  done
}
if [ "${REAL_ONLY:-0}" = 1 ]; then
  real_runs "$@"
  exit
fi
python3 - "$work/ws" "$crates" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
def write(path, text):
    path = os.path.join(root, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "w").write(text)
# Shares: 60% glob members under crates/, 20% under group-*/ (a glob in the first element too), 10% literal
# members under tools/, 10% reached only as path dependencies under libs/. Every 50th glob crate is excluded.
n_crates, n_groups, n_tools = n * 6 // 10, n * 2 // 10, n // 10
n_libs = n - n_crates - n_groups - n_tools
excluded = [f"crates/c{i:04d}" for i in range(0, n_crates, 50)]
tools = [f"tools/t{i:04d}" for i in range(n_tools)]
members = ["crates/*", "group-*/*"] + tools
write("Cargo.toml", "[workspace]\nresolver = \"2\"\n"
      f"members = {members!r}\nexclude = {excluded!r}\ndefault-members = [\"tools/*\"]\n".replace("'", '"') +
      "[workspace.package]\nversion = \"1.4.0\"\nedition = \"2021\"\nrust-version = \"1.74\"\n"
      "[workspace.dependencies]\nserde = { version = \"1.0\", features = [\"derive\"] }\n"
      + "".join(f"l{i:04d} = {{ path = \"libs/l{i:04d}\", version = \"0.1\" }}\n" for i in range(0, n_libs, 2)))
def crate(path, name, i, body=""):
    inherit = i % 2 == 0
    head = f"[package]\nname = \"{name}\"\n"
    head += "version.workspace = true\nedition.workspace = true\nrust-version.workspace = true\n" if inherit \
        else "version = \"0.1.0\"\nedition = \"2018\"\n"
    write(path + "/Cargo.toml", head + "[dependencies]\nserde = { workspace = true, optional = true }\n" + body)
    write(path + "/src/lib.rs", "")
for i in range(n_crates):
    lib = i % n_libs
    dep = f"l{lib:04d} = {{ workspace = true }}\n" if lib % 2 == 0 else f"l{lib:04d} = {{ path = \"../../libs/l{lib:04d}\" }}\n"
    crate(f"crates/c{i:04d}", f"c{i:04d}", i, dep)
for i in range(n_groups):
    crate(f"group-{'abcd'[i % 4]}/g{i:04d}", f"g{i:04d}", i)
for i in range(n_tools):
    crate(tools[i], f"t{i:04d}", i, f"c{i:04d} = {{ path = \"../../crates/c{i:04d}\" }}\n" if i % 50 else "")
for i in range(n_libs):
    crate(f"libs/l{i:04d}", f"l{i:04d}", i)
PY
ws="$work/ws"
"$build/bench/bench_cargo_workspace" "$ws" "$runs" > "$work/ours.json"
cargo metadata --offline --no-deps --format-version 1 --manifest-path "$ws/Cargo.toml" > "$work/cargo.json"
python3 "$here/cargo_members.py" "$work/ours.json" "$work/cargo.json" "$ws"
echo "manifests: $(find "$ws" -name Cargo.toml | wc -l)"
figures "" "$ws"
real_runs "$@"
