#!/usr/bin/env bash
# Builds the Windows program for 32-bit Windows (the users' target) and for
# 64-bit Windows, statically linked, and packs what a shop installs:
#   dist/pavix-print-server-3.0-win32.zip        the .exe and README.txt
#   dist/pavix-print-server-3.0-win64.zip
#   dist/pavix-print-server-3.0-win32-setup.exe  NSIS installer (Program Files,
#   dist/pavix-print-server-3.0-win64-setup.exe  Start menu, uninstaller)
#   scripts/package-windows.sh [OUTPUT-FOLDER [BUILD32 BUILD64]]
# With BUILD32 and BUILD64 (build folders of scripts/test-windows.sh, built
# with the same -O2) the programs are taken from there instead of built again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package

out=$(realpath -m "${1:-dist}")
version=$(sed -n 's/^project(PavixPrintServer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
jobs=$(nproc)
mkdir -p "$out"

package() {  # target triple, name suffix, build folder (optional)
  local triple=$1 suffix=$2 dir=${3:-} arch=${1%%-*} stage
  echo "=== $triple"
  if [[ -z "$dir" ]]; then
    dir="build/package-$arch"
    # -O2 as tested (the preset); GCC 12's -O3 raises a false -Wrestrict on i686.
    cmake --preset "package-$arch" >/dev/null
    cmake --build "$dir" -j "$jobs" --target pavix-print-server
  fi
  [[ -f "$dir/pavix-print-server.exe" ]] || { echo "no $dir/pavix-print-server.exe" >&2; exit 1; }

  stage=$(mktemp -d)
  "$triple-strip" -o "$stage/pavix-print-server.exe" "$dir/pavix-print-server.exe"
  cp packaging/windows/README.txt "$stage/README.txt"
  rm -f "$out/pavix-print-server-$version-$suffix.zip"
  (cd "$stage" && cmake -E tar cf "$out/pavix-print-server-$version-$suffix.zip" --format=zip \
     pavix-print-server.exe README.txt)
  makensis -V2 -INPUTCHARSET UTF8 -DARCH="$arch" -DEXE="$stage/pavix-print-server.exe" \
    -DREADME="$stage/README.txt" -DOUTFILE="$out/pavix-print-server-$version-$suffix-setup.exe" \
    packaging/windows/installer.nsi
  rm -rf "$stage"
}

package i686-w64-mingw32 win32 "${2:-}"
package x86_64-w64-mingw32 win64 "${3:-}"
ls -l "$out"
