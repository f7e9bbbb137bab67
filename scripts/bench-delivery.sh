#!/usr/bin/env bash
# Builds the delivery benchmark (Release) and runs it: the local endpoint's
# reply latency (p50, p99) printing through a private CUPS raw queue to a
# socket printer on loopback, beside CUPS's own delivery time of the same
# bytes (lp -o raw until they are at the printer), taking turns in one run.
#   bench-delivery.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
scripts/install-deps.sh bench

cmake --preset bench-delivery >/dev/null
cmake --build build/bench-delivery --target pavix_delivery_bench
build/bench-delivery/bench/pavix_delivery_bench "${1:-200}"
