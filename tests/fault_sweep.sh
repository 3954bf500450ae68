#!/usr/bin/env bash
# Fails every system call of a run in turn and checks that nothing is lost.
#
# Each scenario is run once under strace to give its reference bytes and the
# order of its calls. Then every call of the kinds below is failed in turn,
# one call per run, with ENOSPC, EIO and EINTR (and EAGAIN for writes), by
# strace's fault injection. A faulted run is good when
#   - it ends with status 1 and exactly one well-formed report on standard
#     error, or its output is identical to the reference (an interrupted call
#     is repeated, so EINTR must always give identical output);
#   - the data file is unchanged;
#   - an old output file is unchanged when the fault came at or before the
#     first call that changes it;
#   - no copy of standard input is left after status 0, unless the fault hit
#     the final removal of the copy itself (its check or its unlink, whose
#     failure is silent), and a copy that is left is whole;
#   - no other file is left in the run's folder, nor in its temporary
#     folder ($TMPDIR);
#   - it ends within a timeout.
# The last line is the summary "N runs, M bad"; the exit status is 0 only
# when M is 0. The program should be linked statically, so that the calls of
# the dynamic loader are not among those failed.
#   tests/fault_sweep.sh path/to/lpplot
# LPPLOT_SWEEP_JOBS sets how many runs go at once (default: the processors).
set -u
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 path/to/lpplot" >&2
  exit 2
fi
command -v strace >/dev/null || { echo "$0: strace is needed" >&2; exit 2; }
bin=$(realpath "$1")
if command -v ldd >/dev/null && ldd "$bin" >/dev/null 2>&1; then
  echo "note: $1 is linked dynamically, so the loader's calls are failed too"
fi
jobs=${LPPLOT_SWEEP_JOBS:-$(nproc 2>/dev/null || echo 2)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The kinds of call failed; strace's classes name every call of the kind
# (newfstatat, statx, ...), and each call found is failed by its own name.
kinds=write,writev,read,openat,close,lseek,truncate,ftruncate,unlink,unlinkat,linkat,flock,fcntl
kinds+=,%stat,%lstat,%fstat
timeout_seconds=5

scenarios=(file-page table-to-file captured-screen captured-table-to-file
           pipe-as-data-file output-is-link-to-data screen-page table-to-stdout)

# The words of a scenario after the program's name.
scenario_words() {
  case $1 in
    file-page) echo "data.dat -y 2 3 -o out.txt" ;;
    table-to-file) echo "data.dat -y 2 3 -n -o out.txt" ;;
    captured-screen) echo "-y 2 3" ;;
    captured-table-to-file) echo "-y 2 3 -n -o out.txt" ;;
    pipe-as-data-file) echo "/dev/stdin -y 2 3" ;;
    output-is-link-to-data) echo "data.dat -y 2 -o link.dat" ;;
    screen-page) echo "data.dat -y 2 3" ;;
    table-to-stdout) echo "data.dat -y 2 3 -n" ;;
  esac
}

# Where standard input comes from: the data file itself for a captured run,
# a pipe fed with it for the pipe, nothing otherwise.
scenario_input() {
  case $1 in
    captured-*) echo file ;;
    pipe-*) echo pipe ;;
    *) echo none ;;
  esac
}

# The files a scenario starts with, in the folder `$2`: the data, an old
# output file where the scenario writes one, the link. The old output is
# longer than any page, so that one not emptied shows in what is left.
make_folder() {
  local scenario=$1 folder=$2
  mkdir -p "$folder"
  printf '# x, two curves\n1 2 3\n2 4 1\n3 1 2\n4 3 5\n5 5 4\n' >"$folder/data.dat"
  case $(scenario_words "$scenario") in
    *out.txt*)
      local line
      for line in $(seq 300); do echo "old output, line $line, kept until the first record"; done \
        >"$folder/out.txt"
      ;;
  esac
  [ "$scenario" != output-is-link-to-data ] || ln -s data.dat "$folder/link.dat"
}

# Runs scenario `$1` in the current folder behind the words `$2...` (strace
# and its options), standard output and error into `$run_out` and `$run_err`,
# with `$run_tmp` as its temporary folder; prints the exit status.
run_scenario() {
  local scenario=$1
  shift
  local -a words
  read -r -a words <<<"$(scenario_words "$scenario")"
  local -a command=(timeout -k 2 "$timeout_seconds" "$@" "$bin" "${words[@]}")
  case $(scenario_input "$scenario") in
    file) TMPDIR=$run_tmp "${command[@]}" <data.dat ;;
    pipe) TMPDIR=$run_tmp "${command[@]}" < <(cat data.dat) ;;
    *) TMPDIR=$run_tmp "${command[@]}" </dev/null ;;
  esac >"$run_out" 2>"$run_err"
  echo $?
}

cr=$'\r'
lf=$'\n'
report_form="^${cr}${lf}run-time error F6[0-9]{3}: (OPEN|READ|WRITE|CLOSE|REWIND|BACKSPACE)"
report_form+="\\([^${cr}${lf}]+\\)${cr}${lf}(- [^${cr}${lf}]+)?${cr}${lf}\$"

# What a run left in its folder `$2`, for scenario `$1` ended with status
# `$3`; `$4` is 1 when the fault hit the final removal of the copy of
# standard input. Each fault found is added to the caller's array `bad`.
folder_faults() {
  local scenario=$1 folder=$2 status=$3 in_removal=$4
  local start="$work/ref/$scenario/start"
  cmp -s "$folder/data.dat" "$start/data.dat" || bad+=("the data file changed")
  if [ -e "$folder/plot_tmp.zz1" ]; then
    if [ "$status" = 0 ] && [ "$in_removal" = 0 ]; then
      bad+=("the copy of standard input was left after status 0")
    fi
    cmp -s "$folder/plot_tmp.zz1" "$start/data.dat" ||
      bad+=("a copy of standard input was left unwhole")
  fi
  local entry stray=''
  for entry in "$folder"/* "$folder"/.[!.]*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    case ${entry##*/} in
      data.dat) ;;
      plot_tmp.zz1) [ "$(scenario_input "$scenario")" = file ] || stray+=" plot_tmp.zz1" ;;
      out.txt) [ -e "$start/out.txt" ] || stray+=" out.txt" ;;
      link.dat) [ -L "$start/link.dat" ] || stray+=" link.dat" ;;
      *) stray+=" ${entry##*/}" ;;
    esac
  done
  [ -z "$stray" ] || bad+=("stray files:$stray")
}

# A temporary file of the run's own left in its temporary folder `$1`.
temporary_faults() {
  local entry stray=''
  for entry in "$1"/* "$1"/.[!.]*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    stray+=" ${entry##*/}"
  done
  [ -z "$stray" ] || bad+=("stray temporary files:$stray")
}

# The faults of the array `bad`, on one line.
joined_faults() {
  local joined
  printf -v joined '%s; ' "${bad[@]}"
  echo "${joined%; }"
}

# One faulted run: scenario, call name, its number among the calls of that
# name, errno name, then three facts about that call in the reference run:
# whether it comes at or before the first change of the output file, whether
# it is part of the final removal of the copy of standard input, and whether
# it writes the reference's own report. Prints "ok identical" or "ok failed"
# (the run ended with its report), or "BAD" and why.
sweep_one() {
  local scenario=$1 call=$2 number=$3 errno=$4 before_output=$5 in_removal=$6 report_write=$7
  local run="$work/runs/$scenario.$call.$number.$errno"
  local ref="$work/ref/$scenario"
  local folder="$run/folder"
  mkdir -p "$run/tmp"
  cp -a "$ref/start" "$folder"
  local run_out="$run/stdout" run_err="$run/stderr" status
  local run_tmp="$run/tmp"
  status=$(cd "$folder" &&
    run_scenario "$scenario" strace -f -o /dev/null \
      -e "inject=$call:error=$errno:when=$number")
  local -a bad=()

  local identical=0
  if [ "$status" = "$(<"$ref/status")" ] && cmp -s "$run_out" "$ref/stdout" &&
    cmp -s "$run_err" "$ref/stderr" && { [ ! -e "$ref/start/out.txt" ] ||
    cmp -s "$folder/out.txt" "$ref/end/out.txt"; }; then
    identical=1
  fi
  local report=''
  IFS= read -r -d '' report <"$run_err"
  case $status in
    124 | 137) bad+=("no end within ${timeout_seconds}s") ;;
    *)
      if [ "$identical" = 0 ]; then
        if [ "$errno" = EINTR ]; then
          bad+=("an interrupted call changed the run")
        elif [ "$status" != 1 ]; then
          bad+=("status $status with output unlike the reference")
        elif [[ ! $report =~ $report_form ]]; then
          # A report whose own write failed has nowhere else to go.
          [ "$report_write" = 1 ] && [ -z "$report" ] ||
            bad+=("standard error is not exactly one report")
        fi
        if [ "$before_output" = 1 ] && [ -e "$ref/start/out.txt" ] &&
          ! cmp -s "$folder/out.txt" "$ref/start/out.txt"; then
          bad+=("the old output file changed though the fault came before its first record")
        fi
      fi
      ;;
  esac
  folder_faults "$scenario" "$folder" "$status" "$in_removal"
  temporary_faults "$run/tmp"

  if [ "${#bad[@]}" -eq 0 ]; then
    [ "$identical" = 1 ] && echo "ok identical" || echo "ok failed"
  else
    local first_line=${report#"$cr$lf"}
    first_line=${first_line%%"$cr"*}
    echo "BAD $scenario: $call #$number $errno: $(joined_faults) (status $status; ${first_line:-no report})"
  fi
  rm -rf "$run"
}

# The calls of a reference trace (strace -f -y), one line each, as the jobs
# of the sweep: scenario call number errno before-output in-removal
# report-write. The call counts go to standard error.
sweep_jobs() {
  local scenario=$1 trace=$2 output=$3
  awk -v scenario="$scenario" -v output="$output" '
    function stat_kind(name) { return name ~ /^(new)?f?(l)?stat(at)?(64)?$|^statx$|^fstatat64$/ }
    {
      sub(/^[0-9]+ +/, "")
      if ($0 !~ /^[a-z_0-9]+\(/ || $0 ~ /resumed>/) next
      n++
      name[n] = substr($0, 1, index($0, "(") - 1)
      line[n] = $0
      if (!(name[n] in count)) order[++kinds] = name[n]
      number[n] = ++count[name[n]]
    }
    END {
      first_change = n + 1
      for (i = 1; i <= n; i++) {
        if (output == "") break
        if ((name[i] == "truncate" && (index(line[i], "\"" output "\"") || index(line[i], "/" output "\""))) ||
            (name[i] ~ /^(ftruncate|write|writev)$/ && index(line[i], "/" output ">"))) {
          first_change = i
          break
        }
      }
      removal_start = n + 1
      removal_end = 0
      for (i = n; i >= 1; i--) {
        if (name[i] ~ /^unlink(at)?$/ && index(line[i], "plot_tmp.zz1")) {
          removal_end = i
          removal_start = i
          while (removal_start > 1 && stat_kind(name[removal_start - 1])) removal_start--
          break
        }
      }
      for (i = 1; i <= n; i++) {
        before = i <= first_change ? 1 : 0
        removal = (i >= removal_start && i <= removal_end) ? 1 : 0
        report = (name[i] ~ /^writev?$/ && line[i] ~ /^writev?\(2</) ? 1 : 0
        errnos = name[i] ~ /^writev?$/ ? "ENOSPC EIO EINTR EAGAIN" : "ENOSPC EIO EINTR"
        k = split(errnos, e, " ")
        for (j = 1; j <= k; j++)
          print scenario, name[i], number[i], e[j], before, removal, report
      }
      summary = ""
      for (k = 1; k <= kinds; k++) summary = summary " " order[k] " " count[order[k]] ","
      sub(/,$/, "", summary)
      printf "%s: %d calls:%s;", scenario, n, summary > "/dev/stderr"
    }' "$trace"
}

# --- the references ------------------------------------------------------------
mkdir -p "$work/ref" "$work/runs"
jobs_file="$work/jobs"
: >"$jobs_file"
for scenario in "${scenarios[@]}"; do
  ref="$work/ref/$scenario"
  make_folder "$scenario" "$ref/start"
  cp -a "$ref/start" "$ref/end"
  run_out="$ref/stdout"
  run_err="$ref/stderr"
  mkdir -p "$ref/tmp"
  run_tmp="$ref/tmp"
  (cd "$ref/end" && run_scenario "$scenario" strace -f -qq -y -o "$ref/trace" -e "trace=$kinds") \
    >"$ref/status"
  output=''
  case $(scenario_words "$scenario") in *out.txt*) output=out.txt ;; esac
  sweep_jobs "$scenario" "$ref/trace" "$output" >>"$jobs_file" 2>"$ref/counts"
  echo "$(<"$ref/counts") status $(<"$ref/status")"
  if ! grep -q 'write(' "$ref/trace"; then
    echo "$scenario: the reference run wrote nothing; is strace working?"
    exit 1
  fi
  # The reference itself ends cleanly: its own report, if any, well-formed,
  # and nothing left behind.
  bad=()
  report=''
  IFS= read -r -d '' report <"$ref/stderr"
  case $(<"$ref/status") in
    0) [ -z "$report" ] || bad+=("a report at status 0") ;;
    1) [[ $report =~ $report_form ]] || bad+=("standard error is not exactly one report") ;;
    *) bad+=("status $(<"$ref/status")") ;;
  esac
  folder_faults "$scenario" "$ref/end" "$(<"$ref/status")" 0
  temporary_faults "$ref/tmp"
  if [ "${#bad[@]}" -eq 0 ]; then
    echo "ok reference" >>"$work/references"
  else
    echo "BAD $scenario: the unfaulted run: $(joined_faults)" >>"$work/references"
  fi
done

# --- the faulted runs --------------------------------------------------------------
export work bin timeout_seconds cr lf report_form
export -f sweep_one folder_faults temporary_faults joined_faults run_scenario scenario_words scenario_input
results="$work/results"
cp "$work/references" "$results"
xargs -P "$jobs" -L 1 bash -c 'sweep_one "$@"' sweep_one <"$jobs_file" >>"$results"
runs=$(wc -l <"$results")
bad_runs=$(grep -c '^BAD ' "$results")
grep '^BAD ' "$results" | sort
# A sweep in which every faulted run went as its reference did failed
# nothing.
if ! grep -qE '^ok failed$|^BAD [^:]+: [a-z0-9_]+ #' "$results"; then
  echo "no faulted run failed: the faults were not injected"
  bad_runs=$((bad_runs + 1))
fi
echo "$runs runs, $bad_runs bad"
[ "$bad_runs" -eq 0 ]
