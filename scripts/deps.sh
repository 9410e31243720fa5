#!/usr/bin/env bash
# Installs what the build and the tests need, only what is missing, so a warm machine pays nothing. One list in two
# parts: the Debian packages the release build needs (./run.sh installs these only), and what the tests add on top
# (./test.sh and .ci/run install both): their oracles, the sanitizer runtime, GoogleTest and Google Benchmark, and
# the npm packages of tests/npm (at its lockfile's versions) under build/npm.
# Every tool a test runs as an oracle comes from here or with the machine image (see below); under CI=true a test
# whose tool is missing fails, unless tests/skippable_tools.txt says why that tool cannot be had.
#   scripts/deps.sh                everything: both parts, then the npm packages
#   scripts/deps.sh --release      the release build's packages only
#   scripts/deps.sh --npm          the npm packages only (the tests that use them run this first)
#   scripts/deps.sh --list PART    prints the packages of PART (release, or all), one a line
#   scripts/deps.sh --missing PART prints those of PART that dpkg does not report installed (a dry run)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What the release build needs: the compiler, CMake, Ninja and ccache, and every library the program links
# (each find_package / pkg_check_modules / find_library of the top-level CMakeLists.txt).
release_packages=(
  g++ cmake ninja-build ccache pkg-config
  libre2-dev libssl-dev zlib1g-dev libutf8proc-dev libfmt-dev libyaml-dev libtomlplusplus-dev
  libgoogle-perftools-dev  # tcmalloc_minimal: the release binary's allocator (frees from other threads, no arena locks)
)

# What the tests add.
test_packages=(
  libgtest-dev libgmock-dev  # the unit tests
  libbenchmark-dev           # the benchmarks under bench/, built with the release configuration when it is there
  libasan8 libubsan1         # the sanitizer runtime of the test configuration (g++ 12 pulls them in as well)
  lld                        # the test configuration's linker (its sanitized test programs link in less time)
  git git-lfs python3        # the end-to-end tests make repositories with git and are python3 unittest modules
  openssh-client  # ssh-keygen: the Git decoder tests sign a commit and a tag
  clang-format    # .ci/run checks every C++ file against the committed .clang-format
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

# The packages of a part: "release", or "all" (release and test).
packages_of() {
  case "$1" in
    release) printf '%s\n' "${release_packages[@]}" ;;
    all) printf '%s\n' "${release_packages[@]}" "${test_packages[@]}" ;;
    *) echo "scripts/deps.sh: unknown part $1 (release or all)" >&2; return 2 ;;
  esac
}

# The packages of a part that are not installed, one a line; for "all" also npm, which installs the oracle
# packages below and is an oracle itself (Debian ships it apart from nodejs). One dpkg call when everything is
# there (a warm machine); one a package to find what is not.
missing_of() {
  local packages p
  packages_of "$1" >/dev/null || return
  mapfile -t packages < <(packages_of "$1")
  if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
    for p in "${packages[@]}"; do
      dpkg -s "$p" >/dev/null 2>&1 || echo "$p"
    done
  fi
  if [ "$1" = all ] && ! command -v npm >/dev/null 2>&1; then
    echo npm
  fi
}

# The machine image brings the rest: rustup with its stable toolchain (cargo metadata reads the 2024 edition,
# which Debian 12's cargo does not know), pyenv, and npm with the libraries it bundles (Node.js's own build).
debian() {
  local missing
  mapfile -t missing < <(missing_of "$1")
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

usage() {
  echo "usage: scripts/deps.sh [--release | --npm | --list PART | --missing PART]   (PART: release or all)" >&2
  exit 2
}
case "${1:-}" in
  "") [ $# -eq 0 ] || usage; debian all; npm_oracles ;;
  --release) [ $# -eq 1 ] || usage; debian release ;;
  --npm) [ $# -eq 1 ] || usage; npm_oracles ;;
  --list) [ $# -eq 2 ] || usage; packages_of "$2" ;;
  --missing) [ $# -eq 2 ] || usage; missing_of "$2" ;;
  *) usage ;;
esac
