# Sourced by the process checks: a scratch folder to run in (removed at the
# end), and the tally of checks passed, failed and skipped.
#   pass "name" / fail "name" / skip "what: why"; ...; end_checks
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0
failures=0
skipped=()  # checks this machine cannot make, with the reason

pass() { echo "ok   $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
skip() { echo "skip $1"; skipped+=("$1"); }

# Prints the tally and exits: 1 when a check failed, else 77 (skipped) when
# a check could not be made here, else 0.
end_checks() {
  echo "$passed passed, $failures failed, ${#skipped[@]} skipped"
  [ "$failures" -gt 0 ] && exit 1
  if [ "${#skipped[@]}" -gt 0 ]; then
    printf 'skipped: %s\n' "${skipped[@]}"
    exit 77
  fi
  exit 0
}
