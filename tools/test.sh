#!/usr/bin/env bash
# Builds and runs every configuration of the test suite:
#  - Release: the unit tests, the session scripts under tests/sessions/, and `storybook check`
#    over the app's build;
#  - address + undefined-behaviour sanitizers: the same suite;
#  - thread sanitizer, with the FFTW spectrum backend (so both backends are tested), built only
#    for the targets it runs: the tests of the worker thread, the audio and the DJ and fetch;
#  - libFuzzer (clang): every fuzz target for a short bounded run over its corpus in tests/fuzz/;
#  - the window under Xvfb.
# FUZZ_SECONDS sets the run of each target (default 15 where there are 4 cores or more, else 0,
# which skips it: the fuzz corpus is still replayed by the unit tests in every configuration).
# TSAN_TESTS picks the tests of the thread-sanitizer run (a ctest regex; default: those that run
# the worker thread, the audio and the DJ and fetch sessions; "." for the whole suite). Both keep a
# 2-core machine's run under 45 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-$([ "$jobs" -ge 4 ] && echo 15 || echo 0)}
tsan_tests=${TSAN_TESTS:-SongController|SpectralFlux|Beats|DJ|RecordBobbing|Audio|Fetch|Wav|session[.](dj|fetch)-}
started=$SECONDS
stage() { echo "== $1 ($((SECONDS - started)) s)"; }

stage "release"
tools/setup.sh build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure -j "$jobs"
build/storybook check

stage "address and undefined-behaviour sanitizers"
# Line tables are enough for the sanitizers' reports and build much faster than full debug info.
tools/setup.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DSTORYBOOK_SANITIZE=ON -DSTORYBOOK_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

stage "thread sanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g1 -DSTORYBOOK_TSAN=ON -DSTORYBOOK_FFTW=ON \
  -DSTORYBOOK_BENCH=OFF >/dev/null
cmake --build build-tsan --target unit_tests storybook
# Mesa's software rasteriser draws on the calling thread here (LP_NUM_THREADS=0); what threads it
# keeps are inside a driver the sanitizer cannot see into (tools/tsan.supp).
LP_NUM_THREADS=0 TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R "$tsan_tests"

if [ "$fuzz_seconds" -gt 0 ]; then
  stage "fuzzing, ${fuzz_seconds} s a target"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DSTORYBOOK_FUZZ=ON \
    -DSTORYBOOK_BENCH=OFF >/dev/null
  cmake --build build-fuzz --target fuzz_all
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  for corpus in tests/fuzz/*/; do
    target=$(basename "$corpus")
    program=build-fuzz/tests/fuzz/fuzz_${target//-/_}
    [ "$target" = driver ] && continue
    mkdir -p "$work/$target" build-fuzz/crashes
    # New inputs go to a scratch folder; a crash or hang leaves its input in build-fuzz/crashes.
    "$program" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/crashes/$target-" "$work/$target" "$corpus" 2>"$work/$target.log" ||
      { tail -40 "$work/$target.log"; echo "fuzz target $target failed: fix it, keep its input in $corpus"; exit 1; }
    grep -h "DONE" "$work/$target.log" | sed "s/^/$target: /"
  done
fi
stage "the window under Xvfb"
# The window under Xvfb, with input sent to it.
tests/helpers/window-xvfb.sh build

stage "all passed"
