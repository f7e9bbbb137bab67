#!/usr/bin/env bash
# The program as a systemd service would run it, without systemd: its
# notifications read from a datagram socket, reloads asked for by the
# settings command and by SIGHUP, the watchdog, and the stop.
#   ServiceEndToEnd.sh PROGRAM
set -uo pipefail

program=$1
here=$(dirname "$0")
source "$here/../../support/Checks.sh"
make_scratch server_pid listener_pid holder_pid

# The states received, in order, without the watchdog's, the status lines and the times.
states() { grep -v 'WATCHDOG=1\|STATUS=\|listening' "$scratch/notify.out" | cut -d' ' -f2 | paste -sd' '; }
# The status line last received.
last_status() { grep ' STATUS=' "$scratch/notify.out" | tail -1 | cut -d' ' -f2-; }
serves() { curl -sS -m 5 -o /dev/null -H 'Content-Type: application/json' --data-binary '[[10]]' "http://127.0.0.1:$port/"; }

program_in_scratch
# Cloud mode goes to a loopback port where nothing listens: it keeps trying.
export PAVIX_CLOUD_HOST=127.0.0.1 PAVIX_CLOUD_PORT=$(free_port)
port=$(free_port)

"$program" settings PrinterType=2 LocalAddr=127.0.0.1 LocalPort="$port" PrinterName="Pavix Virtual Printer" \
  >"$scratch/first.out" 2>&1
# Nothing runs to be told: the next start reads the settings anyway.
check "settings with no server running tells nobody and says nothing of it" \
  test -z "$(grep -e "未能通知" -e "已通知" "$scratch/first.out")"

/usr/bin/python3 "$here/NotifyListener.py" "$scratch/notify.sock" 60 >"$scratch/notify.out" &
listener_pid=$!
wait_for "$scratch/notify.out" "^listening" 10 || exit 1

# 300 ms: a ping is due every 150 ms.
NOTIFY_SOCKET="$scratch/notify.sock" WATCHDOG_USEC=300000 "$program" --service >"$scratch/log.out" 2>&1 &
server_pid=$!
check "READY=1 once the server has started" wait_for "$scratch/notify.out" " READY=1$" 10
check "  ... and it serves" serves
check "  ... after logging its start" grep -q "  服务成功启动$" "$scratch/log.out"
check "  ... and saying how it serves in its status" \
  test "$(last_status)" = "STATUS=服务运行中：本地打印，端口 $port，打印机“Pavix Virtual Printer”"
check "no autostart entry is written as a service" test ! -e "$PAVIX_AUTOSTART_DIR"
# The printer watch: its state joins the status line; a change is logged once.
printer_status="STATUS=服务运行中：本地打印，端口 $port，打印机“Pavix Virtual Printer”；打印机状态"
check "the status line says the printer is ready once the watch has looked" \
  wait_for "$scratch/notify.out" " ${printer_status}：正常$" 10
echo paper-out >"$PAVIX_VIRTUAL_PRINTER_DIR/printer-state"
check "  ... out of paper: the log says so" \
  wait_for "$scratch/log.out" "  打印机【Pavix Virtual Printer】：缺纸$" 10
check "  ... and so does the status line" wait_for "$scratch/notify.out" " ${printer_status}：缺纸$" 5
rm -f "$PAVIX_VIRTUAL_PRINTER_DIR/printer-state"
check "  ... ready again: the log says so" \
  wait_for "$scratch/log.out" "  打印机【Pavix Virtual Printer】：已恢复正常$" 10
check "WATCHDOG=1 comes again and again" wait_for "$scratch/notify.out" " WATCHDOG=1$" 5 8
# The gaps between pings, in ms, after the first: none may reach the interval.
longest=$(awk '/WATCHDOG=1/ { if (last != "") { gap = ($1 - last) * 1000; if (gap > max) max = gap } last = $1 }
               END { printf "%d", max }' "$scratch/notify.out")
check "  ... within the 300 ms interval (longest gap ${longest} ms)" test "$longest" -lt 300

# A settings change from the terminal reaches the running server.
"$program" settings PrinterType=1 >"$scratch/cloud.out" 2>&1
check "settings while the server runs says it told the server" \
  grep -qx "已通知正在运行的打印服务器立即使用新配置" "$scratch/cloud.out"
check "  ... which reloads: RELOADING=1, then READY=1" wait_for "$scratch/notify.out" " READY=1$" 10 2
check "  ... in that order" test "$(states)" = "READY=1 RELOADING=1 READY=1"
check "  ... the status says cloud printing" test "$(last_status)" = "STATUS=服务运行中：云打印，打印机“Pavix Virtual Printer”"
check "  ... and now prints through the cloud: the local port is closed" test -z "$(serves 2>/dev/null && echo open)"
check "  ... the log says it stopped and started" wait_for "$scratch/log.out" "  服务已停止$" 5

# Another settings file is another server's business.
PAVIX_SETTINGS_FILE="$scratch/other.reg" "$program" settings PrinterType=2 LocalAddr=127.0.0.1 \
  LocalPort="$port" PrinterName="Pavix Virtual Printer" >"$scratch/other.out" 2>&1
check "settings of another file does not disturb this server" \
  test -z "$(grep -e "未能通知" -e "已通知" "$scratch/other.out")"
sleep 0.3
check "  ... which reloads nothing" test "$(states)" = "READY=1 RELOADING=1 READY=1"

"$program" settings PrinterType=2 >/dev/null 2>&1
check "back to local printing: the port serves again" wait_for "$scratch/notify.out" " READY=1$" 10 3
check "  ... and prints" serves
kill -HUP "$server_pid"
check "SIGHUP alone reloads too" wait_for "$scratch/notify.out" " READY=1$" 10 4
check "  ... and the server still serves" serves

# A reload onto a port another program holds: the start retries by itself,
# and the manager must not take that for a hang.
held=$(free_port)
/usr/bin/python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("", int(sys.argv[1]))); s.listen(1); print("held", flush=True); time.sleep(60)' \
  "$held" >"$scratch/holder.out" &
holder_pid=$!
wait_for "$scratch/holder.out" "^held" 10 || exit 1
"$program" settings LocalPort="$held" >/dev/null 2>&1
check "a reload whose start must wait for its port: READY=1 all the same" wait_for "$scratch/notify.out" " READY=1$" 10 5
check "  ... the status says the start failed and is retried" \
  grep -q " STATUS=服务启动失败，每隔几秒自动重试：.*；本地打印，端口 $held，打印机“Pavix Virtual Printer”$" \
  "$scratch/notify.out"
kill "$holder_pid"
check "  ... and says it serves once the port is free" \
  wait_for "$scratch/notify.out" " STATUS=服务运行中：本地打印，端口 $held，打印机“Pavix Virtual Printer”$" 10

kill -TERM "$server_pid"
check "SIGTERM ends the server cleanly" server_ended_cleanly 5 SIGTERM
check "  ... after STOPPING=1" wait_for "$scratch/notify.out" " STOPPING=1$" 2
check "  ... the last state sent, each reload framed by RELOADING=1 and READY=1" \
  test "$(states)" = "READY=1 RELOADING=1 READY=1 RELOADING=1 READY=1 RELOADING=1 READY=1 RELOADING=1 READY=1 STOPPING=1"

# The identity the package's installation makes.
esn=$("$program" esn)
check "esn prints the stored identity" grep -qx "ESN=$esn" <("$program" settings)
check "  ... 36 characters" test ${#esn} -eq 36
touch "$scratch/file"
PAVIX_SETTINGS_FILE="$scratch/file/settings.reg" "$program" esn >"$scratch/esn.out" 2>&1
check "esn where nothing can be written fails with status 1" test $? -eq 1
check "  ... and says why" grep -qx "无法保存本机标识：请以管理员身份运行此程序（Linux 下为 root）" "$scratch/esn.out"
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova]\n"ESN"=dword:00000001\n' \
  >"$scratch/dword.reg"
cp "$scratch/dword.reg" "$scratch/dword.before"
PAVIX_SETTINGS_FILE="$scratch/dword.reg" "$program" esn >"$scratch/dword.out" 2>&1
check "esn on an identity that is not text fails with status 1" test $? -eq 1
check "  ... saying so" grep -q "ESN" "$scratch/dword.out"
check "  ... and leaves the file as it was" cmp -s "$scratch/dword.reg" "$scratch/dword.before"

checks_summary
