#!/usr/bin/env bash
# Builds the decoding core, the command-line tool and the core tests with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs the core tests.
# ZENTRAVE_QUICK=1 makes the long stream suites take a representative subset.
# Leak checking is off: caches such as the scan tables live until exit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTRAVE_SANITIZE=ON \
  -DZENTRAVE_GUI=OFF -DZENTRAVE_BENCH=OFF
cmake --build build-sanitize
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ZENTRAVE_QUICK=1 ctest --test-dir build-sanitize --output-on-failure -j2 "$@"
