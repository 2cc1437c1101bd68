# shellcheck shell=bash
# Sourced by the scripts that run the Windows build under Wine:
#
#   . scripts/wine.sh
#   find_wine SCRIPT          sets wine and wineserver, or fails naming the package
#   wine_scratch SCRIPT       sets scratch to a fresh folder; at exit Wine's server
#                             is ended and the folder removed (kept with KEEP_SCRATCH=1)
#   start_wine PREFIX         a fresh Wine prefix in the folder PREFIX (which must
#                             not exist yet), its server kept up between runs;
#                             Wine's own output goes to PREFIX.log, whose end is
#                             shown when the prefix cannot be made
#   stop_wine                 ends that server
#
# The programs' runs print nothing of Wine's (WINEDEBUG=-all); Wine installs no
# .NET or Gecko.

find_wine() {
  # Debian's wine64 keeps its loader off PATH.
  wine=$(dpkg -L wine64 2>/dev/null | grep -m1 '/wine64$' || true)
  if [ -z "$wine" ] || [ ! -x "$wine" ]; then
    echo "$1: the wine64 loader not found (apt-get install wine64)" >&2
    return 1
  fi
  wineserver=$(dirname "$wine")/wineserver
}

# wine_failed WHAT: says that WHAT failed, with the end of Wine's log.
wine_failed() {
  echo "${script:-wine}: $1; the end of Wine's log ($wine_log):" >&2
  tail -n 40 "$wine_log" | sed 's/^/  /' >&2
}

start_wine() {
  export WINEPREFIX=$1 WINEDLLOVERRIDES="mscoree,mshtml="
  wine_started=$1
  wine_log=$1.log
  mkdir "$WINEPREFIX"
  : >"$wine_log"
  # Wine's errors, not its notes of what it lacks, while it makes the prefix.
  export WINEDEBUG=err+all,fixme-all
  if ! "$wineserver" -p >>"$wine_log" 2>&1; then # stays up between runs, so each run starts quickly
    wine_failed "Wine's server did not start"
    return 1
  fi
  local try status
  for try in 1 2; do
    status=0
    "$wine" wineboot --init >>"$wine_log" 2>&1 || status=$?
    [ "$status" -ne 0 ] || break
    wine_failed "wineboot --init in $WINEPREFIX failed with exit code $status (try $try of 2)"
    [ "$try" -eq 2 ] && return 1
    "$wineserver" -k >>"$wine_log" 2>&1 || true
    "$wineserver" -w >>"$wine_log" 2>&1 || true
    "$wineserver" -p >>"$wine_log" 2>&1 || true
  done
  export WINEDEBUG=-all
}

stop_wine() {
  [ -z "${wine_started:-}" ] || WINEPREFIX=$wine_started "$wineserver" -k >/dev/null 2>&1 || true
}

wine_scratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'stop_wine; [ -n "${KEEP_SCRATCH:-}" ] || rm -rf "$scratch"' EXIT
}
