#!/usr/bin/env bash
# `settings` on a shop box whose only printer is a raw CUPS queue set up
# without a default: the stored values and the proposed address load as they
# do with a default, the printer is the one given, and nothing is said on
# stderr. Run beside the tests' private scheduler by pavix_cups_relay, which
# names its queue in PAVIX_TEST_CUPS_QUEUE.
#   RawQueueSettings.sh PROGRAM
set -uo pipefail

program=$1
source "$(dirname "$0")/../../support/Checks.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

queue=$PAVIX_TEST_CUPS_QUEUE
unset PAVIX_VIRTUAL_PRINTER_DIR  # it would stand in as the default
export PAVIX_CODEPAGE=UTF-8 LC_ALL=C.UTF-8
export HOME="$scratch"  # no lpoptions of ours choose a default either
export PATH="/usr/bin:/bin"
export PAVIX_SETTINGS_FILE="$scratch/settings.reg"

check "the scheduler has the queue and no default" \
  test "$(lpstat -d 2>&1; lpstat -p "$queue" >/dev/null 2>&1 && echo queue)" = $'no system default destination\nqueue'

# Set up once in cloud mode, with an address the dialog must not replace.
cat >"$PAVIX_SETTINGS_FILE" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SoftWare\PavixRuzadOridova]
"PrinterType"="1"
"PrinterModelType"="1"
"LocalAddr"="10.1.2.3"
"ESN"="0F3C2A44-8B1D-4E5F-9A6B-7C8D9E0F1A2B"
REG
"$program" settings PrinterType=2 PrinterName="$queue" LocalPort=8213 >"$scratch/out" 2>"$scratch/err"
check "settings saves with status 0" test $? -eq 0
check "  ... says the app must scan again" \
  test "$(cat "$scratch/out")" = "本次配置保存成功！请各终端【手机/iPad】等重新扫描二维码"
check "  ... and nothing on stderr" test ! -s "$scratch/err"
"$program" settings >"$scratch/stored"
check "  ... stored the stored address, the given port and queue" diff - "$scratch/stored" <<EOF_STORED
PrinterType=2
PrinterModelType=1
LocalAddr=10.1.2.3
LocalPort=8213
PrinterName=$queue
ESN=0F3C2A44-8B1D-4E5F-9A6B-7C8D9E0F1A2B
EOF_STORED

"$program" settings PrinterType=1 >"$scratch/out" 2>"$scratch/err"
check "switching to cloud printing keeps the stored queue" \
  test $? -eq 0 -a ! -s "$scratch/err" -a "$(sed -n 's/^PrinterName=//p' <("$program" settings))" = "$queue"

# The command of a fresh box: the address is the proposed one, an address
# of an interface that is up (hostname -I lists them).
rm -f "$PAVIX_SETTINGS_FILE"
"$program" settings PrinterType=2 PrinterName="$queue" LocalPort=8213 >"$scratch/out" 2>"$scratch/err"
status=$?
addresses=" $(hostname -I 2>/dev/null) "
if [[ "$addresses" =~ [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+ ]]; then
  check "a fresh box saves with the proposed address" test $status -eq 0 -a ! -s "$scratch/err"
  proposed=$(sed -n 's/^LocalAddr=//p' <("$program" settings))
  check "  ... which is one of the host's ($proposed)" test -n "$proposed" -a -z "${addresses##* $proposed *}"
else
  echo "     (this host has no IPv4 address to propose: the fresh-box case is not run)"
fi

checks_summary
