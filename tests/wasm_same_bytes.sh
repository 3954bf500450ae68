#!/usr/bin/env bash
# The same bytes from the native program and the WebAssembly one under
# node: every example and every input of bench/make-data, each with four
# option sets (the screen page, the table, the file page with swapped axes,
# ten curves), run by both in a fresh folder. A run's md5 covers its exit
# status, standard output, standard error and the output file; the lists of
# both programs must be equal, and their md5 is printed.
# Usage: tests/wasm_same_bytes.sh NATIVE_LPPLOT WASM_LPPLOT_JS
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(realpath "$1")
wasm=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 bench/make-data "$work/inputs" >/dev/null
cp examples/*.dat "$work/inputs/"
option_sets=("-y 2 3" "-y 2 3 -n" "-y 2 -s -o page.txt" "-y 2 3 4 5 6 7 8 9 10 11 -o page.txt")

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

runs "$native" >"$work/native.md5"
runs "node $wasm" >"$work/wasm.md5"
if ! diff "$work/native.md5" "$work/wasm.md5"; then
  echo "the WebAssembly program's bytes differ from the native program's"
  exit 1
fi
echo "$(wc -l <"$work/native.md5") runs, the same md5 for both programs: $(md5sum <"$work/native.md5" | cut -d' ' -f1)"
