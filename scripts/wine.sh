# shellcheck shell=bash
# Sourced by the scripts that run the Windows build under Wine:
#
#   . scripts/wine.sh
#   find_wine SCRIPT          sets wine and wineserver, or fails naming the package
#   wine_scratch SCRIPT       sets scratch to a fresh folder; at exit Wine's server
#                             is ended and the folder removed (kept with KEEP_SCRATCH=1)
#   start_wine PREFIX         a fresh Wine prefix in the folder PREFIX (which must
#                             not exist yet), its server kept up between runs
#   stop_wine                 ends that server
#
# Wine prints nothing of its own (WINEDEBUG=-all) and installs no .NET or Gecko.

find_wine() {
  # Debian's wine64 keeps its loader off PATH.
  wine=$(dpkg -L wine64 2>/dev/null | grep -m1 '/wine64$' || true)
  if [ -z "$wine" ] || [ ! -x "$wine" ]; then
    echo "$1: the wine64 loader not found (apt-get install wine64)" >&2
    return 1
  fi
  wineserver=$(dirname "$wine")/wineserver
}

start_wine() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine_started=$1
  mkdir "$WINEPREFIX"
  "$wineserver" -p # stays up between runs, so each run starts quickly
  "$wine" wineboot --init >/dev/null 2>&1
}

stop_wine() {
  [ -z "${wine_started:-}" ] || WINEPREFIX=$wine_started "$wineserver" -k >/dev/null 2>&1 || true
}

wine_scratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'stop_wine; [ -n "${KEEP_SCRATCH:-}" ] || rm -rf "$scratch"' EXIT
}
