#!/usr/bin/env bash
# Resident memory of the print server under large jobs, as an attacker on the
# LAN or a shop with long raster tickets would load it:
#   scripts/bench-memory.sh [program]
# Runs the headless print server (by default the Release build of
# build/release, made as scripts/run.sh makes it) printing to the virtual
# printer in a scratch folder, then on loopback:
#   1. 1 body at the body limit, alone: what one admitted large job costs;
#   2. 3 bodies at the body limit, sent at once;
#   3. 64 connections with 1 MB bodies, at once;
#   4. nothing for 20 s.
# The bodies are raster-like blocks of zeros: the most numbers per byte of
# text, so the largest JSON tree a body of that size can make. The server's
# VmRSS is sampled every 20 ms. Prints idle, each phase's peak, the final
# figure and the answers' status codes; fails unless the peak stays under
# 256 MB and the final figure within 20 MB of idle.
#   PAVIX_BENCH_BODY_LIMIT  body limit in bytes (default 4194304, the server's)
set -euo pipefail
cd "$(dirname "$0")/.."

program="${1:-}"
if [[ -z "$program" ]]; then
  cmake --preset release >/dev/null
  cmake --build build/release --target pavix-print-server
  program="$PWD/build/release/pavix-print-server"
fi
limit="${PAVIX_BENCH_BODY_LIMIT:-4194304}"

scratch=$(mktemp -d)
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

source tests/support/Checks.sh  # free_port
port=$(free_port)
export PAVIX_SETTINGS_FILE="$scratch/settings.reg"
export PAVIX_AUTOSTART_DIR="$scratch/autostart"
export PAVIX_VIRTUAL_PRINTER_DIR="$scratch/printer"
mkdir -p "$PAVIX_VIRTUAL_PRINTER_DIR"
"$program" settings PrinterType=2 LocalAddr=127.0.0.1 LocalPort="$port" PrinterName="Pavix Virtual Printer" >/dev/null
"$program" --headless >"$scratch/server.out" 2>&1 &
server_pid=$!

/usr/bin/python3 - "$port" "$server_pid" "$limit" "$PAVIX_VIRTUAL_PRINTER_DIR" <<'PY'
import os, socket, sys, threading, time

port, pid, limit, printer = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]

def rss_kb():
    with open(f"/proc/{pid}/status") as status:
        return next(int(l.split()[1]) for l in status if l.startswith("VmRSS"))

def raster_job(size):
    # Lines of 72 zero bytes, as a 576-dot raster; blanks pad it to `size`.
    line = "[" + ",".join(["0"] * 72) + "]"
    count = (size - 2) // (len(line) + 1)
    text = "[" + ",".join([line] * count)
    return (text + " " * (size - len(text) - 1) + "]").encode()

def post(body, statuses):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=120) as s:
            s.sendall(b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                      b"Content-Length: %d\r\n\r\n" % len(body) + body)
            reply = b""
            while chunk := s.recv(65536):
                reply += chunk
        statuses.append(reply.split(b" ", 2)[1].decode() if reply else "closed")
    except OSError as error:
        statuses.append(type(error).__name__)

samples, sampling = [], True
def sample():
    while sampling:
        samples.append((time.monotonic(), rss_kb()))
        time.sleep(0.02)

deadline = time.monotonic() + 10
while True:
    try:
        socket.create_connection(("127.0.0.1", port)).close()
        break
    except OSError:
        if time.monotonic() > deadline: sys.exit("the server does not listen")
        time.sleep(0.1)
time.sleep(0.5)
idle = rss_kb()
sampler = threading.Thread(target=sample)
sampler.start()

def phase(name, bodies):
    statuses, started = [], time.monotonic()
    threads = [threading.Thread(target=post, args=(b, statuses)) for b in bodies]
    for t in threads: t.start()
    for t in threads: t.join()
    peak = max(kb for t, kb in samples if t >= started)
    counts = {s: statuses.count(s) for s in sorted(set(statuses))}
    print(f"{name}: peak {peak // 1024} MB, {time.monotonic() - started:.1f} s, answers {counts}")
    return peak

big, mega = raster_job(limit), raster_job(1024 * 1024)
peaks = [phase(f"1 body of {limit} bytes alone", [big]),
         phase(f"3 bodies of {limit} bytes at once", [big] * 3),
         phase("64 connections of 1 MB bodies at once", [mega] * 64)]
time.sleep(20)
sampling = False
sampler.join()
final = rss_kb()
peak = max(peaks)
printed = len([n for n in os.listdir(printer) if n.endswith(".prn")])
print(f"idle {idle // 1024} MB; peak {peak // 1024} MB; after 20 s idle {final // 1024} MB; documents printed {printed}")
ok = peak < 256 * 1024 and final - idle <= 20 * 1024
print("PASS" if ok else "FAIL", "(peak under 256 MB, final within 20 MB of idle)")
sys.exit(0 if ok else 1)
PY
