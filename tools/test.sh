#!/usr/bin/env bash
# Builds and runs every configuration of the test suite:
#  - Release: the unit tests, the session scripts under tests/sessions/, and `storybook check`
#    over the app's build; the benchmarks are built here (not run), so they keep compiling;
#  - address + undefined-behaviour sanitizers (clang, with libFuzzer's coverage hooks): the same
#    suite, then every fuzz target for a short bounded run over its corpus in tests/fuzz/, two at
#    a time;
#  - thread sanitizer, with the FFTW spectrum backend (so both backends are tested): the same
#    suite, built only for the targets it runs;
#  - the window under Xvfb.
# Every tree is a unity build (STORYBOOK_UNITY; docs/engine.md, "Building"), which takes less
# than half the time of a file-by-file build. The whole run fits a 2-core machine in well under
# 45 minutes.
# FUZZ_SECONDS sets the run of each fuzz target (default 20; 0 skips the runs: the corpus is still
# replayed by the unit tests in every configuration). TSAN_TESTS narrows the thread-sanitizer run
# to the tests a ctest regex picks (default: all of them).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}
tsan_tests=${TSAN_TESTS:-.}
started=$SECONDS
stage() { echo "== $1 ($((SECONDS - started)) s)"; }

stage "release"
tools/setup.sh build -DCMAKE_BUILD_TYPE=Release -DSTORYBOOK_UNITY=ON
ctest --test-dir build --output-on-failure -j "$jobs"
build/storybook check

stage "address and undefined-behaviour sanitizers"
# Line tables are enough for the sanitizers' reports and build much faster than full debug info.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_CXX_COMPILER=clang++ \
  -DSTORYBOOK_SANITIZE=ON -DSTORYBOOK_FUZZ=ON -DSTORYBOOK_BENCH=OFF -DSTORYBOOK_UNITY=ON >/dev/null
cmake --build build-asan --target unit_tests storybook fuzz_all
# clang 14's leak checker mistakes some dynamic TLS blocks (those of dlopen'ed drivers) for an old
# glibc's layout and crashes its tracer at exit ("Tracer caught signal 11"), depending only on where
# malloc put the block; not intercepting __tls_get_addr avoids that guess.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"

if [ "$fuzz_seconds" -gt 0 ]; then
  stage "fuzzing, ${fuzz_seconds} s a target, two at a time"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p build-asan/crashes
  fuzz_one() { # target: runs it, prints its summary line, or its log and the input to keep
    local target=$1 program=build-asan/tests/fuzz/fuzz_${1//-/_}
    mkdir -p "$work/$target"
    # New inputs go to a scratch folder; a crash or hang leaves its input in build-asan/crashes.
    if "$program" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="build-asan/crashes/$target-" "$work/$target" "tests/fuzz/$target" 2>"$work/$target.log"; then
      grep -h "DONE" "$work/$target.log" | sed "s/^/$target: /"
    else
      tail -40 "$work/$target.log"
      echo "fuzz target $target failed: fix it, keep its input in tests/fuzz/$target"
      return 1
    fi
  }
  export -f fuzz_one
  export work fuzz_seconds
  targets=()
  for corpus in tests/fuzz/*/; do
    target=$(basename "$corpus")
    [ "$target" = driver ] || targets+=("$target")
  done
  printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'fuzz_one {}'
fi

stage "thread sanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g1 -DSTORYBOOK_TSAN=ON -DSTORYBOOK_FFTW=ON \
  -DSTORYBOOK_BENCH=OFF -DSTORYBOOK_UNITY=ON >/dev/null
cmake --build build-tsan --target unit_tests storybook
# Mesa's software rasteriser draws on the calling thread here (LP_NUM_THREADS=0); what threads it
# keeps are inside a driver the sanitizer cannot see into (tools/tsan.supp).
LP_NUM_THREADS=0 TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R "$tsan_tests"

stage "the window under Xvfb"
# The window under Xvfb, with input sent to it.
tests/helpers/window-xvfb.sh build

stage "all passed"
