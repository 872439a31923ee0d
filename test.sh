#!/usr/bin/env bash
# Installs what is missing, builds tovak and runs every test: the test suite, the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer and under ThreadSanitizer,
# the fuzz targets for a short time each, and a short benchmark run.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh
install_packages scripts/packages.txt scripts/packages-test.txt

echo "== build and test"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVAK_TESTS=ON -DTOVAK_BENCH=ON
ctest --test-dir build -j "$(jobs)" --output-on-failure
echo "== each test program in one process, tests in random order"
scripts/run-shuffled.sh build

echo "== build and test with sanitizers"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DTOVAK_SANITIZE=ON -DTOVAK_TESTS=ON -DTOVAK_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -j "$(jobs)" --output-on-failure
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    scripts/run-shuffled.sh build-asan

echo "== build and test with ThreadSanitizer"
configure_and_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVAK_TSAN=ON -DTOVAK_TESTS=ON -DTOVAK_BENCH=OFF
TSAN_OPTIONS=suppressions=$PWD/scripts/tsan.supp:print_suppressions=0 \
    ctest --test-dir build-tsan -j "$(jobs)" --output-on-failure
TSAN_OPTIONS=suppressions=$PWD/scripts/tsan.supp:print_suppressions=0 \
    scripts/run-shuffled.sh build-tsan

echo "== fuzz"
configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVAK_FUZZ=ON -DTOVAK_TESTS=OFF \
    -DCMAKE_CXX_COMPILER=clang++-14
scripts/run-fuzzers.sh build-fuzz/fuzz "${FUZZ_SECONDS:-15}"

echo "== benchmark"
# small sizes and few start-up runs keep this step short; a plain run measures the full sizes
TOVAK_WHOLE_RUN_MB=1,10 TOVAK_STARTUP_RUNS=10 build/bench/tovak_bench --benchmark_min_time=0.05
