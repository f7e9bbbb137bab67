# Sourced by the scripted tests: named checks, counted, and the closing line,
# with the waits and the scratch folder they share.

failures=0 checks=0

check() {  # description, command...
  local what=$1
  shift
  checks=$((checks + 1))
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    failures=$((failures + 1))
  fi
}

# "N passed, M failed"; true when none failed.
checks_summary() {
  echo "$((checks - failures)) passed, $failures failed"
  ((failures == 0))
}

# A loopback port that nothing listens on now.
free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Waits up to `seconds` for the server started as $server_pid to end; true
# when it did, with status 0. `what` (what ended it) goes into the failure
# message. Clears server_pid once the server is gone.
server_ended_cleanly() {  # seconds, what
  local seconds=$1 what=$2 status
  for _ in $(seq $((seconds * 20))); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$server_pid" 2>/dev/null; then
    echo "  (still running $seconds s after $what)" >&2
    return 1
  fi
  wait "$server_pid"
  status=$?
  server_pid=""
  [[ $status -eq 0 ]] || { echo "  (exit status $status after $what)" >&2; return 1; }
}

# Waits up to `seconds` for `count` (default 1) lines of `file` to match
# `pattern`; on a time-out shows the file, to say what came instead.
wait_for() {  # file, pattern, seconds[, count]
  local deadline=$((SECONDS + $3)) count=${4:-1} found
  while ((SECONDS < deadline)); do
    found=$(grep -c -- "$2" "$1" 2>/dev/null)
    ((${found:-0} >= count)) && return 0
    sleep 0.1
  done
  if ((count == 1)); then
    echo "  (no '$2' in $1 after $3 s:)" >&2
  else
    echo "  (not $count x '$2' in $1 after $3 s:)" >&2
  fi
  sed 's/^/  | /' "$1" >&2
  return 1
}

# Makes $scratch, a fresh folder, and sets the named variables to "". At
# exit the processes whose ids they hold then are killed and waited for, and
# the folder is removed: a failed check leaves no server running.
make_scratch() {  # pid variable...
  scratch=$(mktemp -d)
  scratch_pids=("$@")
  local name
  for name in "${scratch_pids[@]}"; do printf -v "$name" ''; done
  trap remove_scratch EXIT
}

remove_scratch() {
  local name
  for name in "${scratch_pids[@]}"; do
    [[ -n "${!name:-}" ]] && kill -KILL "${!name}" 2>/dev/null
  done
  wait 2>/dev/null
  rm -rf "$scratch"
}

# The program's settings, autostart entry, printer folder (made) and runtime
# files all in $scratch, its texts in UTF-8, and no browser on PATH: the help
# page opens nowhere.
program_in_scratch() {
  export PAVIX_SETTINGS_FILE="$scratch/settings.reg"
  export PAVIX_AUTOSTART_DIR="$scratch/autostart"
  export PAVIX_VIRTUAL_PRINTER_DIR="$scratch/printer"
  export XDG_RUNTIME_DIR="$scratch"
  export PAVIX_CODEPAGE=UTF-8 LC_ALL=C.UTF-8
  export PATH="/usr/bin:/bin"
  mkdir -p "$PAVIX_VIRTUAL_PRINTER_DIR"
}
