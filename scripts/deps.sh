#!/usr/bin/env bash
# Installs what the build and the tests need, only what is missing, so a warm machine pays nothing: the Debian
# packages, then the npm packages the tests use as oracles (tests/npm, at its lockfile's versions) under build/npm.
# Every tool a test runs as an oracle comes from here or with the machine image (see below); under CI=true a test
# whose tool is missing fails, unless tests/skippable_tools.txt says why that tool cannot be had.
#   scripts/deps.sh          everything
#   scripts/deps.sh --npm    the npm packages only (the tests that use them run this first)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

debian() {
  local packages=(
    cmake ninja-build g++ ccache pkg-config git git-lfs python3
    openssh-client  # ssh-keygen: the Git decoder tests sign a commit and a tag
    clang-format    # .ci/run checks every C++ file against the committed .clang-format
    libre2-dev libssl-dev zlib1g-dev libutf8proc-dev libfmt-dev libyaml-dev libtomlplusplus-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libgoogle-perftools-dev  # tcmalloc_minimal: the release binary's allocator (frees from other threads, no arena locks)
    python3-yaml        # PyYAML with its C loader: the YAML differential tests and the static readers' oracle
    python3-pip         # the packaging library pip vendors: the Python requirement and specifier oracles
    python3-setuptools  # setup.cfg and pyproject validation: the Python declarations oracles
    python3-jsonschema  # Draft202012Validator: the oracle of the built-in document schemas
    nodejs
    golang-go  # the go command: the oracle of the go.mod / go.work parser tests
    maven openjdk-17-jdk-headless xml-core  # Maven and its repository of POMs, javac, the XML catalogues: test inputs
    libxml2-utils  # xmllint: checks the XML fixtures of the registries tests
    ruby ruby-bundler  # Bundler::Dsl and Gem::Specification: the oracles of the Gemfile and gemspec reader tests
    docker-compose     # docker-compose config: the oracle of the Compose readers (it reads files, runs nothing)
    protobuf-compiler  # protoc: the oracle of the protocol-definition observations
    libprotobuf-dev    # the well-known .proto files (google/protobuf/*.proto) that real definitions import
    openjdk-17-source  # the JDK's own Java sources: the corpus of the Java import oracle
    flawfinder         # flawfinder --sarif: real SARIF 2.1.0 logs for the analyzer report join and annotation tests
    tmux strace        # a terminal for the map summary test; strace counts the map command's output writes
  )
  local missing=() p
  # One dpkg call when everything is there (a warm machine); one a package to find what is not.
  if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
    for p in "${packages[@]}"; do
      dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
  fi
  # npm installs the oracle packages below and is an oracle itself; Debian ships it apart from nodejs.
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  # The machine image brings the rest: rustup with its stable toolchain (cargo metadata reads the 2024 edition,
  # which Debian 12's cargo does not know), pyenv, and npm with the libraries it bundles (Node.js's own build).
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# npm ci into build/npm from the committed package.json and package-lock.json, when what is installed there is not
# that lockfile's; packages already in npm's cache are not downloaded again. A lock keeps concurrent runs apart.
npm_oracles() {
  local dir="$here/build/npm" lock="$here/tests/npm/package-lock.json"
  mkdir -p "$dir"
  (
    flock 9
    if ! cmp -s "$lock" "$dir/node_modules/.tovrik-lock.json"; then
      cp "$here/tests/npm/package.json" "$lock" "$dir/"
      npm ci --prefix "$dir" --prefer-offline --no-audit --no-fund --loglevel=error >/dev/null
      cp "$lock" "$dir/node_modules/.tovrik-lock.json"
    fi
  ) 9>"$dir/.lock"
}

case "${1:-}" in
  --npm) npm_oracles ;;
  "") debian && npm_oracles ;;
  *) echo "usage: scripts/deps.sh [--npm]" >&2; exit 2 ;;
esac
