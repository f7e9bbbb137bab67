#!/usr/bin/env bash
# Builds the Debian package: build/package/package/pavix-print-server_<version>_<arch>.deb
#   package-linux.sh [BUILD_DIR]
# Without BUILD_DIR: a release build with Debian's hardening flags in
# build/package. With one (e.g. build/native, already configured): only the
# program is built there, for a quicker package (a debug build's binary).
# Prints the package's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$(realpath -m "${1:-build/package}")
if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake --preset package -B "$dir" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" --target pavix-print-server pavix_package_docs >/dev/null
rm -f "$dir"/package/pavix-print-server_*.deb
(cd "$dir" && cpack -G DEB >cpack.log 2>&1) || { cat "$dir/cpack.log" >&2; exit 1; }
ls "$dir"/package/pavix-print-server_*.deb
