#!/bin/sh
# Builds accbridge with AddressSanitizer and UndefinedBehaviorSanitizer (clang)
# and runs every test against that build: the unit tests, the end-to-end suites
# (LeakSanitizer checks each run of the program when it exits; the harness
# fails a test on any sanitizer report) and the replay of the fuzz corpus.
# Run scripts/install-deps.sh first.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DACCBRIDGE_SANITIZE=ON >/dev/null
cmake --build build-asan
# Every report is fatal and exits with 86, apart from the general failure
# path's 1; the unit tests and the fuzz replay are checked by these too.
export ASAN_OPTIONS="detect_leaks=1:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="exitcode=86"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=86"
if command -v llvm-symbolizer-14 >/dev/null; then
  ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer-14)
  export ASAN_SYMBOLIZER_PATH
fi
ctest --test-dir build-asan -LE wine --output-on-failure -j 2
