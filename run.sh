#!/usr/bin/env bash
# Installs what the release build needs (not the tests' tools), builds the release configuration when needed,
# then runs tovrik with the given arguments.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/deps.sh" --release >&2
if [ ! -f "$here/build/release/build.ninja" ]; then
  cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
fi
cmake --build "$here/build/release" --target tovrik >&2
exec "$here/build/release/tovrik" "$@"
