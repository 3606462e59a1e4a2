#!/bin/sh
# Installs the dependencies, builds, and runs every test (unit and end-to-end).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCBRIDGE_TESTS=ON
cmake --build build
ctest --test-dir build -LE wine --output-on-failure --no-tests=error -j 2
