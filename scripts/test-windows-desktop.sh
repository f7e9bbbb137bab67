#!/usr/bin/env bash
# The Windows desktop program as a shop would run it, under Wine with a real
# display (Xvfb) and the code page 936 of Chinese Windows (PAVIX_WINE_LOCALE=
# english: the 1252 of an English Windows): its windows are
# driven and read with the test driver pavix_desktop_probe.exe, its port with
# curl, its printer is a CUPS queue that ends at a socket printer on
# 127.0.0.1 (pavix_cups_relay, built natively). Screenshots of the main window
# and the dialogs are left as PNG files in BUILD/desktop-screenshots.
# Wine draws the captions with the system's fonts: fonts-wqy-microhei gives
# them Chinese and Latin letters alike (scripts/install-deps.sh test).
# The prefix is a 64-bit one, which runs the 32-bit build as 64-bit Windows
# does (with wine32 installed); WINEARCH=win32 makes a 32-bit Windows instead.
#   scripts/test-windows-desktop.sh [build/mingw64 | build/mingw32]
#                                          (after scripts/test-windows.sh, or alone)
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/wine-prefix.sh
source tests/support/Checks.sh

if [[ "${1:-}" == --inside-relay ]]; then build=$PAVIX_DESKTOP_BUILD; else build=${1:-build/mingw64}; fi
export PAVIX_DESKTOP_BUILD=$build
case "$build" in
  *mingw32*) arch=i686 preset=mingw32 ;;
  *) arch=x86_64 preset=mingw64 ;;
esac
shots="$PWD/$build/desktop-screenshots${PAVIX_WINE_LOCALE:+-$PAVIX_WINE_LOCALE}"
queue=PavixDesktopReceipt

if [[ "${1:-}" != --inside-relay ]]; then
  set -e
  jobs=$(nproc)
  if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake --preset "$preset" -B "$build" >/dev/null
  fi
  cmake --build "$build" -j "$jobs" --target pavix-print-server pavix_desktop_probe pavix_desktop_tests
  if [[ ! -f build/native/CMakeCache.txt ]]; then
    cmake --preset native >/dev/null
  fi
  cmake --build build/native -j "$jobs" --target pavix_cups_relay

  scratch=$(mktemp -d)
  export PAVIX_DESKTOP_SCRATCH="$scratch"
  export WINEPREFIX="$scratch/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  xvfb_pid=""
  cleanup() {
    # Only our own throw-away prefix's server and our own display.
    wineserver -k >/dev/null 2>&1 || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
  }
  trap cleanup EXIT

  # A display of our own: Xvfb picks a free number and tells it.
  exec 3>"$scratch/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$scratch/display")"
  echo "=== $build ($arch): Xvfb on $DISPLAY, Wine prefix $WINEPREFIX"

  use_wine_locale "$scratch"
  # No window manager runs on the display: Wine draws the captions itself.
  boot_wine_prefix 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N || exit 1
  link_chinese_font
  case "$(wine_prefix_arch)" in
    win32) echo "    (a 32-bit Windows)" ;;
    *) [[ $arch == x86_64 ]] || echo "    (the 32-bit program on a 64-bit Windows)" ;;
  esac
  rm -rf "$shots"
  mkdir -p "$shots"
  set +e
  build/native/tests/support/pavix_cups_relay "$queue" "$scratch/cups-jobs" bash "$0" --inside-relay
  exit $?
fi

# --- Inside the relay: the CUPS queue $PAVIX_TEST_CUPS_QUEUE exists --------
scratch=$PAVIX_DESKTOP_SCRATCH
exe="$PWD/$build/pavix-print-server.exe"
probe_exe="$PWD/$build/tests/shell/pavix_desktop_probe.exe"
printed="$PAVIX_TEST_CUPS_JOBS"
server_pid=""

probe() { wine "$probe_exe" "$@" 2>&1; }

# The registry views: the Run key is read in the 64-bit view (the program
# writes it there from either build), the program's settings in its own.
program_view=/reg:64
[[ $arch == i686 ]] && program_view=/reg:32
[[ "$(wine_prefix_arch)" == win32 ]] && program_view=/reg:32
run_view=/reg:64
[[ "$(wine_prefix_arch)" == win32 ]] && run_view=/reg:32

# The process ids of this prefix's running copies of the program, one a line.
running_copies() {
  local pid
  for pid in $(pgrep -f 'pavix-print-server\.exe' || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
}

# The probe's output holds the line (a fixed string).
has_line() {  # output, line
  grep -qxF -- "$2" <<<"$1" || { echo "  (no line '$2' in:)" >&2; sed 's/^/  | /' <<<"$1" >&2; return 1; }
}

start_server() {
  wine "$exe" >"$scratch/server.out" 2>&1 &
  server_pid=$!
  probe wait main 60 >/dev/null
}

# Ends the server with the tray menu's command, posted or (with "menu") chosen
# in the menu a right-click opens; true when it ended with status 0.
exit_server() {
  if [[ "${1:-}" == menu ]]; then
    local x y w h
    read -r x y w h < <(probe tray-menu | tr -d '\r') || { echo "  (no menu opened)" >&2; return 1; }
    sleep 1
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$shots/tray-menu.png"
    echo "     screenshot $shots/tray-menu.png"
    probe choose 2 >/dev/null  # under 打开日志文件夹
  else
    probe post exit >/dev/null
  fi
  server_ended_cleanly 20 退出
}

# The message box that shows within 20 s has this text; it is pressed away.
message_is() {  # text
  local seen
  seen=$(probe message 20 press) || { echo "  (no message box; expected '$1')" >&2; return 1; }
  [[ "$(tr -d '\r' <<<"$seen")" == "$1" ]] || { echo "  (message box says '$seen', expected '$1')" >&2; return 1; }
}

screenshot() {  # window, file name
  local x y w h
  read -r x y w h < <(probe rect "$1" | tr -d '\r')
  sleep 1  # let the window paint
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$shots/$2"
  echo "     screenshot $shots/$2"
}

jobs_printed() { find "$printed" -name '*.prn' | wc -l; }

# A job posted to the port arrives byte for byte at the socket printer.
prints_through() {  # port
  local before reply
  before=$(jobs_printed)
  reply=$(curl -sS -m 30 -H 'Content-Type: application/json' --data-binary '[[27,64],[72,105,10]]' \
          "http://127.0.0.1:$1/") || return 1
  [[ "$reply" == '{"RetCode":0,"RetMessage":"打印成功"}' ]] || { echo "  (reply: $reply)" >&2; return 1; }
  for _ in $(seq 300); do (($(jobs_printed) > before)) && break; sleep 0.1; done
  local last
  last=$(find "$printed" -name '*.prn' | sort | tail -1)
  [[ -n "$last" && "$(xxd -p "$last")" == 1b4048690a ]] || { echo "  (printed: $(xxd -p "$last" 2>/dev/null))" >&2; return 1; }
}

refuses_connections() { ! curl -s -m 5 -o /dev/null "http://127.0.0.1:$1/"; }

cleanup_inside() { [[ -n "$server_pid" ]] && kill -KILL "$server_pid" 2>/dev/null; wait 2>/dev/null; }
trap cleanup_inside EXIT

# --- Nothing configured -----------------------------------------------------
start_server
check "the main window shows with its caption, size and controls at their places" has_line "$(probe state main | tr -d '\r')" \
  'client=440x533 caption=Melvo手机版/Pavix-打印服务器V3.0'
state=$(probe state main | tr -d '\r')
for line in 'Label1 visible=1 rect=12,15,75,13 text=服务模式：' 'lblModel visible=1 rect=81,15,97,13 text=' \
            'FlatButton4 visible=1 rect=13,47,70,25 text=二维码' 'FlatButton2 visible=1 rect=116,47,75,25 text=参数设置' \
            'FlatButton1 visible=1 rect=353,46,70,25 text=开启服务'; do
  check "main window: ${line%% *}" has_line "$state" "$line"
done
check "the log says to configure first" probe wait-log "请先进行参数设置" 30
check "the memo fills the rest of the window" grep -q '^Memo visible=1 rect=0,79,440,454 ' <<<"$state"
screenshot main main-window.png
run_key='HKLM\SOFTWARE\Microsoft\windows\CurrentVersion\Run'
check "the autostart value names the program, its path quoted" \
  bash -c "wine reg query '$run_key' /v 'Melvo手机版打印服务器' $run_view 2>/dev/null | tr -d '\r' | grep -qi '\"[^\"]*pavix-print-server.exe\"'"

autostart_written() { wine reg query "$run_key" /v 'Melvo手机版打印服务器' $run_view >/dev/null 2>&1; }
# Wine's Task Scheduler keeps each task as its XML in system32\tasks.
task_file() { find "$WINEPREFIX/drive_c/windows/system32" -maxdepth 2 -ipath '*/tasks/Melvo手机版打印服务器' 2>/dev/null; }
# Wine's scheduler keeps the task but drops its log-on trigger, principal
# and program (it writes <Triggers/>, an empty <Principal> and <Exec/>): here
# only its presence is seen; the unit tests check what the task holds.
task_registered() {  # within 20 s: the scheduler's service may be starting
  for _ in $(seq 40); do [[ $(task_file | grep -c .) -eq 1 ]] && return 0; sleep 0.5; done
  echo "  (task files: '$(task_file)')" >&2
  return 1
}
check "the first start registers the log-on task" task_registered
# Wine's firewall cannot list its rules (INetFwRules::_NewEnum is not
# implemented): the program logs that once and goes on.
check "the firewall failure is logged once" \
  test "$(probe log main | tr -d '\r' | grep -c '防火墙规则设置失败，手机可能无法连接本机：')" = 1

# Started the way the log-on task starts it, a second copy leaves quietly.
wine "$exe" --autostart >"$scratch/autostart.out" 2>&1 &
autostart_pid=$!
check "the log-on task's copy shows no message box" bash -c "! wine '$probe_exe' message 5 press >/dev/null 2>&1"
wait "$autostart_pid"
check "the log-on task's copy ends with status 0" test $? -eq 0

# A second copy says so and leaves.
wine "$exe" >"$scratch/second.out" 2>&1 &
second_pid=$!
check "a second copy shows 打印服务器已经运行" message_is "打印服务器已经运行"
wait "$second_pid"
check "the second copy ends with status 1" test $? -eq 1
check "the first copy's window is still there" probe wait main 1
check "the tray menu's 退出 command ends the program" exit_server

# --- Settings in the registry first: local printing on a free port --------
port=$(free_port)
settings_key='HKLM\SoftWare\PavixRuzadOridova'
for pair in PrinterType=2 PrinterModelType=1 LocalAddr=192.168.1.5 "LocalPort=$port" "PrinterName=$PAVIX_TEST_CUPS_QUEUE"; do
  wine reg add "$settings_key" /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f $program_view >/dev/null 2>&1
done
start_server
check "the log shows 服务成功启动" probe wait-log "服务成功启动" 60
state=$(probe state main | tr -d '\r')
check "the mode label reads 本地打印" has_line "$state" 'lblModel visible=1 rect=81,15,97,13 text=本地打印'
check "the start button reads 关闭服务" has_line "$state" 'FlatButton1 visible=1 rect=353,46,70,25 text=关闭服务'
screenshot main main-window-running.png
check "curl's job reaches the printer with the success reply" prints_through "$port"

# Closing the window hides it to the tray; the service goes on.
probe post close >/dev/null
sleep 1
check "closing hides the window" test "$(probe visible main | tr -d '\r')" = 0
check "the hidden program keeps printing" prints_through "$port"
probe post tray-dblclick >/dev/null
sleep 1
check "a double-click on the tray icon shows the window again" test "$(probe visible main | tr -d '\r')" = 1

# --- The pairing dialog -----------------------------------------------------
probe click main FlatButton4 >/dev/null
# 192.168.1.5 is none of this machine's addresses: said before the code shows.
check "the pairing dialog first warns that 192.168.1.5 is not the PC's" \
  bash -c "wine '$probe_exe' message 20 press | grep -q '^本机地址已变更：设置中的地址 192\.168\.1\.5 '"
check "the pairing dialog opens" probe wait qrcode 30
state=$(probe state qrcode | tr -d '\r')
check "the pairing dialog has its size and caption" has_line "$state" 'client=261x344 caption=二维码'
check "the picture control is 220 × 220 at 19, 7" has_line "$state" 'Image visible=1 rect=19,7,220,220 text='
check "the close button" has_line "$state" 'FlatButton1 visible=1 rect=96,291,75,25 text=关闭'
screenshot qrcode pairing-dialog.png
# The modal loop serves the UI queue: a job's log line does not wait for the dialog.
check "a job prints while the pairing dialog is open" prints_through "$port"
probe pairing-text >"$scratch/pairing-expected.txt"
zbarimg -q --raw "$shots/pairing-dialog.png" >"$scratch/pairing-seen.txt" 2>/dev/null
# zbarimg ends its output with a line break of its own.
check "the pairing picture decodes to the pairing text" \
  bash -c "cmp <(head -c -1 '$scratch/pairing-seen.txt') '$scratch/pairing-expected.txt'"
probe click qrcode FlatButton1 >/dev/null
check "关闭 closes the pairing dialog" probe wait-gone qrcode 10

# --- The settings dialog: the save path through the Win32 views -------------
probe click main FlatButton2 >/dev/null
check "the settings dialog opens" probe wait config 30
# Wine may have no default printer; the dialog opens with the stored values all the same.
probe message 3 press >/dev/null
state=$(probe state config | tr -d '\r')
check "the settings dialog has its size and caption" has_line "$state" 'client=294x238 caption=参数设置'
check "stored local mode: 本地打印 checked" has_line "$state" 'RadioButton2 visible=1 rect=178,26,92,17 checked=1 text=本地打印'
check "stored local mode: the address row shows the stored address" has_line "$state" 'edtip visible=1 rect=76,72,185,19 text=192.168.1.5'
check "stored local mode: the port row shows the stored port" has_line "$state" "edtport visible=1 rect=76,97,55,19 text=$port"
check "stored local mode: the printer row at 126 with the stored printer selected" \
  grep -q "^cbxprinter visible=1 rect=76,126,188,[0-9]* items=.*$PAVIX_TEST_CUPS_QUEUE.* selected=[0-9]" <<<"$state"
check "the template check box is hidden and checked" has_line "$state" 'chkuseappmodel visible=0 rect=76,49,146,17 checked=1 text=使用App打印模板'
check "the help link" has_line "$state" 'Label1 visible=1 rect=60,204,219,13 text=不知道怎么配置？点我呀'
check "the service stopped while the dialog is open" probe wait-log "服务已停止" 1
screenshot config settings-local.png

probe click config RadioButton1 >/dev/null
sleep 1
state=$(probe state config | tr -d '\r')
check "云打印 hides the address row" has_line "$state" 'edtip visible=0 rect=76,72,185,19 text=192.168.1.5'
check "云打印 hides the port label" grep -q '^Label3 visible=0 ' <<<"$state"
check "云打印 moves the printer row to 97" grep -q '^Label4 visible=1 rect=29,97,52,13 ' <<<"$state"
screenshot config settings-cloud.png

probe click config RadioButton2 >/dev/null
probe set-text config edtport abc >/dev/null
probe click config FlatButton3 >/dev/null
check "port abc: 请填写正确的端口" message_is "请填写正确的端口"
check "the dialog stays open after a refused save" probe wait config 1
probe set-text config edtip "" >/dev/null
probe click config FlatButton3 >/dev/null
check "no address: 您选择是【本地打印】，请完整填写地址与端口" message_is "您选择是【本地打印】，请完整填写地址与端口"
# The same port as before: the changed address is what this save is about.
probe set-text config edtip 127.0.0.1 >/dev/null
probe set-text config edtport "$port" >/dev/null
probe select config cbxprinter "$PAVIX_TEST_CUPS_QUEUE" >/dev/null
probe click config FlatButton3 >/dev/null
check "a changed address: the rescan message" message_is "本次配置保存成功！请各终端【手机/iPad】等重新扫描二维码"
check "the dialog closes after saving" probe wait-gone config 10
check "the address is stored" \
  bash -c "wine reg query '$settings_key' /v LocalAddr $program_view 2>/dev/null | tr -d '\r' | grep -q ' 127\.0\.0\.1\$'"
check "the service starts again after saving" prints_through "$port"

# Saving the same settings again: 保存成功!
probe click main FlatButton2 >/dev/null
probe wait config 30 >/dev/null
probe message 3 press >/dev/null
probe click config FlatButton3 >/dev/null
check "unchanged settings: 保存成功!" message_is "保存成功!"
probe wait-gone config 10 >/dev/null

# Cancel leaves the service stopped.
probe click main FlatButton2 >/dev/null
probe wait config 30 >/dev/null
probe message 3 press >/dev/null
probe click config FlatButton1 >/dev/null
check "取消 closes the settings dialog" probe wait-gone config 10
check "after 取消 the button reads 开启服务" \
  has_line "$(probe state main | tr -d '\r')" 'FlatButton1 visible=1 rect=353,46,70,25 text=开启服务'
check "after 取消 the service is stopped" refuses_connections "$port"
probe click main FlatButton1 >/dev/null
check "开启服务 starts it again" prints_through "$port"

check "退出 chosen in the tray icon's menu ends the program" exit_server menu
check "退出 stopped the channels" refuses_connections "$port"

# --- A start that cannot serve recovers by itself; a new port applies at once ---
# The settings go through the dialog, so the program writes them itself.
recovery_cases() {
  local held_port new_port holder state
  save_port() {  # port
    probe click main FlatButton2 >/dev/null
    probe wait config 30 >/dev/null
    probe message 3 press >/dev/null
    probe set-text config edtport "$1" >/dev/null
    probe click config FlatButton3 >/dev/null
    message_is "本次配置保存成功！请各终端【手机/iPad】等重新扫描二维码" && probe wait-gone config 10 >/dev/null
  }
  retrying_shown() {
    state=$(probe state main | tr -d '\r')
    has_line "$state" 'lblModel visible=1 rect=81,15,97,13 text=本地打印(重试中)' &&
      has_line "$state" 'FlatButton1 visible=1 rect=353,46,70,25 text=关闭服务'
  }
  no_message_box() { ! probe message 2 >/dev/null; }

  held_port=$(free_port)
  /usr/bin/python3 -c 'import socket, sys, time
s = socket.create_server(("0.0.0.0", int(sys.argv[1])))
time.sleep(600)' "$held_port" &
  holder=$!
  start_server
  check "a held port saved in the dialog" save_port "$held_port"
  check "  ... the log says why the restart cannot serve" probe wait-log "服务启动失败：" 30
  check "  ... the window shows it retrying" retrying_shown
  check "退出 ends the retrying program" exit_server

  start_server
  check "started on a held port: the log says why" probe wait-log "服务启动失败：" 60
  check "  ... the window shows it retrying" retrying_shown
  check "  ... and no message box waits for someone to press it" no_message_box
  screenshot main main-window-retrying.png
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  check "the port freed, the service starts by itself" probe wait-log "服务成功启动" 30
  state=$(probe state main | tr -d '\r')
  check "  ... the mode label reads 本地打印" has_line "$state" 'lblModel visible=1 rect=81,15,97,13 text=本地打印'
  check "  ... the button reads 关闭服务" has_line "$state" 'FlatButton1 visible=1 rect=353,46,70,25 text=关闭服务'
  screenshot main main-window-recovered.png
  check "  ... and it prints" prints_through "$held_port"

  new_port=$(free_port)
  check "a new port saved in the dialog" save_port "$new_port"
  check "  ... serves at once" prints_through "$new_port"
  check "  ... and the old one no longer" refuses_connections "$held_port"
  check "退出 ends the program" exit_server
}
recovery_cases

# --- The installer: Program Files, Start menu, firewall rule; over a running
# copy it closes that through its 退出 and starts the new one; the uninstaller
# closes it too and takes the autostart value and the log-on task away --------
program_files="Program Files"
[[ $arch == i686 && "$(wine_prefix_arch)" != win32 ]] && program_files="Program Files (x86)"
installed="$WINEPREFIX/drive_c/$program_files/Pavix Print Server"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pavix 打印服务器"
autostart_gone() { ! autostart_written; }
makensis -V1 -INPUTCHARSET UTF8 -DARCH="$arch" -DEXE="$exe" -DREADME="$PWD/packaging/windows/README.txt" \
  -DOUTFILE="$scratch/pavix-installer.exe" packaging/windows/installer.nsi

# Exactly one copy runs, the installed program, and its file is this build's.
one_installed_copy() {
  local pids
  pids=$(running_copies)
  [[ $(grep -c . <<<"$pids") -eq 1 ]] || { echo "  (running: $(tr '\n' ' ' <<<"$pids"))" >&2; return 1; }
  tr '\0' ' ' <"/proc/$pids/cmdline" | grep -qF "$program_files\\Pavix Print Server\\pavix-print-server.exe" &&
    cmp -s "$installed/pavix-print-server.exe" "$exe"
}

start_server  # a shop's running copy, as before an upgrade
wine "$scratch/pavix-installer.exe" /S
check "the installer closes the running copy through its 退出" server_ended_cleanly 30 "the installer"
check "the installer starts the installed program" probe wait main 60
wine "$scratch/pavix-installer.exe" /S
probe wait main 60 >/dev/null
check "installed twice over a running copy: one copy runs, the installed one" one_installed_copy
check "the installer puts the read-me beside it" test -f "$installed/README.txt"
check "one Start-menu entry for the program and one for its uninstaller" \
  test "$(find "$menu" -name '*.lnk' | LC_ALL=C sort | tr '\n' '|')" = "$menu/Melvo手机版 Pavix 打印服务器.lnk|$menu/卸载.lnk|"
check "the installed program's autostart value" \
  bash -c "wine reg query '$run_key' /v 'Melvo手机版打印服务器' $run_view 2>/dev/null | tr -d '\r' | grep -qiF 'Pavix Print Server\\pavix-print-server.exe'"
check "one log-on task" task_registered
wine "C:\\$program_files\\Pavix Print Server\\uninstall.exe" /S
timeout 120 wineserver -w
check "uninstalling closes the running copy" test -z "$(running_copies)"
check "uninstalling removes the autostart value" autostart_gone
check "uninstalling removes the log-on task" test -z "$(task_file)"
check "uninstalling removes the program" test ! -e "$installed/pavix-print-server.exe"
check "uninstalling removes the Start-menu entry" test ! -e "$menu"

# --- Cloud printing while every connect to the cloud hangs -----------------
# As when the internet is down and the LAN is up: a loopback listener that
# never accepts, its queue filled so that further SYNs are dropped. Each
# connect of the program waits its whole limit, on a thread of its own: the
# window answers meanwhile, and 退出 ends the program.
hanging="$scratch/hanging-cloud.out"
/usr/bin/python3 -c '
import socket, time
listener = socket.socket(); listener.bind(("127.0.0.1", 0)); listener.listen(0)
port = listener.getsockname()[1]; queued = []
while True:
    attempt = socket.socket(); attempt.settimeout(0.5)
    try:
        attempt.connect(("127.0.0.1", port)); queued.append(attempt)
    except socket.timeout:
        break
print(port, flush=True)
time.sleep(600)' >"$hanging" 2>&1 &
hanging_pid=$!
for _ in $(seq 100); do [[ -s "$hanging" ]] && break; sleep 0.1; done
for pair in PrinterType=1 "PrinterName=$PAVIX_TEST_CUPS_QUEUE"; do
  wine reg add "$settings_key" /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f $program_view >/dev/null 2>&1
done
export PAVIX_CLOUD_HOST=127.0.0.1 PAVIX_CLOUD_PORT="$(head -1 "$hanging")"
start_server
unset PAVIX_CLOUD_HOST PAVIX_CLOUD_PORT
check "cloud mode starts while its connect hangs" probe wait-log "服务成功启动" 60
# Two connects, each hanging for its 10 s limit, and the retry between them.
answers=$(probe answers main 22 100 | tr -d '\r')
check "the main window answers WM_NULL within 100 ms while the connect hangs ($answers)" \
  grep -q ', late 0,' <<<"$answers"
check "the connect did hang to its limit" probe wait-log "云打印错误：connect timed out" 5
check "退出 ends the program while a connect hangs" exit_server
kill "$hanging_pid" 2>/dev/null
wait "$hanging_pid" 2>/dev/null
# --- Clicks while jobs are logging: the stop waits for the log line in hand,
# the service ends stopped, and the window answers all along ---------------
busy_clicks() {
  local port load=() state
  port=$(free_port)
  for pair in PrinterType=2 PrinterModelType=1 LocalAddr=127.0.0.1 "LocalPort=$port" "PrinterName=$PAVIX_TEST_CUPS_QUEUE"; do
    wine reg add "$settings_key" /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f $program_view >/dev/null 2>&1
  done
  # Jobs that are not JSON: two log lines each and nothing printed, as fast as four clients go.
  post_jobs_for() {  # seconds
    local end=$((SECONDS + $1))
    while ((SECONDS < end)); do
      curl -s -m 10 -o /dev/null -H 'Content-Type: application/json' --data-binary 'x' "http://127.0.0.1:$port/"
    done
  }
  job_lines() { probe log main | grep -c '本地打印：收到打印指令'; }
  # Proof that the click meets a busy log: 20 more jobs logged since the load began.
  start_load() {
    local before
    before=$(job_lines)
    load=()
    for _ in 1 2 3 4; do post_jobs_for 60 & load+=($!); done
    for _ in $(seq 100); do (($(job_lines) >= before + 20)) && return 0; sleep 0.1; done
    echo "  (the jobs were not logged)" >&2
    return 1
  }
  stop_load() { kill "${load[@]}" 2>/dev/null; wait "${load[@]}" 2>/dev/null; }

  start_server
  probe wait-log "服务成功启动" 60 >/dev/null
  check "jobs are logging" start_load
  probe click main FlatButton1 >/dev/null
  check "关闭服务 clicked while jobs log: the log says 服务已停止" probe wait-log "服务已停止" 30
  check "  ... the window answers within 100 ms meanwhile" probe answers main 3 100
  stop_load
  check "  ... the service is stopped" refuses_connections "$port"
  check "  ... the button reads 开启服务" \
    has_line "$(probe state main | tr -d '\r')" 'FlatButton1 visible=1 rect=353,46,70,25 text=开启服务'
  probe click main FlatButton1 >/dev/null
  check "  ... and 开启服务 starts it again" prints_through "$port"

  check "jobs are logging again" start_load
  probe click main FlatButton2 >/dev/null
  check "参数设置 clicked while jobs log: the settings dialog opens" probe wait config 30
  probe message 3 press >/dev/null
  check "  ... the service stopped behind it" refuses_connections "$port"
  probe click config FlatButton3 >/dev/null
  check "  ... a save says so" bash -c "wine '$probe_exe' message 20 press | grep -q 保存成功"
  check "  ... and closes the dialog" probe wait-gone config 10
  check "  ... the window answers within 100 ms" probe answers main 3 100
  stop_load
  state=$(probe state main | tr -d '\r')
  check "  ... the button reads 关闭服务" has_line "$state" 'FlatButton1 visible=1 rect=353,46,70,25 text=关闭服务'
  check "  ... and the service serves again" prints_through "$port"
  check "退出 ends the program after the busy clicks" exit_server
}
busy_clicks

# --- The log file: kept across a restart, its folder opened from the tray, a
# folder that cannot be written said once while jobs still print; the saved
# address checked at the start ----------------------------------------------
log_file_cases() {
  local port logs file first_run missing started_before
  port=$(free_port)
  logs="$WINEPREFIX/drive_c/ProgramData/PavixPrintServer/logs"
  file="$logs/pavix-print-server.log"
  for pair in PrinterType=2 PrinterModelType=1 LocalAddr=203.0.113.5 "LocalPort=$port" "PrinterName=$PAVIX_TEST_CUPS_QUEUE"; do
    wine reg add "$settings_key" /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f $program_view >/dev/null 2>&1
  done
  start_server
  check "a start with LocalAddr 203.0.113.5 logs the warning naming it" \
    probe wait-log "本机地址已变更：设置中的地址 203.0.113.5 " 60
  check "  ... and the window shows it" grep -q '^lblAddressWarning visible=1 .* text=本机已无地址 203.0.113.5：' \
    <<<"$(probe state main | tr -d '\r')"
  screenshot main main-window-address-warning.png
  check "  ... the service prints all the same" prints_through "$port"
  first_run=$(probe log main | tr -d '\r')
  check "the log file starts with a UTF-8 byte-order mark" test "$(head -c 3 "$file" | xxd -p)" = efbbbf
  check "退出 ends the first run" exit_server
  started_before=$(grep -c '服务成功启动' "$file")
  start_server
  probe wait-log "服务成功启动" 60 >/dev/null
  # Every line the first run's window showed, time stamp and all, in the file.
  missing=$(grep -cvxFf <(tail -c +4 "$file" | tr -d '\r') <<<"$first_run")
  check "after 退出 and a restart the log file holds the first run's lines ($missing missing)" test "$missing" = 0
  second_run_written() {
    for _ in $(seq 20); do (($(grep -c '服务成功启动' "$file") > started_before)) && return 0; sleep 0.5; done
    return 1
  }
  check "  ... and the second run's after them" second_run_written

  # The tray item goes to the shell, which Wine answers with its file
  # manager on the folder: the call is seen as that process's command line.
  folder_opened() {
    local pid
    for _ in $(seq 40); do
      for pid in $(pgrep -f 'explorer|winefile' || true); do
        tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qi 'PavixPrintServer.logs' && return 0
      done
      sleep 0.5
    done
    echo "  (no process opened the folder; running: $(pgrep -af 'explorer|winefile' | tr '\n' ';'))" >&2
    return 1
  }
  probe post open-log-folder >/dev/null
  check "the tray's 打开日志文件夹 opens the log folder through the shell" folder_opened
  check "退出 ends the second run" exit_server

  # A plain file where the folder belongs: no log file can be made.
  rm -rf "$logs"
  echo "in the way" >"$logs"
  wine reg add "$settings_key" /v LocalAddr /t REG_SZ /d 127.0.0.1 /f $program_view >/dev/null 2>&1
  start_server
  check "an unwritable log folder is said in the window" probe wait-log "日志文件无法写入，日志仅显示在窗口中：" 60
  check "  ... once" test "$(probe log main | tr -d '\r' | grep -c '日志文件无法写入')" = 1
  check "  ... and jobs still print" prints_through "$port"
  check "退出 ends the program without its log file" exit_server
  rm -f "$logs"
}
log_file_cases
# The Win32 log pane with 6,000 wrapped lines (about 80 s under Wine).
check "the log pane keeps about the newest 5,000 whole lines" \
  timeout 600 wine "$PWD/$build/tests/shell/pavix_desktop_tests.exe" --gtest_brief=1
# --- The printer watch: the printer's state beside the mode, one log line a
# change, with the virtual printer's state file; a Wine printer reads ready ---
printer_watch() {
  local port folder="$scratch/watched-printer"
  mkdir -p "$folder"
  port=$(free_port)
  main_shows() {  # pattern seconds
    local end=$((SECONDS + $2))
    while ((SECONDS < end)); do
      probe state main | tr -d '\r' | grep -q "$1" && return 0
      sleep 0.5
    done
    return 1
  }
  # The tip as Wine's shell holds it, in its tray icon's tooltip.
  tray_tip_ends() {  # text seconds
    local end=$((SECONDS + $2)) tip
    while ((SECONDS < end)); do
      tip=$(probe tray-tip | tr -d '\r') && [[ "$tip" == *" - $1" ]] && return 0
      sleep 0.5
    done
    echo "  (tray tip: $tip)" >&2
    return 1
  }
  for pair in PrinterType=2 PrinterModelType=1 LocalAddr=127.0.0.1 "LocalPort=$port" "PrinterName=Pavix Virtual Printer"; do
    wine reg add "$settings_key" /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f $program_view >/dev/null 2>&1
  done
  PAVIX_VIRTUAL_PRINTER_DIR=$(winepath -w "$folder" 2>/dev/null | tr -d '\r')
  export PAVIX_VIRTUAL_PRINTER_DIR
  start_server
  probe wait-log "服务成功启动" 60 >/dev/null
  check "the window shows the printer ready beside the mode" main_shows '^lblPrinterState visible=1 .*text=打印机：正常$' 15
  check "  ... and the tray's tip ends with it" tray_tip_ends 打印机：正常 5
  echo paper-out >"$folder/printer-state"
  check "paper out: one log line" probe wait-log "打印机【Pavix Virtual Printer】：缺纸" 15
  check "  ... and the window shows it" main_shows '^lblPrinterState visible=1 .*text=打印机：缺纸$' 5
  check "  ... and the tray's tip" tray_tip_ends 打印机：缺纸 5
  import -window root "$shots/main-printer-out-of-paper.png" 2>/dev/null
  rm -f "$folder/printer-state"
  check "ready again: one log line" probe wait-log "打印机【Pavix Virtual Printer】：已恢复正常" 15
  check "  ... and the window shows it" main_shows '^lblPrinterState visible=1 .*text=打印机：正常$' 5
  check "  ... and the tray's tip" tray_tip_ends 打印机：正常 5
  check "  ... the paper line was logged once" \
    test "$(probe log main | grep -c '打印机【Pavix Virtual Printer】：缺纸')" -eq 1
  check "退出 ends the program after the printer watch" exit_server
  unset PAVIX_VIRTUAL_PRINTER_DIR

  # A Wine printer (the CUPS queue): GetPrinter level 2 as Wine answers it,
  # which is all Wine tells (README, "The printer watch").
  wine reg add "$settings_key" /v PrinterName /t REG_SZ /d "$PAVIX_TEST_CUPS_QUEUE" /f $program_view >/dev/null 2>&1
  start_server
  probe wait-log "服务成功启动" 60 >/dev/null
  check "a Wine printer reads ready" main_shows '^lblPrinterState visible=1 .*text=打印机：正常$' 15
  check "退出 ends the program after the Wine printer's watch" exit_server
}
printer_watch

# --- At 144 DPI (150 %): the windows and their fonts are laid out 1.5 times
# as large, and the pairing code's modules stay whole pixels ---------------
high_dpi() {
  local view font_key='HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' state
  view=$(wine_reg_view)
  set_dpi() {  # dpi: read by each program as it starts
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f "$view" >/dev/null 2>&1 &&
      wine reg add "$font_key" /v LogPixels /t REG_DWORD /d "$1" /f "$view" >/dev/null 2>&1
  }
  # The code's picture control in the screenshot of its dialog (its window
  # rectangle): every pixel black or white, the code a whole number of pixels
  # a module, each module edge on that grid, at the offset the fit gives.
  whole_modules() {  # png, client width, client height, control left, top, side, module size, offset
    convert "$1" -colorspace Gray -depth 8 pgm:- | /usr/bin/python3 -c '
import sys
data = sys.stdin.buffer.read()
fields, at = [], 0
while len(fields) < 4:  # P5 width height maxval, then one byte a pixel
    while data[at:at + 1].isspace(): at += 1
    end = at
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[at:end]); at = end
at += 1
width, height = int(fields[1]), int(fields[2])
client_w, client_h, left, top, side, module, offset = map(int, sys.argv[1:])
border = (width - client_w) // 2
x0, y0 = border + left, height - border - client_h + top
rows = [data[at + (y0 + y) * width + x0:at + (y0 + y) * width + x0 + side] for y in range(side)]
grey = {v for row in rows for v in row} - {0, 255}
if grey:
    sys.exit(f"grey pixels in the code: {sorted(grey)[:8]}")
dark = [(x, y) for y, row in enumerate(rows) for x, v in enumerate(row) if v == 0]
xs, ys = [x for x, _ in dark], [y for _, y in dark]
code = (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
size = code[2] - code[0]
print(f"  (code {size}x{code[3] - code[1]} px at {code[0]},{code[1]} of the {side} px control)", file=sys.stderr)
if size != code[3] - code[1] or size % 49:
    sys.exit("the code is not a whole number of pixels a module")
if size // 49 != module or code[0] != offset or code[1] != offset:
    sys.exit(f"expected {module} px a module at {offset}, found {size // 49} at {code[0]},{code[1]}")
rows = [row[code[0]:code[2]] for row in rows[code[1]:code[3]]]
columns = [bytes(row[x] for row in rows) for x in range(size)]
for line in rows + columns:
    edges = [i for i in range(1, size) if line[i] != line[i - 1]]
    if any(e % module for e in edges):
        sys.exit(f"a module edge off the {module} px grid: {edges}")
' "${@:2}"
  }

  check "144 DPI set in the registry" set_dpi 144
  start_server
  state=$(probe state main | tr -d '\r')
  # Xvfb's 768 lines hold 1.5 × 533 only in part: Windows too keeps a window
  # within its screen, so the height is whatever the screen leaves.
  check "144 DPI: the main window is 1.5 times as wide" grep -q '^client=660x' <<<"$state"
  check "  ... its buttons 1.5 times as large, at 1.5 times their places" \
    grep -q '^FlatButton1 visible=1 rect=530,69,105,38 ' <<<"$state"
  check "  ... the log pane too" grep -q '^Memo visible=1 rect=0,119,660,681 ' <<<"$state"
  screenshot main main-window-144dpi.png

  probe click main FlatButton4 >/dev/null
  probe message 5 press >/dev/null  # 127.0.0.1 may be said to be none of the PC's addresses
  check "144 DPI: the pairing dialog opens" probe wait qrcode 30
  state=$(probe state qrcode | tr -d '\r')
  check "  ... 1.5 times its size" has_line "$state" 'client=392x516 caption=二维码'
  check "  ... the picture control 330 × 330 at 29, 11" has_line "$state" 'Image visible=1 rect=29,11,330,330 text='
  screenshot qrcode pairing-dialog-144dpi.png
  probe pairing-text >"$scratch/pairing-expected-144.txt"
  zbarimg -q --raw "$shots/pairing-dialog-144dpi.png" >"$scratch/pairing-seen-144.txt" 2>/dev/null
  check "  ... the code decodes to the pairing text" \
    bash -c "cmp <(head -c -1 '$scratch/pairing-seen-144.txt') '$scratch/pairing-expected-144.txt'"
  # 330 px hold 57 modules (the quiet zone's 8 included) at 5 px: 22 px spare
  # either side, the code 4 modules further in.
  check "  ... its modules 5 whole pixels, on white, centred" \
    whole_modules "$shots/pairing-dialog-144dpi.png" 392 516 29 11 330 5 42
  probe click qrcode FlatButton1 >/dev/null
  probe wait-gone qrcode 10 >/dev/null
  # And at 96 DPI, from the screenshot taken then: 3 px, not the 3.86 a stretch would give.
  check "96 DPI: the pairing code's modules 3 whole pixels, on white, centred" \
    whole_modules "$shots/pairing-dialog.png" 261 344 19 7 220 3 36

  probe click main FlatButton2 >/dev/null
  check "144 DPI: the settings dialog opens" probe wait config 30
  probe message 3 press >/dev/null
  state=$(probe state config | tr -d '\r')
  check "  ... 1.5 times its size" has_line "$state" 'client=441x357 caption=参数设置'
  check "  ... the address row at 1.5 times its place" grep -q '^edtip visible=1 rect=114,108,278,29 ' <<<"$state"
  screenshot config settings-144dpi.png
  probe click config FlatButton1 >/dev/null
  probe wait-gone config 10 >/dev/null
  check "退出 ends the program at 144 DPI" exit_server
  check "96 DPI set back in the registry" set_dpi 96
}
high_dpi
echo "Desktop screenshots in $shots"
checks_summary
