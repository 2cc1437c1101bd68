#!/usr/bin/env bash
# Whether Linux programs start on the oldest C library that README.md
# promises them ("any x86-64 Linux with glibc 2.35 or later"): no symbol they
# take from the C library may carry a later version. Names each program with
# the newest version it needs, or fails naming the symbols that are too new.
#
#   scripts/glibc_check.sh README PROGRAM...
#
# README is the README.md whose promise holds (a release's own, or the
# checkout's).
set -euo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"

[ $# -ge 2 ] || {
  echo "usage: scripts/glibc_check.sh README PROGRAM..." >&2
  exit 2
}
readme=$1
shift
oldest=$(sed -n 's/.*glibc \([0-9][0-9.]*\) or later.*/\1/p' "$readme" | head -n 1)
[ -n "$oldest" ] || fail "$readme names no oldest glibc (\"glibc X or later\")"

# newer A B: whether version A comes after version B.
newer() { [ "$1" != "$2" ] && [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -n 1)" = "$1" ]; }

for program; do
  versions=$(objdump -T "$program" | sed -n 's/.*(GLIBC_\([0-9][0-9.]*\)).*/\1/p' | sort -uV)
  too_new=()
  for version in $versions; do
    if newer "$version" "$oldest"; then
      too_new+=("$(objdump -T "$program" | awk -v v="$version" 'index($0, "(GLIBC_" v ")") { print $NF "@GLIBC_" v }')")
    fi
  done
  [ ${#too_new[@]} = 0 ] ||
    fail "$program needs a C library newer than glibc $oldest, which README promises: ${too_new[*]}"
  echo "$program: glibc $(tail -n 1 <<<"$versions") at most (README: $oldest or later)"
done
