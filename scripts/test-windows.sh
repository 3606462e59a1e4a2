#!/bin/sh
# Cross-builds accbridge.exe and runs the end-to-end suites against it under
# wine. Run scripts/test.sh first: it builds the native tree whose CTest
# registers the suites.
set -eu
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
# The test build: as strict as msvcrt.dll about stream modes, where wine is
# lenient, and with the helper programs the suites start.
scripts/build-windows.sh -DACCBRIDGE_WINDOWS_TEST_BUILD=ON
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends wine wine64

# One wine prefix per run, made once; the wine server is kept running so that
# each test's start of the .exe does not wait for it.
# Wine's diagnostics stay quiet except the one that tells a failed start of
# the .exe from a failed run (see tests/e2e/harness.py).
export WINEPREFIX="$PWD/build-win/wineprefix" WINEDEBUG=-all,err+virtual
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1
# A first start of a program in a fresh prefix can be slow; do it once here,
# alone, rather than in the first test of each parallel suite.
wine build-win/accbridge.exe >/dev/null 2>&1 || true

# Wine maps its shared user data at a fixed address; with address space
# randomisation a library now and then lands there first and the start fails
# ("failed to map the shared user data", status 1, no output). A fixed layout
# removes that chance where the machine lets a process turn randomisation off.
wine_command="wine"
if setarch -R true 2>/dev/null; then wine_command="setarch -R wine"; fi

cmake -S . -B build -DACCBRIDGE_WINDOWS_EXE="$PWD/build-win/accbridge.exe" \
  -DACCBRIDGE_WINE_COMMAND="$wine_command" >/dev/null
status=0
# A suite that meets a wine start-up stall gets one more run.
ctest --test-dir build -L wine --output-on-failure -j 2 --repeat until-pass:2 || status=$?
wineserver -k || true
exit $status
