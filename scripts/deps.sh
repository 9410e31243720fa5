#!/usr/bin/env bash
# Installs the Debian packages the build and tests need; only what is missing, so a warm machine pays nothing.
set -euo pipefail
packages=(
  cmake ninja-build g++ ccache pkg-config git git-lfs python3
  openssh-client  # ssh-keygen: the Git decoder tests sign a commit and a tag
  clang-format  # .ci/run checks every C++ file against the committed .clang-format
  libre2-dev libssl-dev zlib1g-dev libutf8proc-dev libfmt-dev libyaml-dev libtomlplusplus-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3-yaml nodejs
  golang-go  # the go command: the oracle of the go.mod / go.work parser tests
  maven openjdk-17-jdk-headless xml-core  # Maven and its repository of POMs, javac, the XML catalogues: test inputs
  ruby ruby-bundler  # Bundler::Dsl and Gem::Specification: the oracles of the Gemfile and gemspec reader tests
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# The YAML differential tests install the npm yaml package with npm; Debian ships npm apart from nodejs.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
