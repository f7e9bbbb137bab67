#!/usr/bin/env bash
# The Debian package as an administrator meets it: built, checked by lintian,
# installed with dpkg -i, its service run as its own user beside a private
# CUPS scheduler (systemd is not PID 1 here, so the test plays systemd's
# part: the notification socket, the runtime folder, the user), reloaded,
# stopped, then removed and purged.
#   test-linux-package.sh [BUILD_DIR]
# Needs root on a machine without the package, the packages of
# `scripts/install-deps.sh test` (lintian, cups, curl, python3) and a build
# folder with the tests (default build/native, which is configured and
# reused); takes about a minute beyond building. Leaves the machine as it
# found it, apart from the system user "pavix-print-server", which Debian
# keeps after a purge.
set -uo pipefail
cd "$(dirname "$0")/.."
source tests/support/Checks.sh

user=pavix-print-server
settings=/etc/pavix-print-server/settings.reg
runtime=/run/pavix-print-server

user_exists() { getent passwd "$user" >/dev/null; }

# dpkg with its output in the log, waiting (up to 2 minutes) while another
# package tool holds dpkg's lock; the output is shown when it fails.
dpkg_logged() {  # log, dpkg arguments...
  local log=$1 status
  shift
  for _ in $(seq 120); do
    dpkg "$@" >"$log" 2>&1
    status=$?
    grep -q "dpkg frontend lock\|dpkg status database is locked" "$log" || break
    sleep 1
  done
  ((status == 0)) || sed 's/^/  | /' "$log" >&2
  return $status
}

# --- The service run, beside the private scheduler the relay started ---------------
if [[ "${1:-}" == --under-cups ]]; then
  scratch=$2
  queue=$PAVIX_TEST_CUPS_QUEUE jobs=$PAVIX_TEST_CUPS_JOBS
  server_pid="" listener_pid=""
  made_runtime=""
  finish() {
    [[ -n "$server_pid" ]] && kill -KILL "$server_pid" 2>/dev/null
    [[ -n "$listener_pid" ]] && kill -KILL "$listener_pid" 2>/dev/null
    wait 2>/dev/null
    [[ -n "$made_runtime" ]] && rm -rf "$runtime"
  }
  trap finish EXIT
  states() { grep -v 'WATCHDOG=1\|STATUS=\|listening' "$scratch/notify.out" | cut -d' ' -f2 | paste -sd' '; }
  post() {  # port
    curl -sS -m 5 -H 'Content-Type: application/json' --data-binary '[[27,64],[80,10]]' "http://127.0.0.1:$1/"
  }
  old_port=$(free_port) new_port=$(free_port)
  while [[ "$new_port" == "$old_port" ]]; do new_port=$(free_port); done

  # The queue as most CUPS set-ups have it: the default printer too.
  /usr/sbin/lpadmin -h "$CUPS_SERVER" -d "$queue" || exit 1
  pavix-print-server settings PrinterType=2 LocalAddr=127.0.0.1 LocalPort="$old_port" PrinterName="$queue" \
    >"$scratch/set.out" 2>&1
  check "root configures the installed program with the CUPS queue" \
    grep -qx "本次配置保存成功！请各终端【手机/iPad】等重新扫描二维码" "$scratch/set.out"

  # What systemd does for the unit: its runtime folder, its user, its environment.
  [[ -e "$runtime" ]] || made_runtime=yes
  install -d -o "$user" -g "$user" -m 0755 "$runtime"
  /usr/bin/python3 tests/shell/posix/NotifyListener.py "$scratch/notify.sock" 90 >"$scratch/notify.out" &
  listener_pid=$!
  wait_for "$scratch/notify.out" "^listening" 10 || exit 1
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/nonexistent LC_ALL=C.UTF-8 CUPS_SERVER="$CUPS_SERVER" \
    NOTIFY_SOCKET="$scratch/notify.sock" WATCHDOG_USEC=500000 RUNTIME_DIRECTORY="$runtime" \
    setpriv --reuid="$user" --regid="$user" --init-groups --no-new-privs \
    /usr/bin/pavix-print-server --service >"$scratch/log.out" 2>&1 &
  server_pid=$!

  check "the service sends READY=1" wait_for "$scratch/notify.out" " READY=1$" 15
  check "  ... having read the root-owned settings: it started" grep -q "  服务成功启动$" "$scratch/log.out"
  check "  ... and serves a job: the success reply" test "$(post "$old_port")" = '{"RetCode":0,"RetMessage":"打印成功"}'
  check "  ... whose bytes reach the printer behind the CUPS queue" \
    bash -c 'for _ in $(seq 100); do [[ -s "$0/000001.prn" ]] && break; sleep 0.1; done; [[ "$(xxd -p "$0/000001.prn")" == 1b40500a ]]' "$jobs"
  check "  ... as the user $user" test "$(stat -c %U "/proc/$server_pid")" = "$user"
  check "WATCHDOG=1 keeps coming" wait_for "$scratch/notify.out" " WATCHDOG=1$" 5 6
  longest=$(awk '/WATCHDOG=1/ { if (last != "") { gap = ($1 - last) * 1000; if (gap > max) max = gap } last = $1 }
                 END { printf "%d", max }' "$scratch/notify.out")
  check "  ... within the 500 ms it was given (longest gap ${longest} ms)" test "$longest" -lt 500
  check "the service wrote nothing: no autostart entry" test ! -e /etc/xdg/autostart/pavix-print-server.desktop

  pavix-print-server settings LocalPort="$new_port" >"$scratch/port.out" 2>&1
  check "settings LocalPort=<new> tells the running service" \
    grep -qx "已通知正在运行的打印服务器立即使用新配置" "$scratch/port.out"
  check "  ... which reloads: RELOADING=1 then READY=1" wait_for "$scratch/notify.out" " READY=1$" 15 2
  check "  ... in that order" test "$(states)" = "READY=1 RELOADING=1 READY=1"
  check "  ... and its status names the new port" \
    bash -c 'grep " STATUS=" "$0" | tail -1 | grep -q "端口 $1，"' "$scratch/notify.out" "$new_port"
  check "  ... and serves on the new port" test "$(post "$new_port")" = '{"RetCode":0,"RetMessage":"打印成功"}'
  check "  ... while the old one is refused" test -z "$(post "$old_port" 2>/dev/null)"

  kill -TERM "$server_pid"
  check "SIGTERM ends the service cleanly" server_ended_cleanly 5 SIGTERM
  check "  ... after STOPPING=1" wait_for "$scratch/notify.out" " STOPPING=1$" 2
  checks_summary
  exit
fi

# --- Build, check, install ------------------------------------------------------------
dir=${1:-build/native}
[[ $(id -u) -eq 0 ]] || { echo "test-linux-package.sh: needs root (it installs the package)" >&2; exit 2; }
if dpkg-query -W -f='${Status}' pavix-print-server 2>/dev/null | grep -q installed; then
  echo "test-linux-package.sh: pavix-print-server is installed already; this test needs a machine without it" >&2
  exit 2
fi
[[ -f "$dir/CMakeCache.txt" ]] ||
  cmake --preset native -B "$dir" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$dir" -j "$(nproc)" --target pavix_cups_relay >/dev/null || exit 1
deb=$(scripts/package-linux.sh "$dir" | tail -1) || exit 1
echo "=== $deb"

scratch=$(mktemp -d)
chmod 0755 "$scratch"  # the service's user reaches the notification socket in it
cleanup() {
  dpkg-query -W -f='${Status}' pavix-print-server 2>/dev/null | grep -q "installed" &&
    dpkg_logged "$scratch/cleanup.out" -P pavix-print-server
  rm -rf "$scratch"
}
trap cleanup EXIT

lintian --fail-on error,warning "$deb" >"$scratch/lintian.out" 2>&1
check "lintian finds no error or warning" test $? -eq 0
sed 's/^/  | /' "$scratch/lintian.out"

check "dpkg -i installs the package" dpkg_logged "$scratch/install.out" -i "$deb"
dpkg-query -W -f='${Status}' pavix-print-server 2>/dev/null | grep -q "install ok installed" || {
  echo "  (not installed: nothing more to test)" >&2
  checks_summary
  exit 1
}
check "the system user exists" user_exists
check "  ... a system account without a login" \
  bash -c '[[ $(getent passwd "$0" | cut -d: -f3) -lt 1000 && $(getent passwd "$0" | cut -d: -f7) == */nologin ]]' "$user"
for file in /usr/bin/pavix-print-server /lib/systemd/system/pavix-print-server.service \
            /usr/share/man/man1/pavix-print-server.1.gz /usr/share/doc/pavix-print-server/README.Debian; do
  check "installed: $file" test -s "$file"
done
check "the settings folder: root writes, the service's group reads" \
  test "$(stat -c '%U:%G %a' /etc/pavix-print-server)" = "root:$user 750"
check "systemd-analyze verify accepts the unit" systemd-analyze verify /lib/systemd/system/pavix-print-server.service
check "the machine identity is in the settings file" grep -Eq '^"ESN"="[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"' "$settings"
esn=$(grep '^"ESN"' "$settings")
check "--help lists the commands" bash -c 'pavix-print-server --help | grep -q -- "--service" && pavix-print-server --help | grep -q "settings"'
check "the manual page lists them too" bash -c 'zcat /usr/share/man/man1/pavix-print-server.1.gz | grep -q "^.B esn"'
setpriv --reuid="$user" --regid="$user" --init-groups env HOME=/nonexistent \
  pavix-print-server settings LocalPort=1234 >"$scratch/user-write.out" 2>&1
check "the service's user cannot change the settings" test $? -eq 1
check "  ... but reads them" bash -c 'setpriv --reuid="$0" --regid="$0" --init-groups pavix-print-server settings | grep -q "^ESN="' "$user"

tests_dir="$dir/tests/support/pavix_cups_relay"
"$tests_dir" receipt "$scratch/jobs" bash "$0" --under-cups "$scratch" | tee "$scratch/service.out" | grep -v "passed, .* failed$"
service_summary=$(tail -1 "$scratch/service.out")
service_failed=$(sed -n 's/.* passed, \([0-9]*\) failed$/\1/p' <<<"$service_summary")
check "the service run ($service_summary)" test "${service_failed:-1}" -eq 0

# --- Remove and purge ---------------------------------------------------------------------
check "dpkg -r removes the package" dpkg_logged "$scratch/remove.out" -r pavix-print-server
check "  ... the program and the unit" test ! -e /usr/bin/pavix-print-server -a ! -e /lib/systemd/system/pavix-print-server.service
check "  ... keeps the settings with their identity" grep -qx "$esn" "$settings"
check "  ... and the user" user_exists
check "dpkg -P purges it" dpkg_logged "$scratch/purge.out" -P pavix-print-server
check "  ... with the settings folder" test ! -e /etc/pavix-print-server
check "  ... leaving no systemd mask or state behind" \
  bash -c '! ls /etc/systemd/system/pavix-print-server.service /var/lib/systemd/deb-systemd-helper-*/*pavix* 2>/dev/null | grep -q .'
check "  ... keeping the user, as Debian does" user_exists
checks_summary
