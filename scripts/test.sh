#!/usr/bin/env bash
# Builds and runs every test: natively, with AddressSanitizer and
# UndefinedBehaviorSanitizer, with ThreadSanitizer, and for Windows under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
jobs=$(nproc)
# The packages are there, so a test that needs the real WebSocket server
# fails rather than skips when it cannot have it.
export PAVIX_TEST_PYTHON_SERVER=required

# The tests touch nothing of the system's: see the end.
source scripts/lib/system-files.sh
system_snapshot=$(mktemp)
trap 'rm -f "$system_snapshot"' EXIT
system_files_snapshot "$system_snapshot"

run_suite() {  # name, build type, seconds a test may take, extra cmake options...
  local dir="build/$1" type=$2 timeout=$3
  shift 3
  echo "=== $dir"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout "$timeout")
}

# The native suite is the optimised build, as shops run it and as the
# compiler's flow analysis (and its warnings) see it; the sanitizer builds
# keep the unoptimised code and its assertions covered. A separate Release
# build beside them would add a whole build's time to every run.
run_suite native Release 300
# The Debian package, installed, run as systemd would and purged (root only,
# as in CI); it reuses the native build.
if [[ $(id -u) -eq 0 ]]; then
  scripts/test-linux-package.sh build/native
else
  echo "=== Linux package test skipped: it installs the package and needs root"
fi
run_suite asan Debug 600 -DPAVIX_SANITIZE=address,undefined
run_suite tsan Debug 900 -DPAVIX_SANITIZE=thread
scripts/test-windows.sh

system_files_unchanged "$system_snapshot"
