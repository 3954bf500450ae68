# Sourced by the process checks: a scratch folder to run in (removed at the
# end), and the tally of checks passed and failed.
#   begin_checks; ...; pass "name" / fail "name"; ...; end_checks
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0
failures=0

pass() { echo "ok   $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

# Prints the tally and exits with status 1 when a check failed.
end_checks() {
  echo "$passed passed, $failures failed"
  exit $((failures > 0))
}
