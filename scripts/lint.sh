#!/usr/bin/env bash
# The house's checks on the C++ sources:
#   scripts/lint.sh          the format check, then clang-tidy (.clang-tidy)
#   scripts/lint.sh format   the format check only (.clang-format) and the
#                            layers' check (scripts/check-layers.sh); fast, and
#                            part of the test command
#   scripts/lint.sh reformat formats those files in place (clang-format -i)
# Both cover the C++ of the product folders, the tests, the benchmarks and the
# fuzz targets; never build/ or the fuzz corpus. clang-tidy reads the native
# build's compile_commands.json (the preset `native`), so it sees the Linux
# sources only: the Windows ones compile with MinGW alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

folders=(json cipher qrcode net platform service shell tests bench fuzz)
# Tracked and new files alike; .gitignore keeps build/ out.
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- "${folders[@]/%//*.cpp}" "${folders[@]/%//*.h}" ':!fuzz/corpus')

format_check() {
  local findings
  echo "=== clang-format: ${#sources[@]} files"
  findings=$(printf '%s\0' "${sources[@]}" | xargs -0 clang-format-14 --dry-run --Werror 2>&1) && return 0
  # One line a file; `clang-format-14 --dry-run FILE` shows the places.
  grep -oE '^[^: ]+:[0-9]+:[0-9]+: error' <<<"$findings" | cut -d: -f1 | uniq -c | awk '{ print "  " $2 " (" $1 " places)" }' >&2 ||
    echo "$findings" >&2  # not a finding: clang-format itself failed
  echo "Not formatted as .clang-format says (above); clang-format-14 -i FILE puts a file right." >&2
  return 1
}

tidy_check() {
  local root jobs
  root=$(pwd)
  jobs=$(nproc)
  echo "=== clang-tidy (build/native)"
  cmake --preset native >/dev/null
  # The compile commands are GCC's; clang does not know a few of its warning
  # options (-Wno-restrict), which is no finding.
  run-clang-tidy-14 -p build/native -j "$jobs" -quiet \
    -header-filter="^$root/($(IFS='|'; echo "${folders[*]}"))/" \
    -extra-arg=-Wno-unknown-warning-option \
    "^$root/($(IFS='|'; echo "${folders[*]}"))/.*\.cpp$" >build/native/clang-tidy.log 2>&1 || {
    grep -E "(warning|error):" build/native/clang-tidy.log | sort -u >&2
    echo "clang-tidy found the above (the whole output: build/native/clang-tidy.log)" >&2
    return 1
  }
  echo "clang-tidy: no findings"
}

layers_check() {
  echo "=== layers"
  scripts/check-layers.sh
}

case "${1:-all}" in
  format) status=0; format_check || status=1; layers_check || status=1; exit "$status" ;;
  # Every check, whatever the first finds: each says what is wrong.
  all) status=0; format_check || status=1; layers_check || status=1; tidy_check || status=1; exit "$status" ;;
  tidy) tidy_check ;;
  reformat) printf '%s\0' "${sources[@]}" | xargs -0 clang-format-14 -i ;;
  *) echo "usage: scripts/lint.sh [format|tidy|reformat]" >&2; exit 2 ;;
esac
