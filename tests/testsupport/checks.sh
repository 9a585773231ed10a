# The checks the shell tests share: each counts as passed or failed, and the
# test prints its totals and fails at the end, so one run shows every failure.
passed=0 failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what" >&2
  fi
}
equal() {  # equal WANT GOT
  [[ $1 == "$2" ]] && return 0
  diff <(printf '%s\n' "$1") <(printf '%s\n' "$2") >&2
  return 1
}
contains() {  # contains NEEDLE HAYSTACK
  [[ $2 == *"$1"* ]] && return 0
  printf 'wanted %q in:\n%s\n' "$1" "$2" >&2
  return 1
}
