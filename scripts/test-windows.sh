#!/usr/bin/env bash
# Cross-builds the tree for Windows with MinGW-w64, 64-bit and 32-bit (the
# users' target), and runs both test suites and both desktop programs under
# Wine with the ANSI code page of the users' Chinese Windows (936, GBK). One
# 64-bit prefix runs both, as 64-bit Windows does (wine32, from
# scripts/install-deps.sh test); a 32-bit prefix (WINEARCH=win32) runs the
# 32-bit build once more as a 32-bit English Windows would (code page 1252),
# which has no WOW64 registry views. The packages are made from these builds.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/wine-prefix.sh

jobs=$(nproc)
scratch=$(mktemp -d)
export WINEPREFIX="$scratch/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

cleanup() {
  # Only our own throw-away prefix's server and processes.
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

build() {  # preset (build/PRESET)
  echo "=== build/$1"
  # The presets name a C compiler too: GoogleTest's own project enables C,
  # which the toolchain files leave unset.
  cmake --preset "$1" >/dev/null
  cmake --build "build/$1" -j "$jobs"
}

use_wine_locale "$scratch"

build mingw64
build mingw32

# Without a display Wine cannot make windows, and the clipboard needs one:
# its "null" graphics driver gives windows that are never shown.
boot_headless_prefix() {
  echo "=== Wine prefix $WINEPREFIX (${WINEARCH:-win64})"
  boot_wine_prefix 'HKCU\Software\Wine\Drivers' /v Graphics /d null
}
boot_headless_prefix || exit 1

# Wine's spooler hands raw documents to CUPS: the tests run beside a private
# scheduler whose queue ends at a socket printer, built natively.
cmake --preset native >/dev/null
cmake --build build/native -j "$jobs" --target pavix_cups_relay
relay="$PWD/build/native/tests/support/pavix_cups_relay"

# The WebSocket tests start Debian's python3-websockets server: Wine runs a
# Unix program named by its Unix path as a Unix process, on the Linux side
# of the loopback. Under Wine it must be there, not skipped.
export PAVIX_TEST_PYTHON_SERVER=required

# One test program at a time: the tests share one registry and one spooler.
run_suite() {  # build dir, ctest options...
  local start=$SECONDS dir=$1
  shift
  # Each run's socket printer numbers its jobs from 1: a folder of its own,
  # so that one run's tickets are not counted for (or overwritten by) another's.
  local jobs="$scratch/cups-jobs-$(basename "$dir")-${WINEARCH:-win64}"
  echo "=== $dir tests (${WINEARCH:-win64} prefix)"
  # A test program that fails is run once more: the Wine server ends a
  # moment after the last program, and one that starts just then fails at
  # once ("wine client error:0: recvmsg: connection reset"). A real fault
  # fails twice.
  (cd "$dir" && "$relay" PavixWineReceipt "$jobs" ctest --output-on-failure --timeout 900 --repeat until-pass:2 "$@")
  echo "=== $dir tests took $((SECONDS - start)) s"
}

# The cloud channel's minute-long runs at the service's real intervals take
# a minute each, one after the other here: they run once under Wine, with
# the users' 32-bit build on 64-bit Windows, and are left out of the others.
real_timing='pavix_cloud_channel_minute_'

run_desktop() {  # build dir
  local start=$SECONDS
  scripts/test-windows-desktop.sh "$1"
  echo "=== $1 desktop tests (${WINEARCH:-win64} prefix) took $((SECONDS - start)) s"
}

run_suite build/mingw64 -E "$real_timing"
run_suite build/mingw32
run_desktop build/mingw64
run_desktop build/mingw32

# 32-bit Windows: a prefix of its own, and in English (code page 1252), as
# in an overseas shop: the names, captions and log keep their Chinese there.
wineserver -k >/dev/null 2>&1 || true
export WINEPREFIX="$scratch/wineprefix32" WINEARCH=win32 PAVIX_WINE_LOCALE=english
use_wine_locale "$scratch"
boot_headless_prefix || exit 1
run_suite build/mingw32 -E "$real_timing"
run_desktop build/mingw32
unset WINEARCH PAVIX_WINE_LOCALE

# What a shop installs: both programs, the zips and the installers, from the
# builds just tested.
scripts/package-windows.sh build/dist build/mingw32 build/mingw64
