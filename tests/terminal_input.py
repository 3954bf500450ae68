#!/usr/bin/env python3
"""Runs lpplot with standard input (and standard error) on a pseudo-terminal.

With data typed at a terminal, the option words are checked before anything
is read, and a terminal on standard error gets one line that says how to end
the data. Exits 77 (a skip for CTest) where no pseudo-terminal can be made.
  tests/terminal_input.py path/to/lpplot
"""
import os
import select
import subprocess
import sys
import tempfile
import time

SKIP = 77
HINT = b"lpplot: reading the data from the terminal; end them with Ctrl-D at the start of a line\n"
TABLE = b"       1.000000        2.000000\r\n       2.000000        3.000000\r\n"

try:
    import pty
    import termios
except ImportError as error:
    print(f"skip: no pseudo-terminals on this platform ({error})")
    sys.exit(SKIP)


# What a terminal on standard error is told after a bad option, and after an
# output name that is the null device's.
OPTION_HINT = b'lpplot: "a" is not an option here; lpplot --help lists them\n'
DEVICE_HINT = b'lpplot: "nul.txt" is the NUL device (discarded); ./nul.txt names a file\n'


def open_terminal():
    """A pseudo-terminal that shows exactly the bytes written to it (no LF to
    CR LF, no echo of what is typed) and still ends the input at Ctrl-D."""
    master, slave = pty.openpty()
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.OPOST
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    return master, slave


def read_until_quiet(master, seconds=0.3):
    """What the terminal has shown so far."""
    shown = b""
    while True:
        ready, _, _ = select.select([master], [], [], seconds)
        if not ready:
            return shown
        try:
            chunk = os.read(master, 4096)
        except OSError:  # every slave descriptor is closed
            return shown
        if not chunk:
            return shown
        shown += chunk


def run(binary, args, folder, error_on_terminal, typed=None, hints=None):
    master, slave = open_terminal()
    # The run's own setting of the hints alone, whatever the caller has.
    environment = {k: v for k, v in os.environ.items() if k != "LPPLOT_HINTS"}
    if hints is not None:
        environment["LPPLOT_HINTS"] = hints
    with open(os.path.join(folder, "d.dat"), "wb") as data:
        data.write(b"1 2\n")
    with open(os.path.join(folder, "out"), "wb") as out, \
         open(os.path.join(folder, "err"), "wb") as err:
        process = subprocess.Popen([binary, *args], cwd=folder, stdin=slave, stdout=out,
                                   stderr=slave if error_on_terminal else err, env=environment)
    os.close(slave)
    shown = b""
    if typed is not None:
        # Type only once the program waits, so the hint has come first.
        time.sleep(0.2)
        shown += read_until_quiet(master)
        os.write(master, typed)
    try:
        status = process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        status = "no end (still waiting for the terminal)"
    shown += read_until_quiet(master, 0.1)
    os.close(master)
    with open(os.path.join(folder, "out"), "rb") as f:
        out = f.read()
    with open(os.path.join(folder, "err"), "rb") as f:
        err = f.read()
    return status, out, shown if error_on_terminal else err


def main():
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        print("usage: %s path/to/lpplot" % sys.argv[0], file=sys.stderr)
        return 2
    binary = os.path.realpath(sys.argv[1])
    try:
        for descriptor in os.openpty():
            os.close(descriptor)
    except OSError as error:
        print(f"skip: no pseudo-terminal can be made here ({error})")
        return SKIP
    failures = 0
    cases = [
        # name, args, standard error on the terminal, typed, status, stdout, stderr, copy left,
        # LPPLOT_HINTS (unset when missing)
        ("bad option, nothing typed", ["-n", "-x", "a"], True, None,
         1, b"ERROR ! in x-option ...\n\n", OPTION_HINT, False),
        ("bad option, standard error a file", ["-y", "0"], False, None,
         1, b"ERROR ! Y values must be > 0\n", b"", False),
        ("--help reads nothing", ["--help"], True, None, 0, None, b"", False),
        ("data typed, hint shown", ["-n"], True, b"1 2\n2 3\n\x04",
         0, TABLE, HINT, False),
        ("data typed, standard error a file", ["-n"], False, b"1 2\n2 3\n\x04",
         0, TABLE, b"", False),
        ("hint at a terminal", ["d.dat", "-n", "-o", "nul.txt"], True, None,
         0, b"", DEVICE_HINT, False),
        ("no hint with LPPLOT_HINTS=never", ["d.dat", "-n", "-o", "nul.txt"], True, None,
         0, b"", b"", False, "never"),
        ("hint for a file with LPPLOT_HINTS=always", ["d.dat", "-n", "-o", "nul.txt"], False,
         None, 0, b"", DEVICE_HINT, False, "always"),
        ("no hint for a file", ["d.dat", "-n", "-o", "nul.txt"], False, None,
         0, b"", b"", False, "sometimes"),
    ]
    for name, args, on_terminal, typed, want_status, want_out, want_err, copy_left, *hints in cases:
        with tempfile.TemporaryDirectory() as folder:
            status, out, err = run(binary, args, folder, on_terminal, typed,
                                   hints[0] if hints else None)
            left = os.path.exists(os.path.join(folder, "plot_tmp.zz1"))
        problems = []
        if status != want_status:
            problems.append(f"status {status}, want {want_status}")
        if want_out is not None and out != want_out:
            problems.append(f"standard output {out!r}, want {want_out!r}")
        if want_out is None and not out.startswith(b"Usage: lpplot "):
            problems.append(f"standard output {out!r}")
        if err != want_err:
            problems.append(f"standard error {err!r}, want {want_err!r}")
        if left != copy_left:
            problems.append("plot_tmp.zz1 " + ("missing" if copy_left else "left behind"))
        if problems:
            failures += 1
            print(f"FAIL {name}: " + "; ".join(problems))
        else:
            print(f"ok   {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
