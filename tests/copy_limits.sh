#!/usr/bin/env bash
# Copies of data that can be read only once, on a disk that runs out: a data
# file that is a link to an endless device, and an endless standard input
# (`yes 1 2 | lpplot`), under a file-size limit and in a small file system of
# their own. Each run ends with status 1 and the WRITE report, under a
# timeout, and leaves no copy behind; a copy that could not be written
# in the temporary folder names that folder, as does a copy that cannot be
# made there because the folder is missing. The file-size limit needs `ulimit -f`,
# the small file system a mount namespace (`unshare -m`, or `unshare -rm` as
# another user than root) with tmpfs; without them the checks are skipped
# and the script ends with status 77 and says why.
#   tests/copy_limits.sh path/to/lpplot
set -u
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 path/to/lpplot" >&2
  exit 2
fi
bin=$(realpath "$1")
# shellcheck source=tests/check_steps.sh
source "$(dirname "$0")/check_steps.sh"
export bin

expect() {  # name, expected status, expected stderr bytes (printf format), status, stderr file
  if [ "$4" = "$2" ] && cmp -s <(printf "$3") "$5"; then
    pass "$1"
  else
    fail "$1: status $4 (want $2), standard error:"
    od -c "$5" | head -n 8
  fi
}

nothing_left() {  # name, listing of what is left
  if [ -s "$2" ]; then
    fail "$1: left behind: $(tr '\n' ' ' <"$2")"
  else
    pass "$1: no copy left"
  fi
}

ln -s /dev/zero zero.dat
mkdir tmp

# --- a temporary folder that is missing ------------------------------------------
# The copies have no name; the report names the folder they are made in.
missing_report="\r\nrun-time error F6420: OPEN($work/missing)\r\n- No such file or directory\r\n"
seq 3 | TMPDIR=$work/missing "$bin" -x 0 -y 1 -n 2>err.txt; status=$?
expect "standard input, TMPDIR missing" 1 "$missing_report" "$status" err.txt
mkfifo fifo.dat
{ printf '1 2\n' >fifo.dat; } 2>/dev/null &
TMPDIR=$work/missing "$bin" fifo.dat 2>err.txt; status=$?
wait
expect "a FIFO as the data file, TMPDIR missing" 1 "$missing_report" "$status" err.txt
rm -f fifo.dat plot_tmp.zz1

# --- under a file-size limit -----------------------------------------------------
# 1 MiB, with SIGXFSZ ignored, so a write past it fails with EFBIG instead of
# killing the process.
limited() {  # shell command
  (ulimit -f 1024 && trap '' XFSZ && TMPDIR=$work/tmp timeout 60 bash -c "$1") 2>err.txt
}
if (ulimit -f 1024) 2>/dev/null; then
  limited '"$bin" zero.dat'; status=$?
  expect "an endless device as the data file, under a file-size limit" 1 \
    "\r\nrun-time error F6600: WRITE($work/tmp)\r\n- File too large\r\n" "$status" err.txt
  ls -A tmp >left.txt
  nothing_left "an endless device as the data file, under a file-size limit" left.txt

  limited 'yes 1 2 | "$bin"'; status=$?
  expect "an endless standard input, under a file-size limit" 1 \
    "\r\nrun-time error F6600: WRITE($work/tmp)\r\n- File too large\r\n" "$status" err.txt
  { ls -A tmp; ls -d plot_tmp.zz1 2>/dev/null; } >left.txt
  nothing_left "an endless standard input, under a file-size limit" left.txt
else
  skip "file-size limit: ulimit -f is refused here"
fi

# --- in an 8 MiB file system -------------------------------------------------------
# The folder and TMPDIR are each an 8 MiB tmpfs, mounted in a mount
# namespace of the run's own, so what is left must be looked at before the
# namespace ends: `in_tmpfs` leaves the status, standard error and a
# listing of both in status.txt, err.txt and left.txt here.
if [ "$(id -u)" = 0 ]; then unshare=(unshare -m); else unshare=(unshare -rm); fi
in_tmpfs() {  # shell command
  "${unshare[@]}" bash -c '
    mount -t tmpfs -o size=8m tmpfs "$1/folder" && mount -t tmpfs -o size=8m tmpfs "$1/tmp" ||
      exit 99
    cd "$1/folder" && TMPDIR=$1/tmp timeout 60 bash -c "$2" 2>"$1/err.txt"
    echo $? >"$1/status.txt"
    ls -A "$1/folder" "$1/tmp" | grep -v -e "^/" -e "^$" -e "^filler$" >"$1/left.txt"
  ' _ "$work" "$1"
}
mkdir folder
if "${unshare[@]}" bash -c 'mount -t tmpfs -o size=8m tmpfs "$1"' _ folder 2>/dev/null; then
  in_tmpfs '"$bin" ../zero.dat'
  expect "an endless device as the data file, on a full disk" 1 \
    "\r\nrun-time error F6600: WRITE($work/tmp)\r\n- No space left on device\r\n" \
    "$(cat status.txt)" err.txt
  nothing_left "an endless device as the data file, on a full disk" left.txt

  in_tmpfs 'yes 1 2 | "$bin"'
  expect "an endless standard input, on a full disk" 1 \
    "\r\nrun-time error F6600: WRITE($work/tmp)\r\n- No space left on device\r\n" \
    "$(cat status.txt)" err.txt
  nothing_left "an endless standard input, on a full disk" left.txt

  # 5 MiB of data fit in TMPDIR, but the folder has room for 4 MiB only: the
  # copy under its name cannot be written whole, and goes.
  in_tmpfs 'head -c 4M /dev/zero >filler; yes 1 2 | head -c 5M | "$bin"'
  expect "a copy of standard input that the folder cannot hold" 1 \
    '\r\nrun-time error F6600: WRITE(plot_tmp.zz1)\r\n- No space left on device\r\n' \
    "$(cat status.txt)" err.txt
  nothing_left "a copy of standard input that the folder cannot hold" left.txt
else
  skip "8 MiB file system: no mount namespace with tmpfs here (${unshare[*]})"
fi

end_checks
