#!/bin/sh
# Builds KESTRIVE and runs the whole test suite twice: a normal build, and a
# build under AddressSanitizer and UndefinedBehaviorSanitizer; then fuzzes
# whole assembly runs for KESTRIVE_FUZZ_SECONDS seconds (default 120, 0
# skips all fuzzing), the disassembler for KESTRIVE_FUZZ_DIS_SECONDS and
# the simulator for KESTRIVE_FUZZ_SIM_SECONDS and kestrive-tape's reader for
# KESTRIVE_FUZZ_TAPE_SECONDS (default 60 each). Any failure, warning-as-error or sanitizer report fails the
# script.
#
# Both builds switch the tests on explicitly: a build directory configured
# earlier with KESTRIVE_TESTS=OFF would otherwise keep that cached setting
# and leave stale test binaries for ctest to run.
set -eu
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${KESTRIVE_FUZZ_SECONDS:-120}

cmake -S . -B build -DKESTRIVE_TESTS=ON -DKESTRIVE_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

cmake -S . -B build-sanitize -DKESTRIVE_TESTS=ON -DKESTRIVE_WERROR=ON -DKESTRIVE_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs"

# Fuzzing (clang's libFuzzer): whole assembly runs, then the disassembler's
# round trip, then the simulator on random images and command lines, then
# kestrive-tape's reader on WAV and .tap files. libFuzzer prints a progress line every few thousand runs, so
# each target's output goes to a log file; the console gets a summary, or the
# end of the log when the fuzzer fails.
fuzz() {
  target=$1
  seconds=$2
  if [ "$seconds" = 0 ]; then
    echo "check.sh: fuzzing $target skipped (0 seconds)"
    return 0
  fi
  mkdir -p fuzz/corpus-work
  log=fuzz/corpus-work/check-$target.log
  echo "check.sh: fuzzing $target for $seconds s, log in $log"
  if KESTRIVE_FUZZ_TARGET=$target fuzz/run-fuzzer "$seconds" >"$log" 2>&1; then
    # "Done N runs in S second(s)" and the final "#N ... corp: C/B" line.
    runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 runs in \2 s/p' "$log" | tail -n 1)
    corpus=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' "$log" | tail -n 1)
    rss=$(sed -n 's/^stat::peak_rss_mb: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
    echo "check.sh: fuzzing $target passed: ${runs:-no run count in the log}, corpus ${corpus:-?} inputs, peak RSS ${rss:-?} MB"
  else
    status=$?
    echo "check.sh: fuzzing $target FAILED (status $status); the end of $log:" >&2
    tail -n 60 "$log" >&2
    exit "$status"
  fi
}

if [ "$fuzz_seconds" = 0 ]; then
  echo "check.sh: fuzzing skipped (KESTRIVE_FUZZ_SECONDS=0)"
elif [ ! -x fuzz/run-fuzzer ]; then
  echo "check.sh: fuzz/run-fuzzer not found, fuzzing skipped"
elif ! command -v clang++ >/dev/null 2>&1; then
  echo "check.sh: clang++ not found, fuzzing skipped (.ci/run installs it)"
else
  fuzz fuzz_assembler "$fuzz_seconds"
  fuzz fuzz_disassembler "${KESTRIVE_FUZZ_DIS_SECONDS:-60}"
  fuzz fuzz_sim "${KESTRIVE_FUZZ_SIM_SECONDS:-60}"
  fuzz fuzz_tape "${KESTRIVE_FUZZ_TAPE_SECONDS:-60}"
fi
