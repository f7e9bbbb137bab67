#!/usr/bin/env bash
# The program against settings files as power cuts, editors and other
# systems leave them: random bytes, cut at every line and inside each value,
# a registry editor's UTF-16LE export, a folder, a read-only place and 4 MB of
# values. After every read the file is byte for byte what it was; what cannot
# be read is said in one line with its line number, and what can be read is
# used.
#   DamagedSettings.sh PROGRAM
set -uo pipefail

source "$(dirname "$0")/../../support/Checks.sh"
make_scratch server_pid
chmod 755 "$scratch"  # the read-only case runs as another user, who needs the program too
cp "$1" "$scratch/pavix-print-server"
program="$scratch/pavix-print-server"

export PAVIX_AUTOSTART_DIR="$scratch/autostart"
export PAVIX_VIRTUAL_PRINTER_DIR="$scratch/printer"
export XDG_RUNTIME_DIR="$scratch/run"
export PAVIX_CODEPAGE=UTF-8 LC_ALL=C.UTF-8
export PATH="/usr/bin:/bin"  # no browser: the help page opens nowhere
mkdir -p "$PAVIX_AUTOSTART_DIR" "$PAVIX_VIRTUAL_PRINTER_DIR" "$XDG_RUNTIME_DIR"
chmod 1777 "$PAVIX_AUTOSTART_DIR" "$PAVIX_VIRTUAL_PRINTER_DIR" "$XDG_RUNTIME_DIR"
port=$(free_port)

# A good file, as the program writes it, with the identity made.
mkdir -p "$scratch/good"
export PAVIX_SETTINGS_FILE="$scratch/good/settings.reg"
"$program" settings PrinterType=2 LocalAddr=127.0.0.1 LocalPort="$port" PrinterName="Pavix Virtual Printer" >/dev/null
"$program" pairing --pbm >/dev/null
good="$scratch/good/settings.reg"
"$program" settings >"$scratch/good.out"
check "the good file holds six settings" test "$(wc -l <"$scratch/good.out")" -eq 6

# As another user (the service's only-reading case) or as ourselves; setpriv
# execs the program, so a background run's process id is the program's.
as_user=()
run() { "${as_user[@]}" "$program" "$@"; }
# The last run's log goes first: until the new server's shell has opened the
# file anew, a wait for a line would find the old run's.
start_server() {
  rm -f "$scratch/log.out"
  "${as_user[@]}" "$program" --headless >"$scratch/log.out" 2>"$scratch/messages.out" &
  server_pid=$!
}

# `settings` on FILE: status, output and messages in $scratch/run.{status,out,err}.
read_settings() {  # file
  export PAVIX_SETTINGS_FILE=$1
  run settings >"$scratch/run.out" 2>"$scratch/run.err"
  echo $? >"$scratch/run.status"
}

# The headless server on FILE until its log has `pattern`; then SIGTERM.
headless_until() {  # file, pattern
  export PAVIX_SETTINGS_FILE=$1
  start_server
  local found=0
  wait_for "$scratch/log.out" "$2" 10 || found=1
  kill -TERM "$server_pid" 2>/dev/null
  server_ended_cleanly 5 SIGTERM || found=1
  return $found
}

unchanged() { cmp -s "$1" "$2"; }

# --- Files that cannot be used -------------------------------------------------
damaged() {  # name, file, expected message (a grep -E pattern), line of the log
  local name=$1 file=$2 message=$3
  cp -a "$file" "$scratch/before"
  read_settings "$file"
  check "$name: settings ends with status 1, not a crash" test "$(cat "$scratch/run.status")" -eq 1
  check "  ... saying where" grep -Eqx "$message" "$scratch/run.err"
  check "  ... in one line" test "$(wc -l <"$scratch/run.err")" -eq 1
  export PAVIX_SETTINGS_FILE=$file
  run settings LocalPort=9999 >"$scratch/save.out" 2>&1
  check "  ... a change is refused with status 1" test $? -eq 1
  for pairing in "" "--png $scratch/pairing.png"; do
    # shellcheck disable=SC2086  # the option and its file are two words
    run pairing $pairing >/dev/null 2>"$scratch/pairing.err"
    check "  ... pairing $pairing ends with status 1 saying the same" \
      test $? -eq 1 -a "$(cat "$scratch/pairing.err")" = "$(cat "$scratch/run.err")"
  done
  if [[ -d "$file" ]]; then
    check "  ... the folder is left as it was" test -z "$(ls -A "$file")"
  else
    check "  ... the file is byte for byte as it was" unchanged "$file" "$scratch/before"
  fi
  rm -rf "$scratch/before"
}

damaged_headless() {  # name, file, expected message
  local name=$1 file=$2 message=$3
  cp -a "$file" "$scratch/before"
  check "$name: the server logs it with a time stamp" \
    headless_until "$file" "  设置文件"
  check "  ... the very line" grep -Eq "^[0-9/: ]+  $message\$" "$scratch/log.out"
  check "  ... and does not start or pretend nothing is set up" \
    test -z "$(grep -E '服务成功启动|请先进行参数设置' "$scratch/log.out")"
  check "  ... the file is byte for byte as it was" unchanged "$file" "$scratch/before"
  rm -rf "$scratch/before"
}

mkdir -p "$scratch/bad"
bad="$scratch/bad/settings.reg"

{ printf '\001'; head -c 4096 /dev/urandom; } >"$bad"
damaged "random bytes" "$bad" "设置文件有误，未作任何改动：$bad 第 1 行：第一行应为 Windows Registry Editor Version 5.00"
damaged_headless "random bytes" "$bad" "设置文件有误，未作任何改动：$bad 第 1 行：第一行应为 Windows Registry Editor Version 5.00"

# Inside each value: half of its line.
lines=$(wc -l <"$good")
last=0
for ((line = 1; line <= lines; line++)); do
  text=$(sed -n "${line}p" "$good")
  [[ "$text" == \"*\"=\"* ]] || continue
  { head -n $((line - 1)) "$good"; printf '%s' "${text:0:$((${#text} / 2 + 4))}"; } >"$bad"
  damaged "cut inside line $line" "$bad" "设置文件有误，未作任何改动：$bad 第 $line 行：.*"
  last=$line
done
# The last value is the identity: cut inside its quotes.
damaged_headless "cut inside line $last" "$bad" "设置文件有误，未作任何改动：$bad 第 $last 行：引号没有结束"

{ cat "$good"; echo '"LocalPort"=8213'; } >"$bad"
damaged "a value without quotes" "$bad" "设置文件有误，未作任何改动：$bad 第 $((lines + 1)) 行：值的数据无效或不完整"

rm -f "$bad"
mkdir "$bad"
damaged "a folder in its place" "$bad" "设置文件无法读取：$bad \\(Is a directory\\)"
rmdir "$bad"

# --- Files that can be used ------------------------------------------------------
readable() {  # name, file, expected output
  local name=$1 file=$2 expected=$3
  cp -a "$file" "$scratch/before"
  read_settings "$file"
  check "$name: settings reads it" test "$(cat "$scratch/run.status")" -eq 0
  check "  ... all of it" diff "$expected" "$scratch/run.out"
  check "  ... and says nothing else" test ! -s "$scratch/run.err"
  check "  ... the file is byte for byte as it was" unchanged "$file" "$scratch/before"
  rm -f "$scratch/before"
}

# Cut at each line's end: what is left is read, and nothing else.
for ((line = 1; line <= lines; line++)); do
  head -n "$line" "$good" >"$bad"
  export PAVIX_SETTINGS_FILE=$bad
  grep -F -f <(sed -n 's/^"\([^"]*\)"=.*/\1=/p' "$bad") "$scratch/good.out" >"$scratch/expected.out"
  readable "cut after line $line" "$bad" "$scratch/expected.out"
done

{ printf '\377\376'; sed 's/$/\r/' "$good" | iconv -f UTF-8 -t UTF-16LE; } >"$bad"
readable "a UTF-16LE export with a byte-order mark" "$bad" "$scratch/good.out"
cp "$bad" "$scratch/before"
check "  ... the server reads it and starts" headless_until "$bad" "  服务成功启动"
check "  ... the file is byte for byte as it was" unchanged "$bad" "$scratch/before"
rm -f "$scratch/before"

# 4 MB of values beside the settings.
{ cat "$good"; /usr/bin/python3 -c '
import random, sys
random.seed(3)
out, size = [], 0
while size < 4 * 1024 * 1024:
    line = "\"Value%d\"=\"%s\"\n" % (random.randrange(10**9), "x" * random.randrange(24, 64))
    out.append(line); size += len(line)
sys.stdout.write("".join(out))'; } >"$bad"
readable "4 MB of values" "$bad" "$scratch/good.out"
started=$(date +%s%N)
"$program" settings >/dev/null
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
echo "     (settings read $(stat -c %s "$bad") bytes in $elapsed_ms ms, start and exit included)"
# The figure above is the measure; the bound only catches a parse that grows
# faster than the file (the quadratic one took a minute) in sanitizer builds too.
check "  ... without a parse that grows faster than the file (bound: 20 s)" test "$elapsed_ms" -lt 20000
check "  ... the server reads it and starts" headless_until "$bad" "  服务成功启动"

# Saves killed at any moment: the file is always whole, and the next save
# clears the temporary files they left.
mkdir -p "$scratch/killed"
cp "$good" "$scratch/killed/settings.reg"
export PAVIX_SETTINGS_FILE="$scratch/killed/settings.reg"
whole=0
for ((round = 1; round <= 30; round++)); do
  "$program" settings LocalPort=$((20000 + round)) >/dev/null 2>&1 &
  saver=$!
  sleep "0.0$((RANDOM % 10))"
  kill -KILL "$saver" 2>/dev/null
  wait "$saver" 2>/dev/null
  "$program" settings >/dev/null 2>&1 && whole=$((whole + 1))
done
left=$(find "$scratch/killed" -name 'settings.reg.tmp-*' | wc -l)
echo "     ($left temporary files left by 30 killed saves; one more is planted as a killed save leaves it)"
echo "half a file" >"$scratch/killed/settings.reg.tmp-Ab12Cd"
check "saves killed at any moment leave a whole file" test "$whole" -eq 30
"$program" settings LocalPort="$port" >/dev/null 2>&1
check "  ... and the next save removes what they left" \
  test -z "$(find "$scratch/killed" -name 'settings.reg.tmp-*')" -a "$("$program" settings | grep -c .)" -eq 6

# A place this user may read but not write, as the service user has it.
mkdir -p "$scratch/readonly"
cp "$good" "$scratch/readonly/settings.reg"
chmod 644 "$scratch/readonly/settings.reg"
if ((EUID == 0)); then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
  chmod 555 "$scratch/readonly"
fi
# Its own autostart folder: the sticky one above holds our entry, which it may not replace.
export PAVIX_AUTOSTART_DIR="$scratch/autostart-readonly"
mkdir -p "$PAVIX_AUTOSTART_DIR"
chmod 1777 "$PAVIX_AUTOSTART_DIR"
readable "a read-only place" "$scratch/readonly/settings.reg" "$scratch/good.out"
export PAVIX_SETTINGS_FILE="$scratch/readonly/settings.reg"
start_server
if wait_for "$scratch/log.out" "  服务成功启动" 10; then
  reply=$(curl -sS -H 'Content-Type: application/json' --data-binary '[[27,64]]' "http://127.0.0.1:$port/")
  check "  ... the server reads it and prints" test "$reply" = '{"RetCode":0,"RetMessage":"打印成功"}'
else
  check "  ... the server reads it and starts" false
fi
kill -TERM "$server_pid"
check "  ... and ends cleanly" server_ended_cleanly 5 SIGTERM
run settings LocalPort=9999 >"$scratch/save.out" 2>&1
check "  ... a change fails with status 1" test $? -eq 1
check "  ... saying so" grep -q "保存失败" "$scratch/save.out"
check "  ... the file is byte for byte as it was" unchanged "$scratch/readonly/settings.reg" "$good"
as_user=()
chmod 755 "$scratch/readonly"

checks_summary
