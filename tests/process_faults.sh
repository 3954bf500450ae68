#!/usr/bin/env bash
# Faults that only a real process meets: standard output on a full device,
# standard input closed. Each check compares the exact bytes and the status.
#   tests/process_faults.sh path/to/lpplot
set -u
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

expect() {  # name, expected status, expected stderr bytes (printf format), actual status, actual stderr file
  local name=$1 want_status=$2 want_err=$3 status=$4 errfile=$5
  if [ "$status" != "$want_status" ] || ! cmp -s <(printf "$want_err") "$errfile"; then
    echo "FAIL $name: status $status (want $want_status), standard error:"
    od -c "$errfile" | head -n 8
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

printf '1 2\n2 3\n' >data.dat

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
    echo "FAIL captured run to a full standard output: the copy of standard input was removed"
    failures=$((failures + 1))
  fi
  rm -f plot_tmp.zz1

  "$bin" data.dat -o /dev/full 2>err.txt >/dev/null; status=$?
  expect "file page to a full device" 1 \
    '\r\nrun-time error F6600: WRITE(/dev/full)\r\n- No space left on device\r\n' "$status" err.txt
fi

# Standard input closed: the copy cannot be read, which is reported, not taken
# for empty data.
"$bin" <&- >out.txt 2>err.txt; status=$?
expect "closed standard input" 1 \
  '\r\nrun-time error F6500: READ(CON)\r\n- file not open for reading or file locked\r\n' "$status" err.txt

# A normal captured run removes its copy and exits 0.
"$bin" <data.dat >out.txt 2>err.txt; status=$?
expect "captured run" 0 '' "$status" err.txt
if [ -e plot_tmp.zz1 ]; then
  echo "FAIL captured run: plot_tmp.zz1 was left behind"
  failures=$((failures + 1))
fi

exit $(( failures > 0 ))
