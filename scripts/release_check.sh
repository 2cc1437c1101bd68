#!/usr/bin/env bash
# Checks a release that scripts/release.sh wrote into OUTDIR, as its users
# would use it:
#
# - SHA256SUMS names the four archives and each matches;
# - the source archive unpacks into d88tools-VERSION/ and, on its own, outside
#   any git checkout, configures, builds with warnings as errors and passes
#   every test;
# - the Debian package is of that version and carries the licence, and
#   OpenSSL's, whose SHA-256 its programs carry, and zlib's, which d88info
#   carries;
# - the Linux archive carries OpenSSL's and zlib's licences too; its programs
#   need no shared library but the C library, and of that no symbol of a
#   version after the oldest glibc its README names (scripts/glibc_check.sh),
#   nor does the package depend on a later one,
#   d88info --version names the version, the manual pages carry it, and its
#   dirpull extracts examples/example.d88 to the same files, with the same
#   output, as the dirpull of the build under test;
# - the Windows zip's texts all end their lines in CR LF, zlib's licence among
#   them, its .exe files need no DLL beyond Windows' own (no zlib1.dll) and
#   carry no link time, d88info's and d88info.exe's sizes are the ones
#   README gives, and under Wine its
#   dirpull.exe extracts the example to the same files as that build, with the
#   same output in CR LF.
#
#   scripts/release_check.sh OUTDIR
#
# With D88_CHECKOUT_TESTED set (CI sets it after check.sh), a source archive
# that holds this checkout's files byte for byte is not built and tested
# again. D88_NATIVE_BUILD names the build under test (default build-check, as
# check.sh leaves it; configured here if missing). KEEP_SCRATCH=1 keeps the
# scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
native=${D88_NATIVE_BUILD:-build-check}

[ $# = 1 ] || {
  echo "usage: scripts/release_check.sh OUTDIR" >&2
  exit 2
}
out=$(cd "$1" && pwd)

. scripts/lib.sh
# files_are ARCHIVE FOLDER TOP NAME...: FOLDER holds the files TOP/NAME and no others.
files_are() {
  local archive=$1 folder=$2 top=$3
  shift 3
  diff <(cd "$folder" && find . ! -type d | sed 's|^\./||' | sort) <(printf '%s\n' "$@" | sed "s|^|$top/|" | sort) ||
    fail "$archive: not the files expected (< in it, > expected)"
}

. scripts/need_packages.sh
need_packages release_check.sh "${build_packages[@]}" libgtest-dev libgmock-dev nlohmann-json3-dev dpkg-dev binutils-mingw-w64-x86-64 \
  wine64 unzip groff-base man-db zlib1g-dev chromium chromium-driver python3-selenium
. scripts/wine.sh
find_wine release_check

wine_scratch release_check

echo "-- checksums"
(cd "$out" && sha256sum --strict -c SHA256SUMS) || fail "SHA256SUMS does not match"
mapfile -t listed < <(awk '{print $2}' "$out/SHA256SUMS" | sort)
source_archive=$(printf '%s\n' "${listed[@]}" | grep -x 'd88tools-[0-9.]*\.tar\.gz') ||
  fail "no source archive in SHA256SUMS"
version=${source_archive#d88tools-}
version=${version%.tar.gz}
name=d88tools-$version
expected=("$name-linux-x86_64.tar.gz" "$name-windows-x86_64.zip" "$name.tar.gz" "d88tools_${version}_amd64.deb")
[ "${listed[*]}" = "$(printf '%s\n' "${expected[@]}" | sort | tr '\n' ' ' | sed 's/ $//')" ] ||
  fail "SHA256SUMS lists ${listed[*]}, not the four files of version $version"
echo "version $version: ${listed[*]}"

echo "-- the source archive"
tar -xzf "$out/$name.tar.gz" -C "$scratch"
[ "$(ls "$scratch")" = "$name" ] || fail "$name.tar.gz does not hold the one folder $name/"
# Whether the archive holds this checkout's files byte for byte, and no other.
same_as_checkout() {
  [ -z "$(git status --porcelain --untracked-files=no)" ] &&
    diff <(cd "$scratch/$name" && find . -type f | sed 's|^\./||' | sort) <(git ls-files | sort) >/dev/null &&
    git ls-files -z | (cd "$scratch/$name" && xargs -0 sha256sum) | (cd "$root" && sha256sum --quiet --strict -c -) \
      >/dev/null 2>&1
}
if [ -n "${D88_CHECKOUT_TESTED:-}" ] && same_as_checkout; then
  # CI has just built and tested this checkout (check.sh), and release.sh
  # built these very files outside any checkout twice.
  echo "the archive holds this checkout's files byte for byte, built and tested by check.sh"
else
  same_as_checkout || echo "release_check: note: the source archive is not this checkout's files (another commit?)"
  # The sample and real-world containers are beside this checkout, not beside
  # the unpacked source.
  cmake -S "$scratch/$name" -B "$scratch/source-build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DD88_WERROR=ON \
    -DD88_SAMPLES_DIR="$root/../shared/samples" -DD88_REALWORLD_DIR="$root/../shared/realworld" >/dev/null
  cmake --build "$scratch/source-build" -j "$jobs" >/dev/null
  # In a subshell: run_tests ends the shell it runs in when a test fails, and
  # the log must be shown first.
  (run_tests "$scratch/source-build") >"$scratch/ctest.log" 2>&1 ||
    fail "the tests of the source archive: $(grep -v -E '^ *(Start|[0-9]+/[0-9]+ Test) ' "$scratch/ctest.log")"
  grep -E '^[0-9]+% tests passed' "$scratch/ctest.log"
fi

echo "-- the Debian package"
deb=$out/d88tools_${version}_amd64.deb
[ "$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')" = \
  "Package: d88tools Version: $version Architecture: amd64 " ] || fail "$deb: not d88tools $version for amd64"
contents=$(dpkg-deb -c "$deb")
for file in usr/bin/sectorcut usr/bin/dirpull usr/bin/d88info usr/bin/d88merge usr/share/doc/d88tools/LICENSE \
  usr/share/doc/d88tools/LICENSE.OpenSSL usr/share/doc/d88tools/LICENSE.zlib; do
  grep -q " \./$file$" <<<"$contents" || fail "$deb: no $file"
done
# The package asks no later C library than the oldest README promises.
oldest_glibc=$(sed -n 's/.*glibc \([0-9][0-9.]*\) or later.*/\1/p' README.md | head -n 1)
libc=$(dpkg-deb -f "$deb" Depends | sed -n 's/.*libc6 (>= \([0-9][0-9.]*\)).*/\1/p')
[ -n "$libc" ] || fail "$deb: no dependency on libc6 of a version"
[ "$(printf '%s\n%s\n' "$libc" "$oldest_glibc" | sort -V | tail -n 1)" = "$oldest_glibc" ] ||
  fail "$deb depends on libc6 (>= $libc), README promises glibc $oldest_glibc or later"
echo "d88tools $version for amd64, with the programs, the licence, OpenSSL's and zlib's; libc6 (>= $libc)"

# The build under test, and what its dirpull makes of the example.
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DD88_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$native" -j "$jobs" --target dirpull >/dev/null
# pull NAME PROGRAM...: runs PROGRAM on a copy of the example in the fresh
# folder runs/NAME (run_in).
mkdir "$scratch/runs"
pull() {
  local dir=$scratch/runs/$1
  shift
  mkdir "$dir"
  cp examples/example.d88 "$dir/"
  run_in "$dir" "$@" example.d88
}
# same NAME WHAT [crlf]: NAME's run gave what the build under test gave, byte
# for byte (with crlf, CR LF for LF in its output), and neither complained.
same() {
  local runs=$scratch/runs differences
  differences=$(same_runs "$runs/native" "$runs/$1" "${3:-}")
  [ -z "$differences" ] || fail "$2: not as the build under test: $differences"
  if [ -s "$runs/native.err" ] || [ -s "$runs/$1.err" ]; then
    fail "$2: complaints: $(cat "$runs/native.err" "$runs/$1.err")"
  fi
  echo "$2: the same $(find "$runs/$1" -type f | wc -l) files and output as $native/dirpull/dirpull"
}
pull native "$root/$native/dirpull/dirpull"

echo "-- the Linux archive"
linux=$name-linux-x86_64
mkdir "$scratch/linux"
tar -xzf "$out/$linux.tar.gz" -C "$scratch/linux"
files_are "$linux.tar.gz" "$scratch/linux" "$linux" CHANGELOG.md LICENSE LICENSE.OpenSSL LICENSE.zlib README.md \
  d88info d88merge dirpull \
  sectorcut docs/d88info-map.png man/d88info.1 man/d88merge.1 man/dirpull.1 man/sectorcut.1
# The programs carry OpenSSL's SHA-256: its copyright and the Apache License.
{ grep -q '^Upstream-Name: OpenSSL$' "$scratch/linux/$linux/LICENSE.OpenSSL" &&
  grep -q 'TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION' "$scratch/linux/$linux/LICENSE.OpenSSL"; } ||
  fail "LICENSE.OpenSSL: not OpenSSL's copyright and the Apache License 2.0"
# d88info carries zlib: its copyright and licence.
grep -q '^Upstream-Name: zlib' "$scratch/linux/$linux/LICENSE.zlib" || fail "LICENSE.zlib: not zlib's copyright"
for program in sectorcut dirpull d88info d88merge; do
  needed=$(readelf -d "$scratch/linux/$linux/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
  [ "$needed" = "ld-linux-x86-64.so.2 libc.so.6 " ] || [ "$needed" = "libc.so.6 " ] ||
    fail "$program needs $needed"
  grep -q "^\.TH [A-Z0-9]* 1 [0-9-]* \"d88tools $version\" " "$scratch/linux/$linux/man/$program.1" ||
    fail "man/$program.1: not of version $version"
done
# They start on the oldest C library the archive's README promises.
scripts/glibc_check.sh "$scratch/linux/$linux/README.md" "$scratch/linux/$linux"/{sectorcut,dirpull,d88info,d88merge}
[ "$("$scratch/linux/$linux/d88info" --version)" = "d88info $version" ] || fail "d88info --version"
[ "$("$scratch/linux/$linux/d88merge" --version)" = "d88merge $version" ] || fail "d88merge --version"
echo "the programs need only the C library; version $version in d88info and the manual pages"
pull linux "$scratch/linux/$linux/dirpull"
same linux "Linux archive's dirpull"

echo "-- the Windows zip, under Wine"
windows=$name-windows-x86_64
mkdir "$scratch/windows"
unzip -q "$out/$windows.zip" -d "$scratch/windows"
files_are "$windows.zip" "$scratch/windows" "$windows" CHANGELOG.txt LICENSE.txt LICENSE.zlib.txt README.txt \
  d88info.exe d88merge.exe \
  dirpull.exe sectorcut.exe man/d88info.txt man/d88merge.txt man/dirpull.txt man/sectorcut.txt
for text in "$scratch/windows/$windows"/*.txt "$scratch/windows/$windows"/man/*.txt; do
  perl -0777 -ne 'exit 1 if /(?<!\r)\n/ || /[\e\b]/ || !/\r\n\z/' "$text" ||
    fail "${text#"$scratch"/windows/}: a line that does not end in CR LF, or an escape sequence"
done
grep -q "d88tools $version" "$scratch/windows/$windows/man/d88info.txt" || fail "man/d88info.txt: no version"
grep -q '^Upstream-Name: zlib' "$scratch/windows/$windows/LICENSE.zlib.txt" ||
  fail "LICENSE.zlib.txt: not zlib's copyright and licence"
for program in sectorcut dirpull d88info d88merge; do
  headers=$(x86_64-w64-mingw32-objdump -p "$scratch/windows/$windows/$program.exe")
  foreign=$(foreign_dlls "$scratch/windows/$windows/$program.exe" | tr '\n' ' ')
  [ -z "$foreign" ] || fail "$program.exe needs $foreign, not DLLs of Windows' own"
  grep -q '^Time/Date.*1970$' <<<"$headers" || fail "$program.exe: a link time in its header"
done
echo "the texts end their lines in CR LF; the .exe files need no DLL beyond Windows' own"
# README's figures of d88info's size ("stripped is about N KB (the .exe about
# M KB)", in kilobytes of 1000 bytes rounded to ten) are the release's.
read -r readme_kb readme_exe_kb < <(perl -0777 -ne \
  'print "$1 $2\n" if /`d88info` stripped is about (\d+) KB \(the `\.exe`\s+about (\d+) KB\)/' \
  "$scratch/linux/$linux/README.md") || fail "README.md gives no size of d88info stripped and of d88info.exe"
for figure in "$scratch/linux/$linux/d88info $readme_kb" "$scratch/windows/$windows/d88info.exe $readme_exe_kb"; do
  read -r file kb <<<"$figure"
  bytes=$(stat -c %s "$file")
  tens=$(((bytes + 5000) / 10000)) # tens of kilobytes, rounded
  [ "$((tens * 10))" = "$kb" ] ||
    fail "README.md says ${file##*/} is about $kb KB; it is $bytes bytes"
done
echo "d88info is about $readme_kb KB, d88info.exe about $readme_exe_kb KB, as README says"
start_wine "$scratch/wine"
[ "$("$wine" "$scratch/windows/$windows/d88info.exe" --version)" = "d88info $version"$'\r' ] ||
  fail "d88info.exe --version"
[ "$("$wine" "$scratch/windows/$windows/d88merge.exe" --version)" = "d88merge $version"$'\r' ] ||
  fail "d88merge.exe --version"
pull windows "$wine" "$scratch/windows/$windows/dirpull.exe"
same windows "Windows zip's dirpull.exe" crlf

echo "release_check: the release of d88tools $version is sound"
