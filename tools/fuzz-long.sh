#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build for a long while, one after the
# other, and prints for each the runs, runs per second and crashes.
#
#   tools/fuzz-long.sh [seconds per target] [target...]
#
# Default: 600 seconds (10 minutes) for every fuzz_* target the build makes.
# New inputs go to build/fuzz/long-run/<target>/corpus, kept between runs;
# the seeds in fuzz/corpus/<target> are only read. A crash, or a report of a
# sanitizer, saves the input and the log in build/fuzz/long-run/<target>/ and
# the target goes on for the rest of its time (at most 10 crashes).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: $0 [seconds per target] [target...]" >&2
    exit 2
fi

tools/install-deps.sh
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKORAVEL_BUILD_FUZZ=ON \
    -DKORAVEL_BUILD_TESTS=OFF -DKORAVEL_BUILD_APP=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    while IFS= read -r path; do
        targets+=("$(basename "$path")")
    done < <(find build/fuzz/fuzz -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets in build/fuzz/fuzz" >&2
    exit 1
fi

# An undefined-behaviour report ends the run like a crash would.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
max_crashes=10
summary=()
any_crash=0

for target in "${targets[@]}"; do
    exe=build/fuzz/fuzz/$target
    if [ ! -x "$exe" ]; then
        echo "no such fuzz target: $target" >&2
        exit 1
    fi
    out=build/fuzz/long-run/$target
    mkdir -p "$out/corpus"
    corpora=("$out/corpus")
    if [ -d "fuzz/corpus/$target" ]; then
        corpora+=("fuzz/corpus/$target")
    fi

    echo "== $target: $seconds s =="
    runs=0
    crashes=0
    start=$SECONDS
    deadline=$((start + seconds))
    while [ $((deadline - SECONDS)) -gt 0 ] && [ $crashes -lt $max_crashes ]; do
        log=$out/last-run.log
        status=0
        "$exe" -max_total_time=$((deadline - SECONDS)) -print_final_stats=1 -rss_limit_mb=2048 \
            -artifact_prefix="$out/" "${corpora[@]}" >"$log" 2>&1 || status=$?
        executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        runs=$((runs + ${executed:-0}))
        if [ $status -eq 0 ]; then
            break
        fi
        crashes=$((crashes + 1))
        cp "$log" "$out/crash-$crashes.log"
        grep -m 1 -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" || true
    done
    elapsed=$((SECONDS - start))
    rate=$((runs / (elapsed > 0 ? elapsed : 1)))
    if [ $crashes -gt 0 ]; then
        any_crash=1
    fi
    summary+=("$(printf '%-28s %14d %10d %8d' "$target" "$runs" "$rate" "$crashes")")
done

echo
printf '%-28s %14s %10s %8s\n' target runs runs/s crashes
printf '%s\n' "${summary[@]}"
if [ $any_crash -ne 0 ]; then
    echo "Crash inputs and logs: build/fuzz/long-run/<target>/"
fi
exit $any_crash
