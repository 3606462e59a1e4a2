#!/bin/sh
# Installs the dependencies, builds accbridge, and converts the bundled example
# invoice (examples/racun-primjer.xml) into header.csv and body.csv, the way
# the accounting application runs it.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCBRIDGE_TESTS=OFF
cmake --build build

out="out/example"
mkdir -p "$out"
./build/accbridge -api_parser -method ParseEracun -o "$out/result.txt" \
  -i examples/racun-primjer.xml -dir "$out"

echo
echo "Result file $out/result.txt:"
cat "$out/result.txt"
echo
echo
for file in header.csv body.csv; do
  echo "$(pwd)/$out/$file:"
  cat "$out/$file"
  echo
done
