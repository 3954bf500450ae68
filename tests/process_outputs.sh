#!/usr/bin/env bash
# What reaches the reader of a run, checked on a real process: an output
# file that is a FIFO or a pipe named as /dev/stdout (the page reaches its
# reader whole, a reader that leaves ends the run), and report lines on
# standard error that a file name cannot forge. Checks that need a FIFO or
# /dev/stdout are skipped where the machine has none; the script then ends
# with status 77 (skipped) and says why.
#   tests/process_outputs.sh path/to/lpplot
set -u
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 path/to/lpplot" >&2
  exit 2
fi
bin=$(realpath "$1")
# shellcheck source=tests/check_steps.sh
source "$(dirname "$0")/check_steps.sh"

same() {  # name, expected bytes (printf format), actual file
  if cmp -s <(printf "$2") "$3"; then
    pass "$1"
  else
    fail "$1:"
    od -c "$3" | head -n 8
  fi
}

printf '1 2\n2 3\n' >data.dat
# The table as a disk file receives it: every record keeps its leading blank.
file_table='        1.000000        2.000000\r\n        2.000000        3.000000\r\n'

# --- a FIFO as the output file ---------------------------------------------------
# The run waits in the opening until a reader comes, and the reader gets the
# whole table. A program that held the FIFO's read end itself would end at
# once with status 0 and the table lost.
if mkfifo late.fifo 2>/dev/null; then
  "$bin" data.dat -n -o late.fifo >out.txt 2>err.txt &
  pid=$!
  waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 100 ]; do
    case $(cat "/proc/$pid/wchan" 2>/dev/null) in
      wait_for_partner | fifo_open) break ;;
    esac
    sleep 0.05
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    pass "FIFO output: the run waits for a reader"
    timeout 20 cat late.fifo >got.txt
    wait "$pid"
    status=$?
    [ "$status" = 0 ] && pass "FIFO output: status 0" || fail "FIFO output: status $status"
    same "FIFO output: the reader gets the whole table" "$file_table" got.txt
    same "FIFO output: nothing on standard error" '' err.txt
  else
    wait "$pid"
    fail "FIFO output: the run ended (status $?) before any reader came"
  fi
else
  skip "FIFO output: no FIFO can be made here"
fi

# --- /dev/stdout into a pipe that its reader leaves early ----------------------
# 3000 rows give a table larger than a pipe holds. The reader takes 10 bytes
# and leaves; the run must end at its next write (SIGPIPE, or the WRITE report
# where SIGPIPE is ignored), never wait for ever.
if [ -e /dev/stdout ]; then
  seq 3000 | awk '{ print $1, $1 * 2 }' >big.dat
  timeout 20 "$bin" big.dat -n -o /dev/stdout 2>err.txt | head -c 10 >got.txt
  status=${PIPESTATUS[0]}
  case $status in
    141) pass "/dev/stdout into a pipe left early: ended by SIGPIPE" ;;
    1) same "/dev/stdout into a pipe left early: the WRITE report" \
      '\r\nrun-time error F6600: WRITE(/dev/stdout)\r\n- Broken pipe\r\n' err.txt ;;
    *) fail "/dev/stdout into a pipe left early: status $status (124 is the timeout)" ;;
  esac
  same "/dev/stdout into a pipe left early: the reader's 10 bytes" '        1.' got.txt

  (trap '' PIPE; timeout 20 "$bin" big.dat -n -o /dev/stdout 2>err.txt | head -c 10 >got.txt
   exit "${PIPESTATUS[0]}"); status=$?
  [ "$status" = 1 ] && pass "SIGPIPE ignored: status 1" || fail "SIGPIPE ignored: status $status"
  same "SIGPIPE ignored: the WRITE report" \
    '\r\nrun-time error F6600: WRITE(/dev/stdout)\r\n- Broken pipe\r\n' err.txt
else
  skip "/dev/stdout into a pipe: no /dev/stdout here"
fi

# --- names with control characters in the report ------------------------------
# Each control character is shown as '?', so the report stays the three
# lines it always is; the file itself is opened by its real name.
"$bin" $'no\r\nrun-time error F6000: OPEN(x).dat' -n >out.txt 2>err.txt; status=$?
[ "$status" = 1 ] && pass "a missing name with CR LF: status 1" || fail "a missing name with CR LF: status $status"
same "a missing name with CR LF: one report line with '?'" \
  '\r\nrun-time error F6416: OPEN(no??run-time error F6000: OPEN(x).dat)\r\n- file not found\r\n' err.txt

printf '1 2\n1.5x 3\n' >$'bad\tdata\x7f.dat'
"$bin" $'bad\tdata\x7f.dat' -n >out.txt 2>err.txt; status=$?
[ "$status" = 1 ] && pass "a data file named with a tab: status 1" || fail "a data file named with a tab: status $status"
same "a data file named with a tab: read by its real name, shown with '?'" \
  '\r\nrun-time error F6103: READ(bad?data?.dat)\r\n- invalid REAL\r\n' err.txt

end_checks
