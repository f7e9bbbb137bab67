#!/usr/bin/env bash
# The autostart entry a hand-run server writes, run as a session manager runs
# it: its Exec= line, read by the desktop entry rules, must start the server.
# The program sits in a folder whose name needs quoting there.
#   Autostart.sh PROGRAM
set -uo pipefail

source "$(dirname "$0")/../../support/Checks.sh"
make_scratch server_pid

folder="$scratch/opt/pavix 100% \$HOME \"x\""
mkdir -p "$folder"
program="$folder/pavix-print-server"
cp "$1" "$program"

program_in_scratch
port=$(free_port)
"$program" settings PrinterType=2 LocalAddr=127.0.0.1 LocalPort="$port" PrinterName="Pavix Virtual Printer" >/dev/null

"$program" --headless >"$scratch/log.out" 2>&1 &
server_pid=$!
entry="$PAVIX_AUTOSTART_DIR/pavix-print-server.desktop"
check "the server by hand writes its autostart entry" wait_for "$entry" "^Exec=" 10
kill -TERM "$server_pid"
check "  ... and ends on SIGTERM" server_ended_cleanly 5 SIGTERM

# Exec= by the desktop entry rules: the string value's escapes first, then
# the command line's: arguments split at spaces, double quotes group and take
# \" \` \$ \\ inside, %% is %, other field codes expand to nothing here.
/usr/bin/python3 - "$entry" >"$scratch/argv" <<'PY'
import sys
value = next(line[5:] for line in open(sys.argv[1], encoding="utf-8").read().splitlines() if line.startswith("Exec="))
text, i = "", 0
while i < len(value):
    if value[i] == "\\" and i + 1 < len(value):
        text += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(value[i + 1], value[i:i + 2])
        i += 2
    else:
        text += value[i]
        i += 1
args, current, quoted, i = [], None, False, 0
while i < len(text):
    c = text[i]
    if quoted and c == "\\" and i + 1 < len(text) and text[i + 1] in '"`$\\':
        current += text[i + 1]
        i += 2
        continue
    if c == "%":
        current = (current or "") + ("%" if text[i + 1:i + 2] == "%" else "")
        i += 2
        continue
    if c == '"':
        quoted = not quoted
        current = current or ""
    elif c == " " and not quoted:
        if current is not None:
            args.append(current)
        current = None
    else:
        current = (current or "") + c
    i += 1
if quoted:
    sys.exit("Exec= has an unclosed quote")
if current is not None:
    args.append(current)
sys.stdout.write("\0".join(args) + "\0")
PY
check "its Exec= line reads as a command line" test $? -eq 0
mapfile -d '' -t argv <"$scratch/argv"
check "  ... the program and --headless" test "${#argv[@]}" -eq 2 -a "${argv[0]}" = "$program" -a "${argv[1]}" = "--headless"

"${argv[@]}" >"$scratch/autostart-log.out" 2>&1 &
server_pid=$!
check "run as written it starts the server" wait_for "$scratch/autostart-log.out" "  服务成功启动" 10
reply=$(curl -sS -H 'Content-Type: application/json' --data-binary '[[27,64]]' "http://127.0.0.1:$port/")
check "  ... which prints" test "$reply" = '{"RetCode":0,"RetMessage":"打印成功"}'
kill -TERM "$server_pid"
check "  ... and ends on SIGTERM" server_ended_cleanly 5 SIGTERM

checks_summary
