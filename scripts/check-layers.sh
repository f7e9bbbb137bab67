#!/usr/bin/env bash
# The layering CONTRIBUTING.md draws, checked on the sources alone (no build):
#  - no folder includes a header of a layer above it;
#  - no two units of service/ include each other (a.h and a.cpp are one unit).
# Prints what it finds and fails, or prints one OK line.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(platform json cipher qrcode net service shell)

# What each folder may include, its own headers and those of the layers below.
declare -A allowed=(
  [platform]="platform"
  [json]="json platform"
  [cipher]="cipher platform"
  [qrcode]="qrcode platform"
  [net]="net cipher platform"
  [service]="service json net cipher platform"
  [shell]="shell service qrcode json net cipher platform"
)

sources() {  # folder...
  find "$@" \( -name '*.h' -o -name '*.cpp' \) -not -path '*/build/*' | sort
}

# "header folder" for every header of the product, named as it is included.
headers=$(sources "${layers[@]}" | grep '\.h$' | awk -F/ '{print $NF, $1}')

# "file included-header" for every quoted include of the product's sources.
includes=$(sources "${layers[@]}" |
  xargs awk 'match($0, /^[ \t]*#[ \t]*include[ \t]*"[^"]+"/) {
    name = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", name); sub(/"$/, "", name)
    n = split(name, parts, "/"); print FILENAME, parts[n]
  }')

found=0

upward=$(awk -v rules="$(for l in "${layers[@]}"; do echo "$l:${allowed[$l]}"; done)" '
  BEGIN {
    n = split(rules, lines, "\n")
    for (i = 1; i <= n; ++i) {
      split(lines[i], kv, ":"); m = split(kv[2], may, " ")
      for (j = 1; j <= m; ++j) ok[kv[1] " " may[j]] = 1
    }
  }
  NR == FNR { folderOf[$1] = $2; next }
  ($2 in folderOf) {
    split($1, path, "/"); from = path[1]; to = folderOf[$2]
    if (!((from " " to) in ok)) print $1 " (" from ") includes " $2 " (" to ")"
  }' <(echo "$headers") <(echo "$includes"))
if [[ -n "$upward" ]]; then
  echo "An include of a higher layer:"
  echo "$upward"
  found=1
fi

mutual=$(echo "$includes" | awk '
  function unit(file) { sub(/^.*\//, "", file); sub(/\.(h|cpp)$/, "", file); return file }
  $1 ~ /^service\// { units[unit($1)] = 1; edges[unit($1) " " unit($2)] = 1 }
  END {
    for (edge in edges) {
      split(edge, e, " ")
      if (e[1] < e[2] && (e[2] in units) && ((e[2] " " e[1]) in edges)) print "service/" e[1] " <-> service/" e[2]
    }
  }' | sort)
if [[ -n "$mutual" ]]; then
  echo "Units of service/ that include each other:"
  echo "$mutual"
  found=1
fi

if ((found)); then exit 1; fi
echo "layers OK: no include of a higher layer, no units of service/ that include each other"
