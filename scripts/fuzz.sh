#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ with clang and runs each for the given number of
# seconds (60 by default), starting from its seed corpus under fuzz/corpus. Fails on a crash,
# a leak, an input that runs longer than 2 s or an allocation over 512 MB, and prints the
# path of the input that did it. What the fuzzer finds on the way stays in build/fuzz.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${1:-60}"

"$KOVRA_ROOT/scripts/install-deps.sh"

fuzz="$KOVRA_ROOT/build/fuzz"
targets=(SessionDocumentFuzz HostStateFuzz SampleFileFuzz)
declare -A seeds=([SessionDocumentFuzz]=session [HostStateFuzz]=state [SampleFileFuzz]=wav)

kovra_build "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRA_FUZZ=ON \
    -DKOVRA_BUILD_TESTS=OFF -DKOVRA_BUILD_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -- "${targets[@]}"

mkdir -p "$fuzz/home"

for target in "${targets[@]}"; do
    corpus="$fuzz/corpus/$target"
    artifacts="$fuzz/artifacts/$target"
    log="$fuzz/$target.log"
    mkdir -p "$corpus" "$artifacts"

    echo "Fuzzing $target for $seconds s"
    if ! HOME="$fuzz/home" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 -malloc_limit_mb=512 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "$KOVRA_ROOT/fuzz/corpus/${seeds[$target]}" > "$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target failed; the input that did it: $(grep -o 'written to .*' "$log" | sed 's/^written to //' | tail -n 1)" >&2
        exit 1
    fi
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" || true
    grep -E '^#[0-9]+ +DONE' "$log" || tail -n 3 "$log"
done
