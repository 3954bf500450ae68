#!/usr/bin/env bash
# Faults that only a real process meets: standard streams that are closed,
# full or a folder; data files that are pipes, that can be read only once;
# the output file named through a link to the data file; files and folders
# that the user may not read or write (as root these runs are made as the
# user "nobody"). Each check compares the exact bytes and the status. Checks
# that need /dev/full, or setpriv as root, are skipped where the machine
# lacks them; the script then ends with status 77 and says why.
#   tests/process_faults.sh path/to/lpplot
set -u
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 path/to/lpplot" >&2
  exit 2
fi
bin=$(realpath "$1")
# shellcheck source=tests/check_steps.sh
source "$(dirname "$0")/check_steps.sh"

expect() {  # name, expected status, expected stderr bytes (printf format), actual status, actual stderr file
  local name=$1 want_status=$2 want_err=$3 status=$4 errfile=$5
  if [ "$status" != "$want_status" ] || ! cmp -s <(printf "$want_err") "$errfile"; then
    fail "$name: status $status (want $want_status), standard error:"
    od -c "$errfile" | head -n 8
  else
    pass "$name"
  fi
}

expect_out() {  # name, expected stdout bytes (printf format), actual stdout file
  if cmp -s <(printf "$2") "$3"; then
    pass "$1: standard output"
  else
    fail "$1: standard output:"
    od -c "$3" | head -n 8
  fi
}

expect_file() {  # name, expected bytes (printf format), file
  if [ -f "$3" ] && cmp -s <(printf "$2") "$3"; then
    pass "$1: $3 as it was"
  else
    fail "$1: $3 changed or gone"
  fi
}

printf '1 2\n2 3\n' >data.dat
table='       1.000000        2.000000\r\n       2.000000        3.000000\r\n'

# --- standard streams ---------------------------------------------------------
if [ -w /dev/full ]; then
  "$bin" data.dat >/dev/full 2>err.txt; status=$?
  expect "plot to a full standard output" 1 \
    '\r\nrun-time error F6600: WRITE(CON)\r\n- No space left on device\r\n' "$status" err.txt

  "$bin" data.dat -n >/dev/full 2>err.txt; status=$?
  expect "table to a full standard output" 1 \
    '\r\nrun-time error F6600: WRITE(CON)\r\n- No space left on device\r\n' "$status" err.txt

  "$bin" -y 2 <data.dat >/dev/full 2>err.txt; status=$?
  expect "captured run to a full standard output" 1 \
    '\r\nrun-time error F6600: WRITE(CON)\r\n- No space left on device\r\n' "$status" err.txt
  if [ ! -f plot_tmp.zz1 ]; then
    fail "captured run to a full standard output: the copy of standard input was removed"
  fi
  rm -f plot_tmp.zz1

  # The ALERT record of a first line of 120 values goes to standard output
  # before the output file is opened: its failed write ends the run there,
  # and the existing output file keeps what it held.
  for i in $(seq 120); do printf '1 '; done >wide.dat
  printf '\n' >>wide.dat
  printf 'keep me\n' >out
  "$bin" wide.dat -o out >/dev/full 2>err.txt; status=$?
  expect "ALERT to a full standard output" 1 \
    '\r\nrun-time error F6600: WRITE(CON)\r\n- No space left on device\r\n' "$status" err.txt
  expect_file "ALERT to a full standard output" 'keep me\n' out

  for word in --help --version; do
    "$bin" "$word" >/dev/full 2>err.txt; status=$?
    expect "$word to a full standard output" 1 \
      '\r\nrun-time error F6600: WRITE(CON)\r\n- No space left on device\r\n' "$status" err.txt
  done

  "$bin" data.dat -o /dev/full 2>err.txt >/dev/null; status=$?
  expect "file page to a full device" 1 \
    '\r\nrun-time error F6600: WRITE(/dev/full)\r\n- No space left on device\r\n' "$status" err.txt
else
  skipped+=("full standard output: no writable /dev/full")
fi

"$bin" data.dat -n >&- 2>err.txt; status=$?
expect "table to a closed standard output" 1 \
  '\r\nrun-time error F6600: WRITE(CON)\r\n- Bad file descriptor\r\n' "$status" err.txt

# Standard input closed, or a folder: the copy cannot be read, which is
# reported, not taken for empty data.
"$bin" <&- >out.txt 2>err.txt; status=$?
expect "closed standard input" 1 \
  '\r\nrun-time error F6500: READ(CON)\r\n- file not open for reading or file locked\r\n' "$status" err.txt

"$bin" -n <. >out.txt 2>err.txt; status=$?
expect "a folder as standard input" 1 \
  '\r\nrun-time error F6500: READ(CON)\r\n- file not open for reading or file locked\r\n' "$status" err.txt
rm -f plot_tmp.zz1

# The name prompt: a refused read of standard input is F6500, only its end
# is F6501.
prompt='File name missing or blank - please enter file name\r\nUNIT 6? '
"$bin" data.dat -n -o "" <&- >out.txt 2>err.txt; status=$?
expect "name prompt on a closed standard input" 1 \
  '\r\nrun-time error F6500: READ(CON)\r\n- file not open for reading or file locked\r\n' "$status" err.txt
expect_out "name prompt on a closed standard input" "$prompt" out.txt

"$bin" data.dat -n -o "" <. >out.txt 2>err.txt; status=$?
expect "name prompt on a folder as standard input" 1 \
  '\r\nrun-time error F6500: READ(CON)\r\n- file not open for reading or file locked\r\n' "$status" err.txt

"$bin" data.dat -n -o "" </dev/null >out.txt 2>err.txt; status=$?
expect "name prompt at the end of standard input" 1 \
  '\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n' "$status" err.txt

# --help and --version read nothing, not even a closed standard input.
"$bin" --version <&- >out.txt 2>err.txt; status=$?
expect "--version with standard input closed" 0 '' "$status" err.txt

# A normal captured run removes its copy and exits 0.
"$bin" <data.dat >out.txt 2>err.txt; status=$?
expect "captured run" 0 '' "$status" err.txt
if [ -e plot_tmp.zz1 ]; then
  fail "captured run: plot_tmp.zz1 was left behind"
fi

# --- data files that can be read only once ------------------------------------
# Each of the three passes over the data sees the same lines; none of them
# waits for a second opening of the pipe.
timeout 20 "$bin" <(printf '# x y\n1 2\n2 3\n') -n >out.txt 2>err.txt; status=$?
expect "a pipe of the shell as data file" 0 '' "$status" err.txt
expect_out "a pipe of the shell as data file" "$table" out.txt

mkfifo pipe.dat
(printf '1 2\n2 3\n' >pipe.dat &)
timeout 20 "$bin" pipe.dat -n >out.txt 2>err.txt; status=$?
expect "a named pipe as data file" 0 '' "$status" err.txt
expect_out "a named pipe as data file" "$table" out.txt

mkfifo short.dat
(printf '1 2\n2\n' >short.dat &)
timeout 20 "$bin" short.dat -n >out.txt 2>err.txt; status=$?
expect "a pipe whose last row is short" 1 \
  '\r\nrun-time error F6501: READ(short.dat)\r\n- end of file encountered\r\n' "$status" err.txt

# --- the output file is the data file ------------------------------------------
ln -s data.dat link.dat
ln data.dat hard.dat
"$bin" data.dat -o link.dat >out.txt 2>err.txt; status=$?
expect "output through a symbolic link to the data file" 1 \
  '\r\nrun-time error F6422: OPEN(link.dat)\r\n- output file is the data file\r\n' "$status" err.txt
expect_file "output through a symbolic link to the data file" '1 2\n2 3\n' data.dat

"$bin" hard.dat -n -o data.dat >out.txt 2>err.txt; status=$?
expect "output to a hard link of the data file" 1 \
  '\r\nrun-time error F6422: OPEN(data.dat)\r\n- output file is the data file\r\n' "$status" err.txt
expect_file "output to a hard link of the data file" '1 2\n2 3\n' data.dat

# --- permissions ----------------------------------------------------------------
# Root may read and write everything, so the runs below are made as "nobody"
# then, with a copy of the program that user can reach.
as_user=()
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  else
    as_user=(skip)
  fi
fi
if [ "${as_user[0]:-}" = skip ]; then
  skipped+=("permission checks: running as root without setpriv")
else
  chmod 755 "$work"
  cp "$bin" "$work/lpplot.copy"
  chmod 755 "$work/lpplot.copy"
  mkdir shared && chmod 777 shared && cd shared || exit 1
  printf '1 2\n2 3\n' >data.dat
  chmod 644 data.dat

  printf '1 2\n' >secret.dat
  chmod 000 secret.dat
  "${as_user[@]}" "$work/lpplot.copy" secret.dat -n >out.txt 2>err.txt; status=$?
  expect "a data file without read permission" 1 \
    '\r\nrun-time error F6420: OPEN(secret.dat)\r\n- Permission denied\r\n' "$status" err.txt

  printf 'keep me\n' >ro.txt
  chmod 444 ro.txt
  "${as_user[@]}" "$work/lpplot.copy" data.dat -n -o ro.txt >out.txt 2>err.txt; status=$?
  expect "a read-only output file" 1 \
    '\r\nrun-time error F6600: WRITE(ro.txt)\r\n- Permission denied\r\n' "$status" err.txt
  expect_file "a read-only output file" 'keep me\n' ro.txt

  mkdir locked && chmod 555 locked
  "${as_user[@]}" "$work/lpplot.copy" data.dat -n -o locked/out.txt >out.txt 2>err.txt; status=$?
  expect "an output file in a folder without write permission" 1 \
    '\r\nrun-time error F6420: OPEN(locked/out.txt)\r\n- Permission denied\r\n' "$status" err.txt

  (cd locked && "${as_user[@]}" "$work/lpplot.copy" -n <../data.dat >../out.txt 2>../err.txt); status=$?
  expect "capture in a folder without write permission" 1 \
    '\r\nrun-time error F6420: OPEN(plot_tmp.zz1)\r\n- Permission denied\r\n' "$status" err.txt
  cd "$work" || exit 1
fi

end_checks
