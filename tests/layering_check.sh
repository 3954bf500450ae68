#!/usr/bin/env bash
# Shows that the build keeps the layering: in a scratch copy of the tree the
# unchanged program builds, and then each of a few includes that run back up
# the pipeline (front_end -> core -> plot -> record_io -> base) is added in
# turn, written both as "folder/file.h" and as "../folder/file.h", and must
# stop the build of its folder's library: the first with "file not found",
# the second at the check of the includes. CI runs it once.
#
# usage: layering_check.sh [c++ compiler]
set -euo pipefail
if [ $# -gt 1 ] || [[ ${1:-} == -* ]]; then
  echo "usage: $0 [c++ compiler]" >&2
  exit 2
fi
tree=$(cd "$(dirname "$0")/.." && pwd)
compiler=${1:-${CXX:-c++}}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/tree"
tar -C "$tree" --exclude=./build --exclude=./.git -cf - . | tar -C "$scratch/tree" -xf -
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$scratch/tree" -B "$scratch/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER="$compiler" -DLPPLOT_BUILD_TESTS=OFF >"$scratch/log" 2>&1 || {
  cat "$scratch/log"
  echo "layering check: the scratch copy does not configure" >&2
  exit 1
}
cmake --build "$scratch/build" --target lpplot >"$scratch/log" 2>&1 || {
  cat "$scratch/log"
  echo "layering check: the unchanged tree does not build" >&2
  exit 1
}
echo "the unchanged tree builds"

# library | file given the include | the header it includes, from a folder above
cases=(
  "core|core/plot_driver.cc|front_end/run_program.h"
  "plot|plot/render_plot.cc|core/plot_driver.h"
  "record_io|record_io/output_destination.cc|plot/plot_raster.h"
  "base|base/io_failure.cc|record_io/output_destination.h"
  "base|base/status.h|record_io/output_destination.h"  # a header without a .cc
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r library file header <<<"$c"
  source=$scratch/tree/src/$file
  # Both files must exist, or the build below fails for another reason.
  if [ ! -f "$source" ] || [ ! -f "$scratch/tree/src/$header" ]; then
    echo "layering check: $file or $header is not in src/; update this check" >&2
    exit 1
  fi
  cp "$source" "$scratch/original"
  # The include as the folders write theirs, and the same climbing with "..".
  for written in "$header" "../$header"; do
    if [ "$written" = "$header" ]; then
      expected="$header.*(No such file|not found)"
    else
      expected='an include climbs out of its folder'
    fi
    cp "$scratch/original" "$source"
    printf '#include "%s"\n' "$written" >>"$source"
    if cmake --build "$scratch/build" --target "lpplot_$library" >"$scratch/log" 2>&1; then
      echo "FAIL: $file including \"$written\" builds" >&2
      failed=1
    elif grep -Eq "$expected" "$scratch/log"; then
      echo "refused: $file including \"$written\""
    else
      cat "$scratch/log"
      echo "FAIL: $file including \"$written\" stops the build for another reason" >&2
      failed=1
    fi
  done
  cp "$scratch/original" "$source"
done
exit "$failed"
