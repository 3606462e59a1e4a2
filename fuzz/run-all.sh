#!/bin/sh
# Runs every fuzz target for the given number of seconds, two at a time, and
# prints the executions per target.
#
# Usage: fuzz/run-all.sh <seconds> [target...]
#
# Builds build-fuzz (clang++-14 with libFuzzer, ASan and UBSan) when needed.
# Each target starts from its committed seeds (fuzz/corpus/<target>) and keeps
# what it learns in build-fuzz/corpus/<target>, so later runs go on from there.
# Findings land in build-fuzz/artifacts/<target>/; a target that finds one
# stops early, and the script then exits with status 1.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
if [ $# -lt 1 ]; then
  echo "usage: $0 <seconds> [target...]" >&2
  exit 2
fi
seconds=$1
shift

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DACCBRIDGE_FUZZ=ON -DACCBRIDGE_TESTS=OFF >/dev/null
if [ $# -eq 0 ]; then
  set -- $(ls fuzz/fuzz_*.cpp | sed 's|fuzz/fuzz_||; s|\.cpp$||')
fi
targets="$*"
ninja -C build-fuzz -j2 $(for t in $targets; do printf 'fuzz_%s ' "$t"; done) >/dev/null

dict_for() {
  if [ -f "fuzz/$1.dict" ]; then echo "fuzz/$1.dict"; else echo "fuzz/json.dict"; fi
}

# Invoices run to several kilobytes; every other input is short.
max_len_for() {
  if [ "$1" = invoice ]; then echo 16384; else echo 4096; fi
}

run_one() {
  target=$1
  work="$root/build-fuzz/corpus/$target"
  artifacts="$root/build-fuzz/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  "$root/build-fuzz/fuzz/fuzz_$target" "$work" "$root/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len_for "$target")" \
    -dict="$root/$(dict_for "$target")" -artifact_prefix="$artifacts/" \
    -print_final_stats=1 >"$root/build-fuzz/fuzz-$target.log" 2>&1
}

status=0
set -- $targets
while [ $# -gt 0 ]; do
  first=$1
  shift
  second=""
  if [ $# -gt 0 ]; then second=$1; shift; fi
  run_one "$first" & first_pid=$!
  if [ -n "$second" ]; then run_one "$second" & second_pid=$!; fi
  wait "$first_pid" || status=1
  if [ -n "$second" ]; then wait "$second_pid" || status=1; fi
done

printf '%-16s %14s %10s %8s\n' target executions exec/s corpus
for target in $targets; do
  log="build-fuzz/fuzz-$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  size=$(ls "build-fuzz/corpus/$target" | wc -l)
  printf '%-16s %14s %10s %8s\n' "$target" "${runs:-?}" "${rate:-?}" "$size"
  if grep -q -e '^==[0-9]*==ERROR' -e 'FUZZ FAULT' -e 'runtime error' -e 'Test unit written' "$log"; then
    echo "  finding in $target: see $log and build-fuzz/artifacts/$target/"
    status=1
  fi
done
exit $status
