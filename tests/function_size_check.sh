#!/usr/bin/env bash
# Shows that every function of the program's sources stays short enough to
# read in one sitting: at most 80 lines and at most 6 parameters, as
# clang-tidy's readability-function-size counts them. A function that must
# be longer says why in a NOLINT(readability-function-size) comment.
#
# usage: function_size_check.sh [build folder with compile_commands.json]
set -euo pipefail
if [ $# -gt 1 ] || [[ ${1:-} == -* ]]; then
  echo "usage: $0 [build folder]" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
build=${1:-build/default}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "function size check: no $build/compile_commands.json (configure a preset first)" >&2
  exit 1
fi
jobs=$(nproc 2>/dev/null || echo 2)
config='{Checks: "-*,readability-function-size", WarningsAsErrors: "*",
  HeaderFilterRegex: "src/.*",
  CheckOptions: [{key: readability-function-size.LineThreshold, value: 80},
                 {key: readability-function-size.ParameterThreshold, value: 6}]}'
findings=$(mktemp)
trap 'rm -rf "$findings"' EXIT
# clang-tidy fails on its findings, so its status says nothing more: any
# warning or error it prints (a finding, or a file it cannot read) fails
# the check. A header's inline function is seen once per file that
# includes it; each finding is listed once.
# The Windows platform is compiled only by the windows preset's cross
# compiler, whose headers clang-tidy here cannot read; the node platform
# and the playground's entry only by em++, likewise.
find src -name '*.cc' ! -name 'windows_platform.cc' ! -name 'node_platform.cc' \
  ! -name 'playground.cc' -print0 |
  { xargs -0 -P "$jobs" -n 1 clang-tidy -p "$build" --quiet --config="$config" 2>&1 || true; } |
  { grep -E 'warning:|error:|note:' || true; } | sort -u >"$findings"
if [ -s "$findings" ]; then
  cat "$findings"
  echo "function size check: the functions above are too long or take too many parameters" >&2
  exit 1
fi
echo "function size check: every function within 80 lines and 6 parameters"
