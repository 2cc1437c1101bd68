# shellcheck shell=bash
# Sourced by the scripts, for what they share:
#
#   . scripts/lib.sh
#   fail MESSAGE...        says "SCRIPT: MESSAGE" on standard error and exits 1
#                          (SCRIPT: the sourcing script's name)
#   crlf                   a filter: every line ends in CR LF, as the Windows
#                          C library's text streams write it
#   run_tests BUILD        runs every test of the build folder BUILD; fails
#                          when one failed; names the skipped ones with their
#                          reasons, and fails on them too when CI is set (CI
#                          has the sample and real-world containers that they
#                          need beside the checkout); the skipped tests and
#                          reasons stay in BUILD/skipped.txt for a summary
#   run_in DIR PROGRAM ARG...   runs PROGRAM in the folder DIR, writing its
#                          standard output, standard error and exit code to
#                          DIR.out, DIR.err and DIR.rc
#   same_runs A B [crlf]   prints what differs between the runs in the folders
#                          A and B (exit code, output, files; with crlf, B's
#                          output is A's with CR LF line ends); empty when none
#   phase NAME             says "== NAME" and starts timing it; the one before
#                          ends there
#   phase_times            ends the last phase and prints how long each took
#   foreign_dlls EXE       prints the DLLs that the Windows program EXE needs
#                          beyond Windows' own (the kernel, the C library and
#                          the cryptography API): none for a program linked
#                          whole, zlib among it
#
# The sizes of the fixed layout, as the scripts use them:
#   track_bytes (5632), volume_bytes (84 tracks), disk_bytes (with the records' headers)

script=$(basename "$0" .sh)
# A command that fails and so ends the script (set -e) is named, with its line
# and exit code, so that no step stops without saying why.
set -o errtrace
say_failed() { [ "$BASH_SUBSHELL" -gt 0 ] || echo "$script: line $2: \"$3\" failed with exit code $1" >&2; }
trap 'say_failed $? "$LINENO" "$BASH_COMMAND"' ERR
# shellcheck disable=SC2034 # used by the scripts that source this file
readonly track_bytes=5632 volume_bytes=473088 disk_bytes=481840

fail() {
  echo "$script: $*" >&2
  exit 1
}

phase_name='' phase_start=$SECONDS phase_lines=()
phase() {
  [ -z "$phase_name" ] || phase_lines+=("$(printf '%5d s  %s' $((SECONDS - phase_start)) "$phase_name")")
  phase_name=$1 phase_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
}
phase_times() {
  phase ''
  printf '%s\n' "${phase_lines[@]}" "$(printf '%5d s  in all' "$SECONDS")"
}

crlf() { perl -pe 's/\r?\n/\r\n/'; }

foreign_dlls() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p' |
    grep -v -x -e KERNEL32.dll -e msvcrt.dll -e bcrypt.dll || true
}

run_tests() {
  local build=$1 log
  log=$(mktemp)
  local status=0
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" | tee "$log" || status=$?
  if grep -q '(Skipped)' "$log"; then
    if [ -n "${CI:-}" ]; then
      echo "$script: tests were skipped in $build; with CI set a skipped test counts as a failure:" >&2
      status=1
    else
      echo "$script: tests skipped in $build (with CI set they would fail the check):" >&2
    fi
    {
      grep -E '^\s*[0-9]+ - .*\(Skipped\)' "$log" || true
      # The reason each skipped test gave (GoogleTest prints it after "Skipped").
      grep -A1 ': Skipped$' "$build/Testing/Temporary/LastTest.log" | grep -v -e '^--$' -e ': Skipped$' | sort -u
    } | tee "$build/skipped.txt" >&2
  else
    rm -f "$build/skipped.txt"
  fi
  rm -f "$log"
  [ "$status" = 0 ] || fail "the tests in $build did not all pass"
}

run_in() {
  local dir=$1 rc=0
  shift
  (cd "$dir" && "$@" >"$dir.out" 2>"$dir.err") || rc=$?
  echo "$rc" >"$dir.rc"
}

same_runs() {
  local a=$1 b=$2 line_ends=${3:-}
  cmp -s "$a.rc" "$b.rc" || echo "exit code $(cat "$b.rc"), not $(cat "$a.rc")"
  if [ "$line_ends" = crlf ]; then
    crlf <"$a.out" | cmp -s - "$b.out" || echo "standard output differs"
  else
    cmp -s "$a.out" "$b.out" || echo "standard output differs"
  fi
  diff -r "$a" "$b" >/dev/null 2>&1 || echo "files differ"
}
