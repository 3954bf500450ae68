#!/usr/bin/env bash
# The same bytes from the native program and the WebAssembly one under
# node: every example and every input of bench/make-data, each with six
# option sets (the screen page, the table, the file page with swapped axes,
# ten curves, the table reading, the file page's legend with LF line ends),
# run by both in a fresh folder. A run's md5 covers its exit
# status, standard output, standard error and the output file; the lists of
# both programs must be equal, and their md5 is printed. Five runs more hold
# the programs to one environment: TMPDIR, missing and present, and
# LPPLOT_HINTS, always, never and unset.
# Usage: tests/wasm_same_bytes.sh NATIVE_LPPLOT WASM_LPPLOT_JS
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(realpath "$1")
wasm=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 bench/make-data "$work/inputs" >/dev/null
cp examples/*.dat "$work/inputs/"
option_sets=("-y 2 3" "-y 2 3 -n" "-y 2 -s -o page.txt" "-y 2 3 4 5 6 7 8 9 10 11 -o page.txt"
  "--no-header --skip-invalid --max-rows=100000 -y 2 3" "-y 2 3 -o page.txt --legend --lf")

# One md5 line per run of program $1 (a command, split at blanks).
runs() {
  local input options folder
  for input in "$work"/inputs/*.dat; do
    for options in "${option_sets[@]}"; do
      folder=$work/run
      rm -rf "$folder" && mkdir "$folder"
      cp "$input" "$folder/data.dat"
      status=0
      # The options are split at blanks, as the command $1 is.
      # shellcheck disable=SC2086
      (cd "$folder" && $1 data.dat $options >stdout 2>stderr </dev/null) || status=$?
      sum=$( (echo "$status"; cat "$folder/stdout" "$folder/stderr"; cat "$folder/page.txt" 2>/dev/null || true) | md5sum)
      echo "$(basename "$input") $options: ${sum%% *}"
    done
  done
}

# The environment reaches the program: data piped in with TMPDIR a folder
# that does not exist, and with TMPDIR the run's own folder; the hints'
# setting.
environment_runs() {
  local tmpdir folder
  for tmpdir in missing .; do
    folder=$work/run
    rm -rf "$folder" && mkdir "$folder"
    status=0
    # shellcheck disable=SC2086
    (cd "$folder" && TMPDIR=$folder/$tmpdir $1 -y 2 3 >stdout 2>stderr <"$work/inputs/crossing.dat") ||
      status=$?
    sum=$( (echo "$status"; cat "$folder/stdout"; sed "s|$folder|FOLDER|g" "$folder/stderr") | md5sum)
    echo "TMPDIR=$tmpdir: ${sum%% *}"
  done
  # LPPLOT_HINTS always, never and unset, with standard error a file: only
  # always adds the hint on the bad option.
  for hints in always never unset; do
    folder=$work/run
    rm -rf "$folder" && mkdir "$folder"
    cp "$work/inputs/crossing.dat" "$folder/data.dat"
    status=0
    # shellcheck disable=SC2086
    (cd "$folder" && if [ "$hints" = unset ]; then unset LPPLOT_HINTS; else export LPPLOT_HINTS=$hints; fi &&
      $1 data.dat -y 2 -q >stdout 2>stderr </dev/null) || status=$?
    sum=$( (echo "$status"; cat "$folder/stdout" "$folder/stderr") | md5sum)
    echo "LPPLOT_HINTS=$hints: ${sum%% *}"
  done
}

{ runs "$native" && environment_runs "$native"; } >"$work/native.md5"
{ runs "node $wasm" && environment_runs "node $wasm"; } >"$work/wasm.md5"
if ! diff "$work/native.md5" "$work/wasm.md5"; then
  echo "the WebAssembly program's bytes differ from the native program's"
  exit 1
fi
echo "$(wc -l <"$work/native.md5") runs, the same md5 for both programs: $(md5sum <"$work/native.md5" | cut -d' ' -f1)"
