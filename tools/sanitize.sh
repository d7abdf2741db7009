#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of its own (build-sanitize, or the
# first argument) and runs every test that opens no window; a finding stops
# the program it is in, so the test fails and ctest names it. Extra
# arguments after the folder go to ctest (for example: -R Progress).
# Exits non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build-sanitize}
shift || true
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESSICK_ASAN=ON -DVESSICK_BENCHMARKS=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$folder" --parallel "$(nproc)" --target \
  test_core test_engine test_console test_tutorial test_review test_tools VessickEngine \
  make_eco_table make_polyglot_keys make_opening_book
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:print_summary=1
export UBSAN_OPTIONS=print_stacktrace=1
cd "$folder"
ctest --output-on-failure --parallel "$(nproc)" -L '^(test_core|test_engine|test_console|test_tutorial|test_review|test_tools|tools)$' "$@"
