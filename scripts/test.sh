#!/usr/bin/env bash
# Builds everything and runs every test: first the release build (engine, allocation
# and VST3 host tests, on a virtual display when there is none), then the engine and window
# tests again, all but the real-time dropout test, under AddressSanitizer and
# UndefinedBehaviorSanitizer, the thread tests under
# ThreadSanitizer, and a short run of every fuzz target. Stops at the first failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$KOVRA_ROOT/scripts/install-deps.sh"

release="$KOVRA_ROOT/build/release"
kovra_build "$release" -DCMAKE_BUILD_TYPE=Release
"$KOVRA_ROOT/scripts/with-display.sh" \
    ctest --test-dir "$release" --output-on-failure --parallel "$KOVRA_JOBS"

# -O1 and line tables only: the sanitizers' advice, and the fastest build that still
# gives readable stack traces.
sanitized="$KOVRA_ROOT/build/asan"
kovra_build "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRA_SANITIZE=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -- kovra_engine_tests kovra_window_tests
UBSAN_OPTIONS=print_stacktrace=1 "$KOVRA_ROOT/scripts/with-display.sh" \
    ctest --test-dir "$sanitized" --output-on-failure --parallel "$KOVRA_JOBS"

# ThreadSanitizer: the lock-free paths between the audio thread and the windows, that is the
# engine's concurrent capture tests and the main window's scope history, and a state restored
# on a host's thread while the message thread edits, built into one small executable of their
# own. Address randomisation is switched off for the run: on kernels with wide mmap
# randomisation the sanitizer's fixed memory layout fails.
threads="$KOVRA_ROOT/build/tsan"
kovra_build "$threads" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRA_THREAD_SANITIZE=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -- kovra_thread_tests
mkdir -p "$threads/tests/home"
HOME="$threads/tests/home" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    "$KOVRA_ROOT/scripts/with-display.sh" setarch "$(uname -m)" -R "$threads/tests/kovra_thread_tests"

# Each fuzz target for a short while from its seed corpus: the corpus replays every case
# found so far, and the rest of the time looks for new ones.
"$KOVRA_ROOT/scripts/fuzz.sh" 20
