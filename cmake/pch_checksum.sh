#!/usr/bin/env bash
# Compiler launcher of the shared precompiled GoogleTest header: runs the compile it is given (ccache's, when the
# build uses it), then writes HEADER.gch.sum beside the header it made, which ccache hashes in its place
# (pch_external_checksum). GCC's precompiled header differs byte for byte at every compile, even in the same
# folder, so a test object keyed on its bytes is found again only where the very same header came out of the
# cache. The checksum is of what the header was made from instead: the content of every file it read, as its
# dependency file lists them, without their names (which hold the checkout's location). The flags it was made
# with are those of every test object, which ccache hashes with each.
set -euo pipefail
out=
depfile=
prev=
for arg in "$@"; do
  case $prev in
    -o) out=$arg ;;
    -MF) depfile=$arg ;;
  esac
  prev=$arg
done
case $out in
  *.gch) ;;
  *) exec "$@" ;;
esac
# A header compiled without its checksum is hashed whole: never by a checksum left from an earlier one.
rm -f "$out.sum"
"$@"
[ -n "$depfile" ] || exit 0
sed -e 's/^[^:]*://' -e 's/\\$//' "$depfile" | tr -s ' \t' '\n\n' | sed '/^$/d' | while read -r file; do
  sha256sum < "$file"
done | sha256sum > "$out.sum.new"
mv "$out.sum.new" "$out.sum"
