#!/bin/sh
# Installs the dependencies, builds accbridge, and runs it once.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCBRIDGE_TESTS=OFF
cmake --build build
./build/accbridge -api_eracun
