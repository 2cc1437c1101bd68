#!/usr/bin/env bash
# Cross-builds the programs for Windows with MinGW-w64 and runs them as .exe
# under Wine, in two ways:
#
# 1. Each case below runs twice, with the native build and with the .exe, each
#    in a fresh folder holding the same files. The Windows run must give the
#    same exit code, the same files byte for byte, and the same standard output
#    and standard error with every "\n" written as "\r\n" (the text streams'
#    line end there). Two parts of a message may differ by nature and are
#    compared loosely: the program name as invoked in the usage line, and the
#    system's reason after "PROGRAM: NAME: ", which comes from each system's C
#    library.
# 2. The end-to-end tests, the damage table, the fault table and a quarter of
#    the volume run's property test run on the .exe files through wrappers
#    that require CR LF line ends and hand the output on with LF
#    (D88_PROGRAM_DIR names the wrappers' folder); a test that fails there
#    runs once more and fails the check only when it fails again.
#
# The .exe files must need no DLL beyond Windows' own (d88info.exe carries
# zlib, no zlib1.dll).
#
# Needs the Debian packages g++-mingw-w64-x86-64, libz-mingw-w64-dev and
# wine64. D88_NATIVE_BUILD names a native build folder with the tests to use
# (default build-native); KEEP_SCRATCH=1 keeps the scratch folder with every
# case's output.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
native=${D88_NATIVE_BUILD:-build-native} # a native build with the tests

if ! command -v x86_64-w64-mingw32-g++ >/dev/null; then
  echo "windows_check: x86_64-w64-mingw32-g++ not found (apt-get install g++-mingw-w64-x86-64)" >&2
  exit 1
fi
. scripts/lib.sh
. scripts/wine.sh
find_wine windows_check

echo "-- native and Windows builds"
if [ -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" >/dev/null # as it was configured
else
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$native" -j "$jobs" --target sectorcut dirpull d88info d88merge platform_table e2e_tests \
  e2e_d88info_tests e2e_merge_tests robust_tests >/dev/null
cmake --no-warn-unused-cli -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake -DD88_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-windows -j "$jobs" --target sectorcut dirpull d88info d88merge platform_table >/dev/null

echo "-- DLLs the .exe files need"
for program in sectorcut dirpull d88info d88merge; do
  foreign=$(foreign_dlls "build-windows/$program/$program.exe" | tr '\n' ' ')
  [ -z "$foreign" ] || fail "$program.exe needs $foreign, not DLLs of Windows' own"
done
echo "none beyond Windows' own"

echo "-- clang-tidy on the Windows platform layer"
# clang finds MinGW's C++ headers only when told; GCC's own headers (its
# intrinsics) stay out, clang brings its own.
tidy_args=()
while read -r dir; do
  case $dir in
    */c++ | */c++/*) tidy_args+=("--extra-arg=-isystem$dir") ;;
  esac
done < <(x86_64-w64-mingw32-g++ -E -x c++ -v - </dev/null 2>&1 | sed -n 's/^ \(\/.*\)/\1/p')
tidy_args+=("--extra-arg=-isystem/usr/x86_64-w64-mingw32/include")
clang-tidy -p build-windows --quiet "${tidy_args[@]}" platform/*_windows.cpp
echo "clang-tidy: no findings"

wine_scratch windows_check

echo "-- Wine prefix"
start_wine "$scratch/wine" || fail "no Wine prefix to run the programs in"

# Fixtures, made in the case folder.
example() { cp "$root/examples/example.d88" disk.d88; }
# The second disk ends before its directory on track 37.
truncated() { head -c $((disk_bytes + 100000)) "$root/examples/example.d88" >disk.d88; }
# The first two entries of the first disk's directory named "." and "..",
# with no extension: the directory begins with sector 3 of track 37, after
# two records of 16 + 1024 bytes and its own header.
dot_names() {
  example
  local track37 entry
  track37=$(od -An -tu4 -j $((0x20 + 4 * 37)) -N4 disk.d88 | tr -d ' ')
  entry=$((track37 + 2 * (16 + 1024) + 16))
  printf '.        ' | dd of=disk.d88 bs=1 seek=$entry conv=notrunc status=none
  printf '..       ' | dd of=disk.d88 bs=1 seek=$((entry + 16)) conv=notrunc status=none
}
folder_000_with_files() {
  example && mkdir 000 && echo old >000/HELLO.BAS && echo old >'000/HELLO.BAS$' && echo old >000/SORT.BAS
}

# The loosely compared parts: the name in the usage line, and the system's
# reason at the end of a message (not the programs' own "...; not written").
loose() {
  perl -pe 's/^Usage: \S+ \[d88file\]/Usage: PROGRAM [d88file]/;
    s/^((sectorcut|dirpull|d88info|d88merge): .*): (?![^:\r\n]*not (over)?written\r?$)[^:\r\n]*(\r?)$/$1: REASON$4/'
}

passed=0
failed=0
# check NAME SETUP PROGRAM ARGUMENTS...
check() {
  local name=$1 setup=$2 program=$3
  shift 3
  local dir=$scratch/cases/$name
  mkdir -p "$dir/native" "$dir/windows"
  (cd "$dir/native" && $setup)
  (cd "$dir/windows" && $setup)
  run_in "$dir/native" "$root/$native/$program/$program" "$@"
  run_in "$dir/windows" "$wine" "$root/build-windows/$program/$program.exe" "$@"
  local problems=() line
  while read -r line; do problems+=("$line"); done < <(same_runs "$dir/native" "$dir/windows" crlf)
  crlf <"$dir/native.out" >"$dir/expected.out"
  crlf <"$dir/native.err" | loose >"$dir/expected.err"
  loose <"$dir/windows.err" >"$dir/actual.err"
  cmp -s "$dir/expected.err" "$dir/actual.err" || problems+=("standard error differs")
  diff -r "$dir/native" "$dir/windows" >"$dir/files.diff" 2>&1 || true
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name: ${problems[*]}"
    diff <(od -c "$dir/expected.out") <(od -c "$dir/windows.out") | head -20 || true
    diff <(od -c "$dir/expected.err") <(od -c "$dir/actual.err") | head -20 || true
    head -20 "$dir/files.diff"
  fi
}

echo "-- the platform layer: SHA-256 known answers, Shift-JIS decoding of every byte and lead-byte pair"
"$root/$native/tests/platform_table" >"$scratch/table-native.txt" || failed=$((failed + 1))
"$wine" "$root/build-windows/tests/platform_table.exe" >"$scratch/table-windows.txt" || failed=$((failed + 1))
if crlf <"$scratch/table-native.txt" | cmp -s - "$scratch/table-windows.txt"; then
  passed=$((passed + 1))
  echo "ok   platform-table ($(wc -l <"$scratch/table-native.txt") lines)"
else
  failed=$((failed + 1))
  echo "FAIL platform-table: the Windows build's table differs"
  diff <(crlf <"$scratch/table-native.txt") "$scratch/table-windows.txt" | head -20 || true
fi

# Left to the fault table, which runs under Wine below: the output file that
# is the container (by its own path, a hard link, a symbolic link), a plain
# file where a disk folder should go, and dirpull onto the container.
echo "-- sectorcut"
check cut-usage example sectorcut
check cut-usage-four-arguments example sectorcut disk.d88 out.bin 0 1
check cut-one-sector example sectorcut disk.d88 one.bin 0 1 1
check cut-sector-6 example sectorcut disk.d88 six.bin 0 37 6
check cut-run-hex example sectorcut disk.d88 run.bin 0x0 0xa 5 3000 0x10
check cut-whole-disk example sectorcut disk.d88 all.bin 0 0 1 473088
check cut-second-disk-offset example sectorcut disk.d88 d1.bin 1 0 1 20000 1500
check cut-sector-7 example sectorcut disk.d88 none.bin 0 0 7
check cut-sector-0 example sectorcut disk.d88 empty.bin 0 0 0
check cut-negative-disk example sectorcut disk.d88 neg.bin -1 0 1
check cut-no-such-disk example sectorcut disk.d88 x.bin 2 0 1
check cut-no-container example sectorcut missing.d88 x.bin 0 0 1
check cut-no-wildcards example sectorcut '*.d88' 'o?.bin' 0 0 1
check cut-no-output-folder example sectorcut disk.d88 nofolder/x.bin 0 0 1

echo "-- dirpull"
check pull-usage example dirpull
check pull-usage-h example dirpull disk.d88 -d -h
check pull-no-container example dirpull missing.d88
check pull-folders example dirpull disk.d88
check pull-no-folders example dirpull disk.d88 -d -x
check pull-rename-in-existing-folder folder_000_with_files dirpull disk.d88 -f
check pull-replace-in-existing-folder folder_000_with_files dirpull disk.d88
check pull-stops-at-incomplete-directory truncated dirpull disk.d88
# "." and ".." name folders: without -f nothing is written by them (each
# system gives its own reason), with -f they are taken and ".$" and "..$"
# are written.
check pull-dot-names dot_names dirpull disk.d88 -d
check pull-dot-names-renamed dot_names dirpull disk.d88 -d -f
check pull-dot-names-renamed-folders dot_names dirpull disk.d88 -f
check info-dot-names-manifest dot_names d88info disk.d88 -s -d -f

echo "-- d88info"
check info-usage example d88info
check info-no-container example d88info missing.d88
check info-disks example d88info disk.d88
check info-tracks example d88info disk.d88 -t
check info-json example d88info disk.d88 -j -t
check info-truncated truncated d88info disk.d88 -t
check info-two-containers example d88info disk.d88 other.d88
check info-options-joined-before example d88info -tj disk.d88
check info-unknown-option example d88info disk.d88 -x
check info-version example d88info --version
# A folder as the container: Linux opens it and reads nothing ("Is a
# directory"), Windows refuses to open it ("Permission denied").
check info-folder example d88info .
# The manifest and the hashes of the JSON: the system's SHA-256 on each side.
check info-manifest example d88info disk.d88 -s
check info-json-hashes example d88info disk.d88 -l -j

echo "-- d88merge"
# A second copy of the example with a CRC error in track 1 sector 3 of its
# first disk: the first record of track 1 is at the track's entry.
damaged_copy() {
  example
  cp disk.d88 other.d88
  local track1
  track1=$(od -An -tu4 -j $((0x20 + 4 * 1)) -N4 disk.d88 | tr -d ' ')
  printf '\xb0' | dd of=other.d88 bs=1 seek=$((track1 + 2 * (16 + 1024) + 8)) conv=notrunc status=none
}
existing_output() { damaged_copy && echo keep >out.d88; }
check merge-usage example d88merge
check merge-one-dump example d88merge disk.d88 -o out.d88
check merge-version example d88merge --version
check merge-two-copies damaged_copy d88merge other.d88 disk.d88 -o out.d88
check merge-json damaged_copy d88merge other.d88 disk.d88 -o out.d88 -j
check merge-still-not-whole damaged_copy d88merge other.d88 other.d88 -o out.d88
check merge-output-is-a-dump damaged_copy d88merge other.d88 disk.d88 -o disk.d88 -f
check merge-output-exists existing_output d88merge other.d88 disk.d88 -o out.d88
check merge-output-written-over existing_output d88merge other.d88 disk.d88 -o out.d88 -f
check merge-no-dump example d88merge disk.d88 missing.d88 -o out.d88

# verdict NAME PROBLEM...: the check NAME passed when it found no problem.
verdict() {
  local name=$1
  shift
  if [ $# -eq 0 ]; then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name: $*"
    return 1
  fi
}

echo "-- names on a Windows of code page 1252"
# Wine takes its ANSI code page from the locale of the environment: 1252, as
# on an English or a European Windows, for C.UTF-8. The example's names are
# turned into Japanese ones; on Windows each file must be stored under its
# name's code page 932 decoding, as a Japanese Windows stores it, and the
# manifest must name it so. The table: the Shift-JIS bytes of the directory
# entry (name and extension, 9 bytes), and the name the file gets on Windows.
names_table=(
  'HELLO BAS' $'\x83Q\x81[\x83\x80BAS' 'ゲーム.BAS'                    # kana
  'LOADERBIN' $'\x93\xfa\x96\x7b\x8c\xeaBIN' '日本語.BIN'              # kanji
  'TITLE BIN' $'\x83\x5c\x83t\x83gBIN' '##フト.BIN'                   # ソ's 0x5C made '#', then 0x83 alone '#'
  'SCORE DAT' $'\x80\xa0\xfd\xff  DAT' $'\u0080\uf8f0\uf8f1\uf8f3.DAT' # bytes of no character, as code page 932 maps them
  'SORT  BAS' $'\x83Q\x81[\x83\x80BAS' 'ゲーム.BAS'                    # disk 1: the same name again
)
# The first disk's name becomes ゲームDISK.
japanese_example() {
  local script='s/GAMES DISK/\x83Q\x81[\x83\x80DISK/;' k
  for ((k = 0; k < ${#names_table[@]}; k += 3)); do
    script+="s/\\Q${names_table[k]}\\E/$(printf '%s' "${names_table[k + 1]}" | perl -pe 's/(.)/sprintf("\\x%02X", ord $1)/gse')/;"
  done
  perl -0777 -pe "$script" "$root/examples/example.d88"
}
names_dir=$scratch/names
container_dir=$WINEPREFIX/drive_c/ディスク
mkdir -p "$names_dir/folders" "$names_dir/flat" "$names_dir/native" "$container_dir"
japanese_example >"$container_dir/ゲーム.d88"
names_problems=()
LC_ALL=C.UTF-8 "$wine" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP |
  grep -Eq '^ +ACP +REG_SZ +1252' || names_problems+=("the ANSI code page is not 1252")
# One run in disk folders, one with -d -f into one folder; the manifest of each
# checked by sha256sum on this side.
for run in folders flat; do
  options=()
  [ "$run" = folders ] || options=(-d -f)
  (cd "$names_dir/$run" && LC_ALL=C.UTF-8 "$wine" "$root/build-windows/dirpull/dirpull.exe" 'C:\ディスク\ゲーム.d88' \
    "${options[@]}" >../$run.out 2>../$run.err) || names_problems+=("dirpull.exe $run: exit code $?")
  (cd "$names_dir/$run" && LC_ALL=C.UTF-8 "$wine" "$root/build-windows/d88info/d88info.exe" 'C:\ディスク\ゲーム.d88' -s \
    "${options[@]}" >../$run.sha256 && sha256sum --quiet -c ../$run.sha256) || names_problems+=("$run: the manifest does not check")
done
expected=()
for ((k = 0; k < 4 * 3; k += 3)); do expected+=("000/${names_table[k + 2]}"); done
expected+=(000 001 001/EDIT.BIN 001/README 001/ゲーム.BAS)
[ "$(cd "$names_dir/folders" && find . -mindepth 1 -printf '%P\n' | sort)" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
  names_problems+=("the disk folders hold other names")
expected=()
for ((k = 0; k < 4 * 3; k += 3)); do expected+=("${names_table[k + 2]}"); done
expected+=(EDIT.BIN README 'ゲーム.BAS$')
[ "$(cd "$names_dir/flat" && find . -mindepth 1 -printf '%P\n' | sort)" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
  names_problems+=("the -d -f folder holds other names")
# What goes to a pipe is the native program's bytes, with CR LF, but for the
# path the listing names: on Windows the first byte of ソ, alone once the rule
# wrote '#' for its second, is '#' too.
cp "$container_dir/ゲーム.d88" "$names_dir/native/c.d88"
(cd "$names_dir/native" && "$root/$native/dirpull/dirpull" c.d88 | perl -pe 's/\x83#(\x83t\x83g\.BIN)/##$1/' |
  crlf >../native.out) || true
cmp -s "$names_dir/native.out" "$names_dir/folders.out" || names_problems+=("the listing on a pipe differs from the native one")
# sectorcut's output file by a name of characters that neither code page has
# all of: Japanese and an accented letter.
(cd "$names_dir" && "$root/$native/sectorcut/sectorcut" native/c.d88 native.bin 0 1 1 >/dev/null &&
  LC_ALL=C.UTF-8 "$wine" "$root/build-windows/sectorcut/sectorcut.exe" 'C:\ディスク\ゲーム.d88' 'セクタé.bin' 0 1 1 \
    >/dev/null && cmp -s native.bin セクタé.bin) || names_problems+=("sectorcut.exe did not write セクタé.bin")
verdict names-code-page-1252 "${names_problems[@]}" || (cd "$names_dir" && find . | sort | head -40)

echo "-- a console: Wine's, on a pseudo-terminal"
# Wine makes a console of a terminal; what the programs write there must read
# as Japanese in UTF-8 whatever the code page. Its drawing codes are taken out:
# a cursor move to the right stands for as many spaces.
console_text() {
  { LC_ALL=C.UTF-8 script -qc "$(printf '%q ' "$@")" /dev/null </dev/null || true; } |
    perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\e\][^\a]*\a//g; s/\r//g'
}
console_problems=()
(cd "$names_dir/flat" && console_text "$wine" "$root/build-windows/dirpull/dirpull.exe" missing.d88) >"$scratch/console-open.txt"
grep -q 'ファイルをオープンできません' "$scratch/console-open.txt" || console_problems+=("the open failure")
(cd "$names_dir/native" && console_text "$wine" "$root/build-windows/dirpull/dirpull.exe" c.d88 -d -f) >"$scratch/console-list.txt"
grep -q '^ゲーム.BAS\$* *: \[BAS\]' "$scratch/console-list.txt" || console_problems+=("the listing line")
(cd "$names_dir/native" && console_text "$wine" "$root/build-windows/d88info/d88info.exe" c.d88) >"$scratch/console-info.txt"
grep -q '\[ゲームDISK\]' "$scratch/console-info.txt" || console_problems+=("d88info's disk line")
(cd "$names_dir/native" && console_text "$wine" "$root/build-windows/d88info/d88info.exe" c.d88 -s) >"$scratch/console-manifest.txt"
grep -q '^[0-9a-f]\{64\}  000/ゲーム.BAS$' "$scratch/console-manifest.txt" || console_problems+=("the manifest")
(cd "$names_dir/native" && console_text "$wine" "$root/build-windows/d88info/d88info.exe" 'C:\ディスク\ない.d88') \
  >"$scratch/console-path.txt"
grep -q '^d88info: C:\\ディスク\\ない.d88: ' "$scratch/console-path.txt" || console_problems+=("a path in a message")
verdict console "${console_problems[@]}" || cat "$scratch"/console-*.txt | head -20

echo "-- standard output that cannot be written: a full disk, a pipe whose reader has gone"
# A full disk is said on standard error with its reason, and the exit code is
# 1; a pipe whose reader has gone ends the run quietly. The listings are
# longer than the pipe holds, so that the reader is gone before they end.
output_problems=()
output_dir=$scratch/output
mkdir "$output_dir"
cp "$root/examples/example.d88" "$output_dir/c.d88"
for run in "dirpull c.d88" "d88info c.d88 -t" "d88info c.d88 --html"; do
  read -r -a words <<<"$run"
  program=${words[0]}
  (cd "$output_dir" && "$wine" "$root/build-windows/$program/$program.exe" "${words[@]:1}" >/dev/full 2>full.err) &&
    output_problems+=("$run >/dev/full: exit code 0")
  [ "$(tr -d '\r' <"$output_dir/full.err")" = "$program: standard output: No space left on device" ] ||
    output_problems+=("$run >/dev/full: $(tr -d '\r' <"$output_dir/full.err" | head -n 1)")
  (cd "$output_dir" && "$wine" "$root/build-windows/$program/$program.exe" "${words[@]:1}" 2>pipe.err |
    head -c 1 >/dev/null) || true
  [ ! -s "$output_dir/pipe.err" ] || output_problems+=("$run | head -c 1: $(tr -d '\r' <"$output_dir/pipe.err")")
done
verdict output "${output_problems[@]}" || true

echo "windows_check: $passed passed, $failed failed"

echo "-- the end-to-end tests, run on the Windows build"
# Wrappers stand for the native programs: each runs its .exe under Wine,
# requires every line it printed to end in CR LF, and hands the output on with
# LF line ends. The usage line names the program as invoked, under Wine the
# .exe's Windows path; the wrapper puts its own name there.
mkdir "$scratch/bin"
for program in sectorcut dirpull d88info d88merge; do
  exe=$root/build-windows/$program/$program.exe
  cat >"$scratch/bin/$program" <<WRAPPER
#!/usr/bin/env bash
out=\$(mktemp) err=\$(mktemp)
trap 'rm -f "\$out" "\$err"' EXIT
status=0
"$wine" "$exe" "\$@" >"\$out" 2>"\$err" || status=\$?
for stream in "\$out" "\$err"; do
  if ! perl -0777 -ne 'exit 1 if /(?<!\r)\n/' "\$stream"; then
    echo "windows_check: a line printed by $program.exe does not end in CR LF" >&2
    exit 99
  fi
done
perl -0777 -pe 's/\r\n/\n/g' "\$out"
EXE='Z:${exe//\//\\}' SELF="\$0" perl -0777 -pe 's/\r\n/\n/g; s/^Usage: \Q\$ENV{EXE}\E /Usage: \$ENV{SELF} /' "\$err" >&2
exit \$status
WRAPPER
  chmod +x "$scratch/bin/$program"
done
# wine_tests BINARY FILTER: the tests of BINARY that FILTER names, on the
# .exe files. Under load, Wine has now and then ended a run of d88info.exe
# with its standard output empty, which neither the native build nor a
# second run shows: a test that fails runs once more, alone, and fails the
# check only when it fails again; one that passes then is named, as a note.
wine_tests() {
  local binary=$1 filter=$2 log failed
  log=$(mktemp)
  if "$binary" --gtest_brief=1 --gtest_filter="$filter" 2>&1 | tee "$log"; then
    rm -f "$log"
    return 0
  fi
  failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$log" | sort -u | paste -s -d :)
  rm -f "$log"
  [ -n "$failed" ] || return 1
  echo "windows_check: failed under Wine, run once more: $failed"
  "$binary" --gtest_brief=1 --gtest_filter="$failed" || return 1
  echo "windows_check: note: passed when run again under Wine: $failed"
}
e2e_status=0
export D88_PROGRAM_DIR=$scratch/bin
# The tests of the names that each system takes expect Windows' names of them.
export D88_PROGRAM_HOST=windows
# The terminal tests need the program on a pseudo-terminal, which the
# wrappers are not (the console is tried above).
# D88info.CommandLine expects Linux's reason for a folder given as the
# container, BeyondReach a 64-bit file position, which the Windows build's C
# library does not take, and the volume run's tests of a FIFO and of entries
# named "." and ".." expect Linux's FIFOs and Linux's reasons; the other rows
# are cases of the list above.
# A link that leads nowhere is a Linux link, which Wine's file system does
# not show as an entry; the terminal's tests are the native programs' own.
# File names with control bytes are a POSIX host's: Windows takes none.
# Diff.HostTroubleIsExitCodeTwo expects Linux's reason for a folder, a 64-bit
# file position and /dev/full; Diff.NamesAtATerminalReadAsUtf8 a terminal.
# Collection.ListOfNamesTakesAnyByte names files with line breaks and tabs,
# which Windows takes in no name; Report.AReportNotWrittenWholeLeavesNothing
# runs under a file size limit.
wine_tests "$native/tests/e2e_tests" -Dirpull.ALinkThatLeadsNowhereTakesItsName:Terminal.* || e2e_status=$?
# The merge's test of a folder it cannot write runs as another user, and
# that of a write that fails midway under a file size limit, which Wine
# cannot stand in for; its names with control bytes are a POSIX host's, its
# test of a full standard output needs /dev/full, and its interrupted run
# sends POSIX signals to the program (a wrapper here).
wine_tests "$native/tests/e2e_merge_tests" \
  -MergeSafety.AFolderThatCannotBeWrittenKeepsNothing:MergeSafety.AWriteThatFailsMidwayLeavesTheOldOutputAndNothingElse:\
MergeSafety.AnInterruptedRunLeavesTheOldOutputAndNothingElse:MergeNames.*:\
MergeCommandLine.HelpAndVersionThatCannotBeWrittenAreSaid ||
  e2e_status=$?
wine_tests "$native/tests/e2e_d88info_tests" -D88info.CommandLine:BeyondReach.*:\
VolumeRun.AContainerOnAFifoCannotBeOpened:VolumeRun.EntriesNamedLikeFolders:\
WorldShapes.UnreadLineShowsTheNameOnOneLine:Diff.HostTroubleIsExitCodeTwo:Diff.NamesAtATerminalReadAsUtf8:\
Collection.ListOfNamesTakesAnyByte:Report.AReportNotWrittenWholeLeavesNothing ||
  e2e_status=$?
# The damage table, the fault table and the first of the property test's four
# chunks (its names are ones every host takes as they are), through the same
# wrappers. Left out are the fault rows that Wine cannot stand in for: those
# run as another user (Wine refuses a prefix that user does not own) or under
# a file size limit, and those that expect Linux's reason for a failed open or
# write (the reason comes from each system's C library). The rows of the
# container reached through a symbolic or a hard link stay in: the .exe must
# refuse to write over it as the native program does.
linux_only='*without_write_permission*:*file_size_limit*:*not_listed*:*below_a_plain_file*:*onto_a_folder*'
linux_only+=':*named___and___*:*past_the_longest_name*:*a_plain_file_where_a_disk_folder_should_go*'
wine_tests "$native/tests/robust_tests" "NamedDamage/*:FaultTable/*:Seeded/RandomRuns.*/0:-$linux_only" ||
  e2e_status=$?

[ "$failed" -eq 0 ] && [ "$e2e_status" -eq 0 ]
