#!/usr/bin/env bash
# The system calls of a run, under strace: the data file (or the copy of
# standard input) is opened exactly once, every pass over it begins with a
# successful seek to its start on that descriptor, the copy is made without
# a name and takes its name only once whole, and the output is emptied with
# ftruncate on its own descriptor, never by name. Status 77 (skipped) where
# strace is missing or may not trace.
#   tests/strace_checks.sh path/to/lpplot
set -u
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 path/to/lpplot" >&2
  exit 2
fi
bin=$(realpath "$1")
if ! command -v strace >/dev/null; then
  echo "skip: strace is not installed"
  exit 77
fi
if ! strace -qq -o /dev/null true 2>/dev/null; then
  echo "skip: strace may not trace here (ptrace refused)"
  exit 77
fi
# shellcheck source=tests/check_steps.sh
source "$(dirname "$0")/check_steps.sh"

calls=openat,open,lseek,read,write,ftruncate,truncate

# The descriptor that the only opening of the file $1 gave, in the trace
# $2; empty when the file was opened more than once or not at all.
only_opening() {
  local openings
  openings=$(grep -E "open(at)?\(.*\"$1\"" "$2")
  [ "$(grep -c . <<<"$openings")" = 1 ] || return 0
  sed -n 's/.*= \([0-9][0-9]*\)$/\1/p' <<<"$openings"
}

# The calls on descriptor $1 in the trace $2 after the opening of the file
# $3 gave it, one letter each: L a seek to the start that succeeded, X any
# other seek, R a read, W a write.
calls_on() {
  awk -v fd="$1" -v name="\"$3\"" '
    !opened { opened = index($0, name) > 0 && $0 ~ ("= " fd "$"); next }
    $2 ~ "^lseek\\(" fd "," { print ($0 ~ /lseek\([0-9]+, 0, SEEK_SET\) += 0$/) ? "L" : "X"; next }
    $2 ~ "^read\\(" fd "," { print "R"; next }
    $2 ~ "^write\\(" fd "," { print "W" }' "$2" | tr -d '\n'
}

# $1: the check's name, $2: the trace, $3: the output's name.
check_output() {
  local fd
  fd=$(only_opening "$3" "$2")
  if [ -n "$fd" ] && grep -qE "ftruncate\($fd, 0\) += 0$" "$2" && ! grep -qE '(^| )truncate\(' "$2"; then
    pass "$1: the output is emptied with ftruncate on its descriptor"
  else
    fail "$1: the output is not emptied through its own descriptor"
  fi
}

printf '# x y\n1 2\n2 3\n3 4\n' >data.dat

printf 'old\n' >out.txt
strace -f -qq -e trace=$calls -o named.trace "$bin" data.dat -o out.txt >/dev/null 2>&1
fd=$(only_opening data.dat named.trace)
sequence=$([ -n "$fd" ] && calls_on "$fd" named.trace data.dat)
if [ -n "$fd" ] && [[ $sequence =~ ^(LR+){3}$ ]]; then
  pass "named data file: opened once, each of the three passes begins with a seek"
else
  fail "named data file: descriptor '${fd:-none}', calls on it '$sequence'"
  grep -E 'data\.dat' named.trace
fi
check_output "named data file" named.trace out.txt

printf 'old\n' >out.txt
strace -f -qq -e trace=$calls,linkat -o captured.trace "$bin" -y 2 -o out.txt <data.dat >/dev/null 2>&1
# The copy is made without a name in the folder and named only when whole:
# its one opening is O_TMPFILE's, and the name comes by linkat afterwards.
unnamed=$(grep -E 'open(at)?\(AT_FDCWD, "\.", .*O_TMPFILE' captured.trace)
fd=$([ "$(grep -c . <<<"$unnamed")" = 1 ] && sed -n 's/.*= \([0-9][0-9]*\)$/\1/p' <<<"$unnamed")
sequence=$([ -n "$fd" ] && calls_on "$fd" captured.trace .)
if [ -n "$fd" ] && ! grep -qE 'open(at)?\(.*"plot_tmp.zz1"' captured.trace &&
  grep -qE "^[0-9]+ +linkat\(AT_FDCWD, \"/proc/self/fd/$fd\", AT_FDCWD, \"plot_tmp.zz1\", AT_SYMLINK_FOLLOW\) = 0" captured.trace &&
  [[ $sequence =~ ^W+L(LR+){3}$ ]]; then
  pass "captured run: the copy made once, unnamed, named whole, and each pass begins with a seek"
else
  fail "captured run: descriptor '${fd:-none}', calls on it '$sequence'"
  grep -E 'plot_tmp|O_TMPFILE' captured.trace
fi
check_output "captured run" captured.trace out.txt

# What the output is, is decided by its one opening, never by a look at its
# name before: the opening of the output's name is held back by two seconds
# (strace's delay, on that name alone), and the link it names is swapped
# meanwhile, from a regular file to a FIFO and back.
"$bin" data.dat -o page.txt >/dev/null 2>&1
for swap in "file to FIFO" "FIFO to file"; do
  rm -f out.lnk fifo old got
  mkfifo fifo
  for i in $(seq 400); do echo "old contents, line $i"; done >old
  case $swap in
    "file to FIFO") ln -s old out.lnk ;;
    *) ln -s fifo out.lnk ;;
  esac
  timeout 20 strace -qq -o /dev/null -P out.lnk -e inject=openat:delay_enter=2000000 \
    "$bin" data.dat -o out.lnk >/dev/null 2>err.txt &
  run=$!
  sleep 0.7
  case $swap in
    "file to FIFO") ln -sfn fifo out.lnk && timeout 10 cat fifo >got ;;
    *) ln -sfn old out.lnk ;;
  esac
  wait "$run"
  status=$?
  [ "$swap" = "FIFO to file" ] && cp old got
  # strace tells on standard error where the link led when it started.
  if [ "$status" = 0 ] && ! grep -qv '^strace: ' err.txt && cmp -s page.txt got; then
    pass "output link swapped from $swap before its opening: the page whole where it went"
  else
    fail "output link swapped from $swap before its opening: status $status, $(head -c 200 err.txt)"
  fi
done

end_checks
