#!/usr/bin/env bash
# System calls that the system interrupts (EINTR) are repeated, never
# reported. strace makes every system call on the run's files (the data file,
# the copy of standard input, the output file, standard output redirected to
# a file) fail with EINTR at its first, second or third call; each run must
# give exactly the bytes and the status of the same run left alone. Needs
# strace and the right to trace a child; without them the script ends with
# status 77 (skipped) and says why.
#   tests/interrupted_calls.sh path/to/lpplot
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
if ! strace -f -qq -o /dev/null true 2>/dev/null; then
  echo "skip: strace cannot trace a child here (ptrace refused)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0
failures=0

pass() { echo "ok   $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

printf '# x y z\n1 2 3\n2 3 1\n3 1 2\n4 2 2\n' >data.dat

# One run: the status, then the bytes of standard output, standard error and
# out.txt. `prefix` is empty or the strace command that interrupts calls.
outcome() {  # input file, words...
  local input=$1
  shift
  rm -f out.txt plot_tmp.zz1
  [ -n "$existing" ] && printf 'old contents\n' >out.txt
  "${prefix[@]}" "$bin" "$@" <"$input" >stdout.txt 2>stderr.txt
  echo "status $?"
  cat stdout.txt stderr.txt
  [ -f out.txt ] && cat out.txt
  [ -e plot_tmp.zz1 ] && echo "copy left"
}

# Every system call on these names, or on a descriptor opened on them, is
# interrupted. strace knows a name only as it is written, so the runs name
# their files by absolute paths, and the copy of standard input, which the
# program names relatively, is watched under both.
watched=(-P plot_tmp.zz1)
for name in data.dat plot_tmp.zz1 out.txt stdout.txt; do watched+=(-P "$work/$name"); done
check() {  # name, input file, words...
  local name=$1
  shift
  prefix=()
  local clean
  clean=$(outcome "$@")
  for when in 1 2 3; do
    prefix=(timeout 60 strace -f -qq -o trace.txt "${watched[@]}"
            -e "inject=all:error=EINTR:when=$when")
    local faulted
    faulted=$(outcome "$@")
    if ! grep -q 'INJECTED' trace.txt; then
      fail "$name, call $when interrupted: strace interrupted nothing"
    elif [ "$faulted" != "$clean" ]; then
      fail "$name, call $when interrupted: the run differs"
      diff <(echo "$clean") <(echo "$faulted") | head -n 10
    else
      pass "$name, call $when interrupted: $(grep INJECTED trace.txt | sed 's/^[0-9]* //; s/(.*//' | sort -u | xargs)"
    fi
  done
}

data=$work/data.dat
out=$work/out.txt
existing=
check "file page into a new output file" /dev/null "$data" -y 2 3 -o "$out"
check "plot on standard output" /dev/null "$data" -s
existing=yes
check "table into an existing output file" /dev/null "$data" -n -o "$out"
existing=
check "standard input copied, table on standard output" data.dat -n
check "standard input copied, family into a file" data.dat -c 3 -o "$out"

echo "$passed passed, $failures failed"
exit $((failures > 0))
