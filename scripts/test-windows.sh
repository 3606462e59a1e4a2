#!/bin/sh
# Cross-builds accbridge.exe and runs the end-to-end suites against it under
# wine. Run scripts/test.sh first: it builds the native tree whose CTest
# registers the suites.
set -eu
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
scripts/build-windows.sh
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends wine wine64

# One wine prefix per run, made once; the wine server is kept running so that
# each test's start of the .exe does not wait for it.
export WINEPREFIX="$PWD/build-win/wineprefix" WINEDEBUG=-all
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1
# A first start of a program in a fresh prefix can be slow; do it once here,
# alone, rather than in the first test of each parallel suite.
wine build-win/accbridge.exe >/dev/null 2>&1 || true

cmake -S . -B build -DACCBRIDGE_WINDOWS_EXE="$PWD/build-win/accbridge.exe" >/dev/null
status=0
# A suite that meets a wine start-up stall gets one more run.
ctest --test-dir build -L wine --output-on-failure -j 2 --repeat until-pass:2 || status=$?
wineserver -k || true
exit $status
