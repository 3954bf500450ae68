#!/usr/bin/env bash
# What only real processes can show about the files a run holds open:
# captured runs side by side in one folder, a pipeline of two captured runs,
# entries planted under the copy's name, the output that is standard
# input's or standard output's file, the output named like a live copy,
# and captured runs killed part-way. Every run that could hang runs under a timeout. As root the
# concurrent runs are made once more as the user "nobody" (status 77,
# skipped, where setpriv is missing).
#   tests/descriptor_checks.sh path/to/lpplot
set -u
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 path/to/lpplot" >&2
  exit 2
fi
bin=$(realpath "$1")
# shellcheck source=tests/check_steps.sh
source "$(dirname "$0")/check_steps.sh"

# The table of rows "x y" with one-digit values, as a run with -n prints it.
table_of() {
  local x y
  while read -r x y; do printf '       %d.000000        %d.000000\r\n' "$x" "$y"; done
}

# The data of run number $1 (0..17): three rows that no other run has.
data_of() {
  printf '%d %d\n%d %d\n%d %d\n' $(($1 % 9 + 1)) $(($1 / 9 + 1)) $(($1 / 9 + 1)) $(($1 % 9 + 1)) \
    $(($1 % 7 + 1)) $(($1 % 5 + 1))
}

# --- captured runs side by side -------------------------------------------------
# Eighteen runs start together in one folder, each with its own data on a
# pipe, for five rounds: each lists its own values, ends with status 0 and
# leaves no copy behind. $1 is the folder, $2 the check's name, the rest the
# command that runs the program.
concurrent_rounds() {
  local folder=$1 label=$2
  shift 2
  local round i bad=0
  cd "$folder" || exit 1
  for round in 1 2 3 4 5; do
    for i in $(seq 0 17); do
      (data_of "$i" | timeout 60 "$@" -n >"out.$i" 2>"err.$i"
       echo $? >"status.$i") &
    done
    wait
    for i in $(seq 0 17); do
      if [ "$(cat "status.$i")" != 0 ] || [ -s "err.$i" ] ||
        ! cmp -s <(data_of "$i" | table_of) "out.$i"; then
        bad=1
        echo "  round $round, run $i: status $(cat "status.$i"), $(head -c 200 "err.$i")"
      fi
    done
    if [ -e plot_tmp.zz1 ]; then
      bad=1
      echo "  round $round: plot_tmp.zz1 was left behind"
    fi
  done
  if [ "$bad" = 0 ]; then pass "$label"; else fail "$label"; fi
  cd "$work" || exit 1
}

mkdir together
concurrent_rounds together "18 captured runs at once, 5 rounds" "$bin"

if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null; then
    chmod 755 "$work"
    cp "$bin" "$work/lpplot.copy"
    chmod 755 "$work/lpplot.copy"
    mkdir shared && chmod 777 shared
    concurrent_rounds shared "18 captured runs at once as nobody, 5 rounds" \
      setpriv --reuid=65534 --regid=65534 --clear-groups "$work/lpplot.copy"
  else
    skip "concurrent runs as nobody: running as root without setpriv"
  fi
fi

# --- a pipeline of captured runs ----------------------------------------------------
# The table of 3000 rows (about 96 KB, more than a pipe holds) passes from
# the first run to the second in one folder; the second waits for its input
# while the first holds the folder, and neither waits for ever.
mkdir pipeline
cd pipeline || exit 1
for i in $(seq 3000); do echo "$i $((i % 17))"; done >rows3000.dat
"$bin" -n <rows3000.dat >table.txt
"$bin" table.txt -y 2 >plot.txt
bad=0
for round in $(seq 10); do
  timeout 60 bash -c '"$1" -n <rows3000.dat 2>err1.txt | "$1" -y 2 >out.txt 2>err2.txt
    echo "${PIPESTATUS[*]}" >status.txt' _ "$bin"
  if [ "$(cat status.txt 2>/dev/null)" != "0 0" ] || [ -s err1.txt ] || [ -s err2.txt ] ||
    ! cmp -s plot.txt out.txt || [ -e plot_tmp.zz1 ]; then
    bad=1
    echo "  round $round: statuses $(cat status.txt 2>/dev/null || echo 'timed out')"
  fi
done
if [ "$bad" = 0 ]; then pass "a pipeline of two captured runs, ten times"; else
  fail "a pipeline of two captured runs, ten times"; fi
cd "$work" || exit 1

# --- entries planted under the copy's name ---------------------------------------------
# The entry is replaced without being opened or followed: a run that opened
# the FIFO, or the FIFO behind the link, would wait for a reader for ever.
# A folder that is not empty stays, with the reason in the report.
printf '1 2\n2 3\n' >data.dat
table='       1.000000        2.000000\r\n       2.000000        3.000000\r\n'
for planted in "stale copy" "link to a FIFO" "link to a file" FIFO "empty folder" "full folder"; do
  rm -rf planted && mkdir planted && cd planted || exit 1
  case $planted in
    "stale copy") printf '9 9\n' >plot_tmp.zz1 ;;
    "link to a FIFO") mkfifo target && ln -s target plot_tmp.zz1 ;;
    "link to a file") printf 'keep me\n' >target && ln -s target plot_tmp.zz1 ;;
    FIFO) mkfifo plot_tmp.zz1 ;;
    "empty folder") mkdir plot_tmp.zz1 ;;
    "full folder") mkdir plot_tmp.zz1 && printf 'keep me\n' >plot_tmp.zz1/inside ;;
  esac
  timeout 20 "$bin" -n <../data.dat >out.txt 2>err.txt
  status=$?
  if [ "$planted" = "full folder" ]; then
    if [ "$status" = 1 ] &&
      cmp -s <(printf '\r\nrun-time error F6420: OPEN(plot_tmp.zz1)\r\n- Directory not empty\r\n') err.txt &&
      cmp -s <(printf 'keep me\n') plot_tmp.zz1/inside; then
      pass "planted $planted: refused, kept"
    else
      fail "planted $planted: status $status, $(head -c 200 err.txt)"
    fi
  elif [ "$status" = 0 ] && [ ! -s err.txt ] && cmp -s <(printf "$table") out.txt &&
    [ ! -e plot_tmp.zz1 ] && [ ! -L plot_tmp.zz1 ]; then
    case $planted in
      "link to a FIFO") [ -p target ] && pass "planted $planted: replaced" ||
        fail "planted $planted: the FIFO is gone" ;;
      "link to a file") cmp -s <(printf 'keep me\n') target && pass "planted $planted: replaced" ||
        fail "planted $planted: the link's target changed" ;;
      *) pass "planted $planted: replaced" ;;
    esac
  else
    fail "planted $planted: status $status, $(head -c 200 err.txt)"
  fi
  cd "$work" || exit 1
done

# --- the output and standard input -------------------------------------------------------
# Standard input that is the output file, by its name or through a link, is
# refused before anything is written: the data stay.
printf '1 2\n2 3\n' >d.dat
ln -s d.dat d_link.dat
for name in d.dat d_link.dat; do
  timeout 20 "$bin" -y 2 -o "$name" <d.dat >out.txt 2>err.txt
  status=$?
  if [ "$status" = 1 ] &&
    cmp -s <(printf "\r\nrun-time error F6422: OPEN($name)\r\n- output file is the data file\r\n") err.txt &&
    cmp -s <(printf '1 2\n2 3\n') d.dat; then
    pass "output $name is standard input's file: refused"
  else
    fail "output $name is standard input's file: status $status, $(head -c 200 err.txt)"
  fi
done
rm -f plot_tmp.zz1

# The file standard output (or standard error) writes is refused as the
# output file before anything is written to it, by its name or another:
# the console's own bytes would otherwise land inside the page.
for redirect in "-o y >y" "-o /dev/stdout >y" "-o y 2>y"; do
  rm -f y
  eval "timeout 20 \"\$bin\" -y 2 $redirect <d.dat" >out.txt 2>err.txt
  status=$?
  name=${redirect#-o }
  name=${name%% *}
  expected="\r\nrun-time error F6422: OPEN($name)\r\n- output file is standard output\r\n"
  case $redirect in
    *2\>y) got=$(cat y; echo .) ;;
    *) got=$(cat err.txt; echo .) ;;
  esac
  if [ "$status" = 1 ] && [ "$got" = "$(printf "$expected"; echo .)" ] &&
    { [[ $redirect == *2\>y ]] || [ ! -s y ]; }; then
    pass "output $redirect: refused, nothing written"
  else
    fail "output $redirect: status $status, $(head -c 200 err.txt y)"
  fi
done
rm -f plot_tmp.zz1

# A pipe is never refused for being standard input, even as the output.
printf '1 2\n2 3\n' | timeout 20 "$bin" -n -o /dev/stdin >out.txt 2>err.txt
status=$?
if [ "$status" = 0 ] && [ ! -s err.txt ]; then
  pass "-o /dev/stdin with standard input a pipe"
else
  fail "-o /dev/stdin with standard input a pipe: status $status, $(head -c 200 err.txt)"
fi

# --- the live copy of a captured run ----------------------------------------------------
# A run whose output file is the copy's name waits for the folder's lock
# while a captured run there holds its copy: here the captured run writes
# its page into a FIFO nobody reads yet, so it holds the lock until the
# FIFO is read, and the copy must stay the data until then.
mkdir live
cd live || exit 1
printf '1 2\n2 3\n3 1\n' >d.dat
mkfifo page.fifo
"$bin" d.dat -y 2 -o ref.txt
timeout 30 "$bin" -y 2 -o page.fifo <d.dat >/dev/null 2>err1.txt &
first=$!
for _ in $(seq 200); do [ -e plot_tmp.zz1 ] && break; sleep 0.05; done
timeout 30 "$bin" d.dat -y 2 -o plot_tmp.zz1 >/dev/null 2>err2.txt &
second=$!
sleep 1
copy_kept=no
cmp -s d.dat plot_tmp.zz1 && kill -0 "$second" 2>/dev/null && copy_kept=yes
timeout 20 cat page.fifo >page.txt
wait "$first"
first_status=$?
wait "$second"
second_status=$?
if [ "$copy_kept" = yes ] && [ "$first_status" = 0 ] && [ "$second_status" = 0 ] &&
  [ ! -s err1.txt ] && [ ! -s err2.txt ] && cmp -s ref.txt page.txt && cmp -s ref.txt plot_tmp.zz1; then
  pass "-o plot_tmp.zz1 waits for the captured run that holds its copy"
else
  fail "-o plot_tmp.zz1 beside a live copy: copy kept $copy_kept, statuses $first_status $second_status"
fi
cd "$work" || exit 1

# --- a captured run ended part-way -------------------------------------------------------
# The copy appears only whole. Held back by two seconds at its second
# write into a file named plot_tmp.zz1, or at the linkat that names the
# copy, and killed meanwhile, a run leaves no part of the data under that
# name, and after SIGTERM nothing at all.
mkdir killed
cd killed || exit 1
# About 8 MB, so that the copy takes long enough to be killed part-way.
awk 'BEGIN { for (i = 1; i <= 600000; i++) print i, i % 13, i % 7 }' >big.dat
if command -v strace >/dev/null && strace -qq -o /dev/null true 2>/dev/null; then
  for held in "write:when=2:-P $PWD/plot_tmp.zz1" "linkat:when=1:"; do
    for signal in KILL TERM; do
      rm -f plot_tmp.zz1 .plot_tmp.zz1.*
      call=${held%%:*}
      rest=${held#*:}
      when=${rest%%:*}
      path_filter=${rest#*:}
      # shellcheck disable=SC2086
      strace -qq -o /dev/null $path_filter -e "inject=$call:delay_enter=2000000:$when" \
        "$bin" -n <big.dat >/dev/null 2>&1 &
      run=$!
      sleep 1
      # The traced program is strace's child; the signal goes to it.
      pkill -"$signal" -P "$run" 2>/dev/null
      wait "$run" 2>/dev/null
      left=$(ls -A | grep -v '^big\.dat$' | tr '\n' ' ')
      if [ -z "$left" ] || { [ "$left" = "plot_tmp.zz1 " ] && cmp -s big.dat plot_tmp.zz1; }; then
        pass "SIG$signal while the copy is held at $call: no part of it left"
      else
        fail "SIG$signal while the copy is held at $call: left $left"
      fi
    done
  done
else
  skip "a captured run held back and killed: strace cannot trace here"
fi
# Kills at random moments, SIGKILL among them, for at most 20 seconds:
# every plot_tmp.zz1 left is the whole input.
bad=0
rounds=0
deadline=$((SECONDS + 20))
while [ "$rounds" -lt 150 ] && [ "$SECONDS" -lt "$deadline" ]; do
  rm -f plot_tmp.zz1
  signals=(KILL TERM INT HUP)
  signal=${signals[RANDOM % 4]}
  "$bin" -n <big.dat >/dev/null 2>&1 &
  run=$!
  sleep "$(printf '0.%03d' $((RANDOM % 30)))"
  kill -"$signal" "$run" 2>/dev/null
  wait "$run" 2>/dev/null
  rounds=$((rounds + 1))
  if [ -e plot_tmp.zz1 ] && ! cmp -s big.dat plot_tmp.zz1; then
    bad=$((bad + 1))
    echo "  round $rounds, SIG$signal: plot_tmp.zz1 of $(wc -c <plot_tmp.zz1) bytes"
  fi
  if [ "$signal" != KILL ] && ls -A | grep -q '^\.plot_tmp\.zz1\.'; then
    bad=$((bad + 1))
    echo "  round $rounds, SIG$signal: a temporary name left"
  fi
done
if [ "$bad" = 0 ]; then pass "$rounds captured runs killed at random: every copy left whole"; else
  fail "$rounds captured runs killed at random: $bad left a part"; fi
cd "$work" || exit 1

end_checks
