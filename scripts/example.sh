#!/usr/bin/env bash
# The first command of README.md: builds the three programs (not the tests)
# into build/ and runs dirpull on examples/example.d88 in out/, which then
# holds out/000 and out/001.
#
# The Debian packages the build needs are installed first when missing (as
# root, with apt-get); otherwise it names them and stops.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/need_packages.sh
need_packages example.sh "${build_packages[@]}"

cmake -S . -B build -DD88_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"
mkdir -p out
cd out
../build/dirpull/dirpull ../examples/example.d88
