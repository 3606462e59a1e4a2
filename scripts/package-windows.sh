#!/bin/sh
# Builds the Windows release artifact: build-win/accbridge-<version>-win64.zip
# holding accbridge.exe, the README and the licence texts of everything linked
# into the executable.
set -eu
cd "$(dirname "$0")/.."
scripts/build-windows.sh -DACCBRIDGE_WINDOWS_TEST_BUILD=OFF
VERSION=$(sed -n 's/^project(accbridge VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
NAME=accbridge-$VERSION-win64
STAGE=build-win/package/$NAME
DEPS=build-win/deps/src
rm -rf build-win/package
mkdir -p "$STAGE/licenses"
cp build-win/accbridge.exe README.md "$STAGE/"
cp "$DEPS/curl/COPYING" "$STAGE/licenses/curl.txt"
cp "$DEPS/expat/expat/COPYING" "$STAGE/licenses/expat.txt"
cp "$DEPS/zlib/LICENSE" "$STAGE/licenses/zlib.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$STAGE/licenses/mingw-w64-runtime.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$STAGE/licenses/gcc-runtime.txt"
(cd build-win/package && cmake -E tar cf "../$NAME.zip" --format=zip "$NAME")
echo "build-win/$NAME.zip"
