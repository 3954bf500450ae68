#!/usr/bin/env bash
# Writes docs/gallery.md: for each example, the command and what lpplot
# prints, run for real. With --check, compares instead and fails when the
# page is out of date. The page is written into a file of its own and
# renamed only when it is whole, so a run that fails leaves the old page.
#   docs/make-gallery.sh [--check] [path/to/lpplot]
set -euo pipefail
usage() {
  echo "usage: $0 [--check] [path/to/lpplot]" >&2
  exit 2
}
root=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
[ $# -le 1 ] || usage
case ${1:-} in -*) usage ;; esac
bin=${1:-$root/build/release/lpplot}
[ -x "$bin" ] || { echo "$0: no program $bin (build it first)" >&2; exit 1; }
bin=$(realpath "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples" "$work/examples"

# Runs lpplot in the scratch folder; line ends are shown as plain line breaks.
show() {
  echo '```'
  (cd "$work" && "$@" | tr -d '\r')
  echo '```'
}

entry() {  # title, text, command words...
  local title=$1 text=$2
  shift 2
  printf '\n## %s\n\n%s\n\n`%s`\n\n' "$title" "$text" "$*"
  show "$@"
}

page() {
  cat <<'TXT'
# lpplot gallery

Each example is a command run in the project folder and its output exactly
as lpplot prints it (the CR LF line ends shown as plain line breaks). The
data files are in `examples/`. This page is made by `docs/make-gallery.sh`;
the tests check that it is up to date.
TXT
  entry "Several curves" \
    "Columns 2 and 3 against column 1: one letter per curve, the row values on the left, the X values of the marked columns below." \
    lpplot examples/sine.dat -y 2 3
  entry "Where curves meet" \
    "A cell that two points fall into shows \`*\`. The two lines meet at X = 34, Y = 8.5, which rounds up into the row labelled 9." \
    lpplot examples/crossing.dat -y 2 3
  entry "A family of curves" \
    "One Y column, split into one curve per value of the key column 2 (the temperature). The curves are lettered in the order their keys first appear." \
    lpplot examples/family.dat -c 2 -y 3
  entry "Swapped axes" \
    "With \`-s\`, X runs up the page and Y across." \
    lpplot examples/sine.dat -y 2 -s
  entry "Table of a family" \
    "With \`-n\`, the values instead of the plot: X and the three curves of the family, one record per point." \
    lpplot examples/family.dat -c 2 -y 3 -n
  entry "Free-format values" \
    "Comment lines at the top, commas, null values, a slash, repeats and exponent forms, read as the table shows." \
    lpplot examples/freeform.dat -y 2 3 -n
  printf '\n## %s\n\n%s\n\n`%s`\n\n' "The file page" \
    "With \`-o\` the large page goes into the file: 51 rows of 109 cells, each record starting with its blank and the row values on both sides." \
    "lpplot examples/sine.dat -y 2 3 -o page.txt"
  (cd "$work" && "$bin" examples/sine.dat -y 2 3 -o page.txt)
  echo '```'
  tr -d '\r' <"$work/page.txt"
  echo '```'
  printf '\n## %s\n\n%s\n\n`%s`\n\n' "From standard input" \
    "With no data file named, the data are read from standard input; \`-x 0\` uses the row number as X." \
    "lpplot -x 0 -y 1 < examples/rainfall.dat"
  echo '```'
  (cd "$work" && "$bin" -x 0 -y 1 <examples/rainfall.dat | tr -d '\r')
  echo '```'
}

lpplot() { "$bin" "$@"; }

page >"$work/gallery.md"
if [ "$check" = 1 ]; then
  if ! diff -u "$root/docs/gallery.md" "$work/gallery.md"; then
    echo "docs/gallery.md is out of date: run docs/make-gallery.sh" >&2
    exit 1
  fi
else
  # Beside the page, so that the rename stays within one file system.
  new=$(mktemp "$root/docs/.gallery.md.XXXXXX")
  trap 'rm -rf "$work" "$new"' EXIT
  cp "$work/gallery.md" "$new"
  chmod 644 "$new"
  mv "$new" "$root/docs/gallery.md"
fi
