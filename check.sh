#!/bin/sh
# Builds KESTRIVE and runs the whole test suite twice: a normal build, and a
# build under AddressSanitizer and UndefinedBehaviorSanitizer. Any failure,
# warning-as-error or sanitizer report fails the script.
set -eu
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DKESTRIVE_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DKESTRIVE_WERROR=ON -DKESTRIVE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# Two minutes of fuzzing whole assembly runs (clang's libFuzzer), then the
# disassembler and the simulator.
if [ -x fuzz/run-fuzzer ]; then
  if command -v clang++ >/dev/null 2>&1; then
    fuzz/run-fuzzer "${KESTRIVE_FUZZ_SECONDS:-120}"
    # One minute of the disassembler's round trip.
    KESTRIVE_FUZZ_TARGET=fuzz_disassembler fuzz/run-fuzzer "${KESTRIVE_FUZZ_DIS_SECONDS:-60}"
    # One minute of the simulator on random images and command lines.
    KESTRIVE_FUZZ_TARGET=fuzz_sim fuzz/run-fuzzer "${KESTRIVE_FUZZ_SIM_SECONDS:-60}"
  else
    echo "check.sh: clang++ not found, fuzzing skipped (.ci/run installs it)"
  fi
fi
