#!/bin/sh
# Installs the MinGW-w64 cross compiler, builds the static Windows libraries
# from Debian's sources, and cross-builds build-win/accbridge.exe. Arguments
# are handed to CMake (e.g. -DACCBRIDGE_WINDOWS_TEST_BUILD=ON).
set -eu
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Debian's source packages, for the same suites as the binary ones.
if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  $SUDO tee /etc/apt/sources.list.d/accbridge-deb-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
fi
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools \
  cmake ninja-build dpkg-dev

scripts/build-windows-deps.sh "$PWD/build-win/deps"
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DACCBRIDGE_WINDOWS_PREFIX="$PWD/build-win/deps/prefix" -DACCBRIDGE_TESTS=OFF "$@"
cmake --build build-win
echo "Built build-win/accbridge.exe"
