#!/usr/bin/env bash
# Runs the program under every address-space limit at which memory runs out
# and checks that it always ends as a program should: never by a signal.
#
# For each kind of run, the band of limits is found first: its lower end is
# the lowest limit at which the program's own code is reached (below it the
# system cannot start the program with its words, status 126 from prlimit,
# the dynamic loader fails with status 127, or the C library's start-up with
# SIGSEGV, status 139: outside the program's reach, so those limits are not
# counted); its upper end is the first limit at which the run is whole,
# exactly as without a limit. Both are found by bisection, since the band
# moves with the build (the C++ library linked in or loaded, the words of
# the run). Every limit of the band is then run, in steps of 4 KiB. A run is
# good when it ends
#   - exactly as the run without a limit does (status, standard output and
#     error, the output file); or
#   - with status 1 and the report "not enough memory" on standard error, or
#     nothing there where not even the report could be written, having
#     written on standard output no more than the start of what the whole
#     run writes (and the CR LF that ends its last line);
# and leaves the data file as it was. Status 134 (an abort), 139 or any
# other signal is bad.
# The last line is the summary "N limits, M bad"; the exit status is 0 only
# when M is 0.
#   tests/address_space_sweep.sh path/to/lpplot...
set -u
usage() {
  echo "usage: $0 path/to/lpplot..." >&2
  exit 2
}
[ $# -ge 1 ] || usage
programs=()
for program in "$@"; do
  case $program in -*) usage ;; esac
  [ -x "$program" ] || usage
  programs+=("$(realpath "$program")")
done
command -v prlimit >/dev/null || { echo "$0: prlimit (util-linux) is needed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
mkdir tmp
export TMPDIR=$work/tmp

printf '1 2 3\n2 3 1\n3 1 2\n4 5 6\n' >data.dat
cp data.dat data.orig
cp data.dat stdin.dat
long_word=$(head -c 100000 /dev/zero | tr '\0' x)
long_words=()
for _ in 1 2 3 4 5 6 7 8 9 10; do long_words+=("$long_word"); done

kinds=(version version-long-words screen-plot file-page captured-table option-error-long-words)

# Sets `words` to the words of a kind after the program's name, and
# `step_kib` to the step of its sweep.
kind_words() {
  step_kib=4
  case $1 in
    version) words=(--version) ;;
    version-long-words) words=(--version "${long_words[@]}") step_kib=8 ;;
    screen-plot) words=(data.dat -y 2 3) ;;
    file-page) words=(data.dat -y 2 3 -o out.txt) ;;
    captured-table) words=(-y 2 3 -n) ;;
    option-error-long-words) words=(data.dat "${long_words[@]}") step_kib=8 ;;
  esac
}

# Runs `program` with `words` under a limit of $1 KiB (none when empty), in
# a folder as the run found it, and leaves its results in `status`, out.$2,
# err.$2 and file.$2 (the output file, or nothing); `reference_status` for
# the reference run ($2 = ref).
run_limited() {
  [ -e plot_tmp.zz1 ] && rm -f plot_tmp.zz1
  local limit=()
  [ -n "$1" ] && limit=(prlimit --as=$(($1 * 1024)) --)
  # The shell's own line about a program killed by a signal is not wanted.
  { "${limit[@]}" "$program" "${words[@]}" <stdin.dat >"out.$2" 2>"err.$2"; } 2>/dev/null
  status=$?
  [ "$2" = ref ] && reference_status=$status
  if [ -e out.txt ]; then mv out.txt "file.$2"; else : >"file.$2"; fi
}

# Whether the run just made under a limit is whole: as the reference run.
is_whole() {
  [ "$status" = "$reference_status" ] && cmp -s out.run out.ref && cmp -s err.run err.ref &&
    cmp -s file.run file.ref
}

# Whether the run under a limit reached the program's own code.
entered() {
  run_limited "$1" run
  case $status in 126 | 127 | 139) return 1 ;; esac
  return 0
}

# The lowest limit in (low, high] for which the test $1 holds, assuming it
# fails at `low` and holds at `high` and changes once in between.
bisect() {
  local test=$1 low=$2 high=$3 middle
  while [ $((high - low)) -gt "$step_kib" ]; do
    middle=$(((low + high) / 2 / step_kib * step_kib))
    [ "$middle" -le "$low" ] && middle=$((low + step_kib))
    if "$test" "$middle"; then high=$middle; else low=$middle; fi
  done
  echo "$high"
}

whole_at() {
  run_limited "$1" run
  is_whole
}

# The reports a run out of memory may end with: standard input may still be
# the data when memory runs out, or the data file, or the copy of standard
# input.
for name in CON data.dat plot_tmp.zz1; do
  printf '\r\nrun-time error F6700: READ(%s)\r\n- not enough memory\r\n' "$name" >"report.$name"
done
printf '\r\n' >crlf

# Sets `why` to why the run just made is bad; empty when it is good.
judge() {
  why=
  cmp -s data.dat data.orig || { why="the data file changed"; return; }
  is_whole && return
  [ "$status" = 1 ] || { why="status $status"; return; }
  if [ -s err.run ] && ! cmp -s err.run report.CON && ! cmp -s err.run report.data.dat &&
    ! cmp -s err.run report.plot_tmp.zz1; then
    why="standard error: $(head -c 200 err.run | tr '\r\n' '  ')"
    return
  fi
  # What was written stays, and a pending line gets its CR LF at the end.
  local size
  size=$(stat -c %s out.run)
  cmp -s -n "$size" out.run out.ref && return
  if [ "$size" -lt 2 ] || ! cmp -s -i $((size - 2)):0 -n 2 out.run crlf ||
    ! cmp -s -n $((size - 2)) out.run out.ref; then
    why="standard output is not the start of the whole run's"
  fi
}

limits=0
bad=0
for program in "${programs[@]}"; do
  for kind in "${kinds[@]}"; do
    kind_words "$kind"
    run_limited "" ref
    if [ "$reference_status" -ge 126 ]; then
      echo "$program $kind: the run without a limit ends with status $reference_status"
      bad=$((bad + 1))
      continue
    fi
    # A limit far below any program's needs, and one far above this one's.
    low=8
    high=$((1024 * 1024))
    if entered "$low" || ! whole_at "$high"; then
      echo "$program $kind: no band between $low and $high KiB"
      bad=$((bad + 1))
      continue
    fi
    first=$(bisect entered "$low" "$high")
    last=$(bisect whole_at "$first" "$high")
    # The bisection for `last` starts above `first`: the limit `first`
    # itself is one of the band.
    whole=0 reported=0 silent=0 kind_bad=0
    for ((limit = first; limit <= last; limit += step_kib)); do
      run_limited "$limit" run
      limits=$((limits + 1))
      judge
      if [ -n "$why" ]; then
        kind_bad=$((kind_bad + 1))
        [ "$kind_bad" -le 5 ] && echo "BAD $program $kind at $limit KiB: $why"
      elif is_whole; then
        whole=$((whole + 1))
      elif [ -s err.run ]; then
        reported=$((reported + 1))
      else
        silent=$((silent + 1))
      fi
    done
    bad=$((bad + kind_bad))
    echo "$program $kind: $first-$last KiB: $whole whole, $reported reported," \
      "$silent silent, $kind_bad bad"
  done
done
echo "$limits limits, $bad bad"
[ "$bad" -eq 0 ]
