#!/usr/bin/env bash
# Builds the release of the commit checked out (HEAD) and writes into OUTDIR:
#
#   d88tools-VERSION.tar.gz                the source: what git ls-files lists
#   d88tools_VERSION_amd64.deb             the Debian package
#   d88tools-VERSION-linux-x86_64.tar.gz   the programs, manual pages, README (with docs/, its picture),
#                                          LICENSE, CHANGELOG,
#                                          LICENSE.OpenSSL (the programs carry OpenSSL's SHA-256) and
#                                          LICENSE.zlib (d88info carries zlib)
#   d88tools-VERSION-windows-x86_64.zip    the .exe files and the same texts, as plain text with CR LF
#                                          (LICENSE.zlib.txt, not OpenSSL's: Windows gives the SHA-256)
#   SHA256SUMS                             their checksums, for sha256sum -c
#
#   scripts/release.sh OUTDIR
#   scripts/release.sh --check OUTDIR      build twice, in two folders, and require the same bytes
#
# It builds from the commit alone, exported with git archive into a scratch
# folder: build folders and changes not committed are not part of it. The
# files are reproducible: every time stamp is the commit's time, archive
# members are sorted with fixed owners and permissions, and the compilers see
# no folder path (D88_REPRODUCIBLE) and no clock. The Debian packages it needs
# are installed when missing (as root, with apt-get).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

usage() {
  echo "usage: scripts/release.sh [--check] OUTDIR" >&2
  exit 2
}
check=false
if [ "${1:-}" = --check ]; then
  check=true
  shift
fi
if [ $# != 1 ] || [ -z "$1" ]; then usage; fi
outdir=$1

. "$root/scripts/lib.sh"
. "$root/scripts/need_packages.sh"
need_packages release.sh "${build_packages[@]}" "${windows_packages[@]}" git dpkg-dev file groff-base zip

commit=$(git -C "$root" rev-parse --verify -q HEAD 2>/dev/null) || fail "$root is not a git checkout: a release is built from a commit"
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022

# tar_gz FOLDER NAME FILE: FOLDER/NAME into FILE, reproducibly.
tar_gz() {
  tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --mode=u=rwX,go=rX -C "$1" -cf - "$2" | gzip -9n >"$3"
}

# zip_dir FOLDER NAME FILE: FOLDER/NAME into FILE, reproducibly: members in
# name order, no folder entries, no extra fields, the commit's time (in UTC).
zip_dir() {
  find "$1/$2" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  rm -f "$3"
  (cd "$1" && find "$2" -type f | sort | zip -q -X -D -9 "$3" -@)
}

# Manual page to plain text, without the terminal's bold and underline.
plain_page() {
  local text
  text=$(groff -Tutf8 -P-c -P-b -P-u -man -ww "$1") || fail "groff: $1"
  case $text in
    *$'\e'* | *$'\b'*) fail "$1: escape sequences in the plain text" ;;
  esac
  printf '%s\n' "$text"
}


# Scratch folders, removed at the end unless KEEP_SCRATCH=1.
scratch=()
cleanup() { [ -n "${KEEP_SCRATCH:-}" ] || [ ${#scratch[@]} = 0 ] || rm -rf "${scratch[@]}"; }
trap cleanup EXIT

# build OUTDIR: the five files, built in a scratch folder of their own.
build() {
  local out=$1 work
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  work=$(mktemp -d "${TMPDIR:-/tmp}/d88tools-release.XXXXXX")
  scratch+=("$work")

  echo "-- source of $commit in $work"
  mkdir "$work/export"
  git -C "$root" archive --format=tar "$commit" | tar -x -C "$work/export"
  local version
  version=$(sed -n 's/^project(d88tools VERSION \([0-9.]*\).*/\1/p' "$work/export/CMakeLists.txt")
  [ -n "$version" ] || fail "no version in CMakeLists.txt"
  local name=d88tools-$version
  mv "$work/export" "$work/$name"
  local src=$work/$name
  tar_gz "$work" "$name" "$out/$name.tar.gz"

  local options=(-DCMAKE_BUILD_TYPE=Release -DD88_BUILD_TESTS=OFF -DD88_WERROR=ON -DD88_REPRODUCIBLE=ON)
  echo "-- Linux build"
  cmake -S "$src" -B "$work/linux" "${options[@]}" >/dev/null
  [ "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/linux/CMakeCache.txt")" = "$version" ] ||
    fail "CMake does not give version $version"
  cmake --build "$work/linux" -j "$jobs" >/dev/null
  cmake --install "$work/linux" --prefix "$work/linux-install" --strip >/dev/null
  (cd "$work/linux" && cpack -G DEB >cpack.log 2>&1) || fail "cpack: $(cat "$work/linux/cpack.log")"
  cp "$work/linux/d88tools_${version}_amd64.deb" "$out/"

  local programs=(sectorcut dirpull d88info d88merge) program
  local linux=$name-linux-x86_64
  mkdir -p "$work/stage/$linux/man"
  for program in "${programs[@]}"; do
    cp "$work/linux-install/bin/$program" "$work/stage/$linux/"
    cp "$work/linux/man/$program.1" "$work/stage/$linux/man/"
  done
  cp "$src/README.md" "$src/LICENSE" "$src/CHANGELOG.md" "$work/stage/$linux/"
  mkdir -p "$work/stage/$linux/docs"
  cp "$src/docs/d88info-map.png" "$work/stage/$linux/docs/" # the picture the README shows
  [ -f "$work/linux-install/share/doc/d88tools/LICENSE.OpenSSL" ] ||
    fail "the install carries no LICENSE.OpenSSL (see the warning of CMake)"
  cp "$work/linux-install/share/doc/d88tools/LICENSE.OpenSSL" "$work/stage/$linux/"
  [ -f "$work/linux-install/share/doc/d88tools/LICENSE.zlib" ] ||
    fail "the install carries no LICENSE.zlib (see the warning of CMake)"
  cp "$work/linux-install/share/doc/d88tools/LICENSE.zlib" "$work/stage/$linux/"
  tar_gz "$work/stage" "$linux" "$out/$linux.tar.gz"

  echo "-- Windows build"
  # Stripped as it links (-s): stripping afterwards would stamp the time into
  # the PE header that the link leaves without one.
  cmake --no-warn-unused-cli -S "$src" -B "$work/windows" --toolchain "$src/cmake/mingw-w64-x86_64.cmake" \
    "${options[@]}" -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s >/dev/null
  cmake --build "$work/windows" -j "$jobs" --target "${programs[@]}" >/dev/null
  local windows=$name-windows-x86_64
  mkdir -p "$work/stage/$windows/man"
  for program in "${programs[@]}"; do
    install -m 755 "$work/windows/$program/$program.exe" "$work/stage/$windows/"
    plain_page "$work/linux/man/$program.1" | crlf >"$work/stage/$windows/man/$program.txt"
  done
  crlf <"$src/README.md" >"$work/stage/$windows/README.txt"
  crlf <"$src/LICENSE" >"$work/stage/$windows/LICENSE.txt"
  crlf <"$src/CHANGELOG.md" >"$work/stage/$windows/CHANGELOG.txt"
  [ -f "$work/windows/LICENSE.zlib" ] || fail "the Windows build wrote no LICENSE.zlib (see the warning of CMake)"
  crlf <"$work/windows/LICENSE.zlib" >"$work/stage/$windows/LICENSE.zlib.txt"
  zip_dir "$work/stage" "$windows" "$out/$windows.zip"

  (cd "$out" && sha256sum "$name.tar.gz" "d88tools_${version}_amd64.deb" "$linux.tar.gz" "$windows.zip" \
    >SHA256SUMS)
  echo "-- written to $out:"
  (cd "$out" && ls -l "$name.tar.gz" "d88tools_${version}_amd64.deb" "$linux.tar.gz" "$windows.zip" SHA256SUMS)
}

build "$outdir"
if $check; then
  second=$(mktemp -d "${TMPDIR:-/tmp}/d88tools-release-second.XXXXXX")
  echo "-- the same commit built again, in another folder"
  build "$second"
  if ! diff -u "$outdir/SHA256SUMS" "$second/SHA256SUMS"; then
    fail "NOT REPRODUCIBLE: the two builds differ (- $outdir, + $second, kept for comparing)"
  fi
  rm -rf "$second"
  echo "release: both builds gave the same bytes:"
  cat "$outdir/SHA256SUMS"
fi
