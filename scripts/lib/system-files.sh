# Sourced by the test command: tests touch nothing outside their own folders,
# so whatever they leave changed under /etc, /run or /var is a fault.
#   system_files_snapshot FILE    lists those folders' files with size and time
#   system_files_unchanged FILE   true when the listing is as in FILE; shows
#                                 what changed otherwise

# What the system itself changes while the tests run (logs, services'
# state), and what a test may change on purpose: extended regular
# expressions, matched against the start of each changed path. A test that
# installs a package and purges it again at its end adds its paths here,
# with a comment naming the test.
system_files_allowed=(
  '/var/log/'
  '/var/tmp/'
  '/var/cache/fontconfig/'
  '/var/lib/systemd/'
  '/run/user/'
  '/run/systemd/'
  '/run/postgresql/'
  '/run/dbus/'
  # scripts/test-linux-package.sh installs the package and purges it again:
  # dpkg's own state, man-db's cache, and the system user Debian keeps.
  '/var/lib/dpkg/'
  '/var/cache/man/'
  '/etc/(passwd|group|shadow|gshadow)-?$'
)

system_files_snapshot() {  # file
  find /etc /run /var -xdev \( -type f -o -type l \) -printf '%p\t%s\t%T@\n' 2>/dev/null | sort >"$1"
}

system_files_unchanged() {  # file
  local allowed changed
  allowed="^($(IFS='|'; echo "${system_files_allowed[*]}"))"
  changed=$(system_files_snapshot /dev/stdout | diff "$1" - | sed -n 's/^[<>] \([^\t]*\)\t.*/\1/p' | sort -u |
            grep -Ev "$allowed" || true)
  [[ -z "$changed" ]] && return 0
  echo "Files under /etc, /run or /var changed while the tests ran:" >&2
  echo "$changed" >&2
  return 1
}
