#!/usr/bin/env bash
# Builds the project and runs every check: shellcheck over the scripts, all
# tests in a normal build with warnings as errors, all tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer with clang-tidy over the
# programs' own sources beside them, the
# install, manual pages and Debian package (package_check.sh), the Windows
# cross-build run under Wine (windows_check.sh), and the fuzz targets
# (fuzz.sh: corpus replay and a short run of each).
#
# The Debian packages it needs are installed first when missing (as root, with
# apt-get); otherwise it names them and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

. scripts/lib.sh
. scripts/need_packages.sh
packages=("${build_packages[@]}" clang clang-tidy libgtest-dev libgmock-dev nlohmann-json3-dev git shellcheck)
# Install, manual page and Debian package checks; the Windows cross-build and Wine.
packages+=(groff-base man-db dpkg-dev file pkg-config "${windows_packages[@]}" wine64)
packages+=(libbenchmark-dev) # the benchmark tools
# d88info's page in a real browser (tests/browser_map_test.py).
packages+=(chromium chromium-driver python3-selenium)
# The fuzz targets (scripts/fuzz.sh): clang 14 and its libFuzzer runtime.
packages+=(clang-14 libclang-rt-14-dev)
need_packages check.sh "${packages[@]}"

phase "shellcheck"
shellcheck -x scripts/*.sh .ci/run
echo "shellcheck: no findings"

phase "build and test (warnings as errors)"
# Release: the optimised code of RelWithDebInfo without its debug information,
# which slows the build; the sanitizer build below carries it.
cmake -S . -B build-check -DD88_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-check -j "$jobs"
run_tests build-check

phase "build the benchmark tools (run them with scripts/bench.sh)"
cmake -S . -B build-check -DD88_BUILD_BENCH=ON >/dev/null
cmake --build build-check -j "$jobs"

phase "build under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DD88_WERROR=ON -DD88_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-sanitize -j "$jobs"

phase "test under the sanitizers, clang-tidy beside them"
# The tests wait on their programs much of the time: clang-tidy takes the
# cores they leave, a file at a time on each, into a log shown at its end.
mapfile -t sources < <(git ls-files 'd88/*.cpp' 'volume/*.cpp' 'platform/*.cpp' 'sectorcut/*.cpp' 'dirpull/*.cpp' \
  'd88info/*.cpp' 'pairing/*.cpp' 'd88write/*.cpp' 'd88merge/*.cpp' \
  ':!platform/*_windows.cpp') # checked against the Windows headers by windows_check.sh
tidy_log=$(mktemp)
printf '%s\0' "${sources[@]}" | xargs -0 -P "$jobs" -n 1 clang-tidy -p build-check --quiet >"$tidy_log" 2>&1 &
tidy=$!
# The pages in the browser are the same bytes as in the build above; the
# sanitizers watch d88info write them in the end-to-end tests.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests build-sanitize -E '^Browser'

phase "clang-tidy"
tidy_status=0
wait "$tidy" || tidy_status=$?
cat "$tidy_log"
rm -f "$tidy_log"
# Any finding fails (WarningsAsErrors).
[ "$tidy_status" -eq 0 ] || fail "clang-tidy found faults in the sources above"
echo "clang-tidy: no findings in ${#sources[@]} files"

phase "install, manual pages and Debian package"
./scripts/package_check.sh

phase "Windows cross-build under Wine"
D88_NATIVE_BUILD=build-check ./scripts/windows_check.sh

phase "fuzz: seed corpus, kept crash inputs, and a bounded run of each target"
# Every target side by side for its 2 minutes, sharing the cores, so that
# the check stays within CI's 20 minutes.
FUZZ_AT_ONCE=6 ./scripts/fuzz.sh

# The tests skipped for want of the sample and real-world containers, again
# at the end, where a newcomer looks.
for build in build-check build-sanitize; do
  if [ -s "$build/skipped.txt" ]; then
    echo "check: skipped in $build:"
    cat "$build/skipped.txt"
  fi
done
echo "check: passed; the time of each step:"
phase_times
