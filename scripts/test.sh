#!/usr/bin/env bash
# Checks the sources' formatting, then builds and runs every test: natively,
# with AddressSanitizer and UndefinedBehaviorSanitizer, with ThreadSanitizer,
# and for Windows under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
# The format check first: it takes seconds, and a file out of the house
# style fails the run before the builds do.
scripts/lint.sh format
jobs=$(nproc)
# The packages are there, so a test that needs the real WebSocket server
# or the browser fails rather than skips when it cannot have it.
export PAVIX_TEST_PYTHON_SERVER=required
export PAVIX_TEST_CHROMIUM=required

# The tests touch nothing of the system's: see the end.
source scripts/lib/system-files.sh
system_snapshot=$(mktemp)
trap 'rm -f "$system_snapshot"' EXIT
system_files_snapshot "$system_snapshot"

run_suite() {  # preset (CMakePresets.json; it builds in build/PRESET), seconds a test may take, ctest options...
  local preset=$1 dir="build/$1" timeout=$2
  shift 2
  echo "=== $dir"
  cmake --preset "$preset" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout "$timeout" "$@")
}

# The native suite is the optimised build, as shops run it and as the
# compiler's flow analysis (and its warnings) see it; the sanitizer builds
# keep the unoptimised code and its assertions covered. A separate Release
# build beside them would add a whole build's time to every run.
run_suite native 300
# Checked now as well as at the end: the package test below installs and
# purges the program's own settings folder, which would hide a test that
# wrote there, and an hour's run need not go on past such a fault.
system_files_unchanged "$system_snapshot"
# The Debian package, installed, run as systemd would and purged (root only,
# as in CI); it reuses the native build.
if [[ $(id -u) -eq 0 ]]; then
  scripts/test-linux-package.sh build/native
else
  echo "=== Linux package test skipped: it installs the package and needs root"
fi
# The cloud channel's minute-long runs at the service's real intervals check
# a timing policy, which the native suite does; under the sanitizers they
# would add minutes and find nothing the channel's fast tests do not.
real_timing='pavix_cloud_channel_minute_'
run_suite asan 600 -E "$real_timing"
run_suite tsan 900 -E "$real_timing"
scripts/test-windows.sh

system_files_unchanged "$system_snapshot"
