#!/bin/sh
# CSV conversion benchmark: a QueryInbox answer of 100,000 items (about 40 MB
# of JSON) converted by the program's own output code (parse, shape check,
# CSV) and by a plain python3 json+csv script, with CPU time, peak memory and
# the ratio between the two. Not part of the test suite.
#
# Usage: bench/run-csv-bench.sh [BUILD_DIR]   (default: build, a Release build)
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target accbridge_csv_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_inbox_answer.py" "$work/answer.json" 100000

echo "accbridge (C++):"
"$build/bench/accbridge_csv_bench" "$work/answer.json" "$work/accbridge.csv" | tee "$work/cpp.txt"
echo "python3 json + csv:"
python3 "$root/bench/inbox_to_csv.py" "$work/answer.json" "$work/python.csv" | tee "$work/py.txt"

if cmp -s "$work/accbridge.csv" "$work/python.csv"; then
  echo "the two CSV files are identical"
else
  echo "the two CSV files differ" >&2
  exit 1
fi
cpp="$(awk '/^cpu/ {print $2}' "$work/cpp.txt")"
py="$(awk '/^cpu/ {print $2}' "$work/py.txt")"
awk -v c="$cpp" -v p="$py" 'BEGIN { printf "python3 / accbridge CPU time: %.1f\n", p / c }'
