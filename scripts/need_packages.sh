# shellcheck shell=bash
# Sourced by the scripts that need Debian packages:
#
#   . scripts/need_packages.sh
#   need_packages SCRIPT PACKAGE...
#   need_packages SCRIPT "${build_packages[@]}" ...
#
# Installs the packages that are missing, saying which, when run as root on a
# machine with apt-get; otherwise names them, with the command that installs
# them, and fails. On a machine without dpkg it cannot tell and lets the script
# go on: the first missing tool then says so itself.

# What building the programs needs (not their tests): the compiler, CMake,
# make, the library that gives them SHA-256 and the one that packs d88info's
# page, both linked statically.
# shellcheck disable=SC2034 # used by the scripts that source this file
build_packages=(cmake make g++ libssl-dev zlib1g-dev)
# What the Windows cross-build needs besides: the compiler and zlib for it.
# shellcheck disable=SC2034 # used by the scripts that source this file
windows_packages=(g++-mingw-w64-x86-64 libz-mingw-w64-dev)

need_packages() {
  local script=$1
  shift
  if ! command -v dpkg-query >/dev/null; then
    echo "$script: no dpkg here, so the Debian packages it needs ($*) are not checked" >&2
    return 0
  fi
  local missing=() package
  for package in "$@"; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
      missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
    echo "$script: these Debian packages are missing: ${missing[*]}" >&2
    echo "$script: install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "$script: installing the missing Debian packages: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "$script: installed ${missing[*]}"
}
