#!/bin/sh
# Builds the Windows (MinGW-w64) static libraries accbridge.exe links: zlib,
# expat and libcurl with the Schannel TLS backend, from Debian's own source
# packages. Installs into $1 (default build-win/deps/prefix).
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
DEPS=${1:-$ROOT/build-win/deps}
PREFIX=$DEPS/prefix
TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
JOBS=$(nproc)
if [ -f "$PREFIX/.complete" ]; then exit 0; fi
mkdir -p "$DEPS/src" "$PREFIX"

# Sources come from Debian: a release suite first, then whatever apt offers.
fetch() {
  [ -d "$DEPS/src/$1" ] && return 0
  mkdir -p "$DEPS/src/$1.tmp"
  (cd "$DEPS/src/$1.tmp" && { apt-get source -q "$1/bookworm" >/dev/null 2>&1 || apt-get source -q "$1" >/dev/null; })
  mv "$(find "$DEPS/src/$1.tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$DEPS/src/$1"
  rm -rf "$DEPS/src/$1.tmp"
}
fetch zlib
fetch expat
fetch curl

cmake_build() {  # source dir, build dir, extra args...
  src=$1; bld=$2; shift 2
  cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$bld" -j "$JOBS" >/dev/null
  cmake --install "$bld" >/dev/null
}

# zlib's CMake also wants to build a DLL from a resource file that Debian's
# source leaves out, so only the static library is built and installed here.
cmake -S "$DEPS/src/zlib" -B "$DEPS/build/zlib" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$DEPS/build/zlib" --target zlibstatic -j "$JOBS" >/dev/null
mkdir -p "$PREFIX/lib" "$PREFIX/include"
cp "$DEPS/build/zlib/libzlibstatic.a" "$PREFIX/lib/libz.a"
cp "$DEPS/src/zlib/zlib.h" "$DEPS/build/zlib/zconf.h" "$PREFIX/include/"

# Debian's security patches test "XML_DTD == 1", which the CMake template
# defines without a value (the autotools build gives it 1).
sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$DEPS/src/expat/expat/expat_config.h.cmake"
cmake_build "$DEPS/src/expat/expat" "$DEPS/build/expat" \
  -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
  -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF

cmake_build "$DEPS/src/curl" "$DEPS/build/curl" \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=ON \
  -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" \
  -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
  -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DENABLE_UNICODE=ON -DBUILD_CURL_EXE=OFF \
  -DBUILD_TESTING=OFF -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none

touch "$PREFIX/.complete"
