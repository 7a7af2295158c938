#!/usr/bin/env bash
# Builds the default and the address+undefined sanitizer configurations and runs every test in
# both: the unit tests and the session scripts under tests/sessions/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
tools/setup.sh build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure -j "$jobs"
tools/setup.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DSTORYBOOK_SANITIZE=ON -DSTORYBOOK_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The window under Xvfb, with input sent to it.
tests/helpers/window-xvfb.sh build
