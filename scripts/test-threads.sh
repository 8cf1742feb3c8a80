#!/usr/bin/env bash
# Builds the threaded parts (background NAL index, banded picture conversion,
# parallel decoding: wavefront rows, loop filter bands, pictures overlapping,
# the thread pool) and their tests with ThreadSanitizer in build-tsan/ and runs
# them; the decoding tests take two and three threads on multi-slice,
# wavefront, tile, B-picture and damaged streams.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTRAVE_TSAN=ON \
  -DZENTRAVE_GUI=OFF -DZENTRAVE_BENCH=OFF
cmake --build build-tsan --target test_core_navigation test_core_collect test_core_threads
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export ZENTRAVE_QUICK=1
build-tsan/tests/test_core_navigation
build-tsan/tests/test_core_collect
build-tsan/tests/test_core_threads

# Window: the navigation worker, decode-ahead and the picture cache, with the
# toolkit, in build-tsan-gui/. Qt itself is not instrumented; the
# suppressions name only Qt's own internals.
cmake -S . -B build-tsan-gui -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTRAVE_TSAN=ON \
  -DZENTRAVE_BENCH=OFF
cmake --build build-tsan-gui --target test_gui_worker
TSAN_OPTIONS="$TSAN_OPTIONS:suppressions=$PWD/scripts/tsan-qt.supp" QT_QPA_PLATFORM=offscreen \
  build-tsan-gui/tests/test_gui_worker
