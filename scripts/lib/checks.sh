# shellcheck shell=bash
# Sourced (not run) by the scripts that check a build's output one line per check
# (scripts/check-exe.sh, scripts/check-package.sh): prints "ok" or "FAIL" and counts the
# failures in KV_CHECK_FAILURES.

KV_CHECK_FAILURES=0

kv_check() { # kv_check DESCRIPTION STATUS [DETAIL]: STATUS 0 passes; DETAIL shows on failure
  if [ "$2" = 0 ]; then
    echo "  ok   $1"
  else
    echo "  FAIL $1${3:+: $3}"
    KV_CHECK_FAILURES=$((KV_CHECK_FAILURES + 1))
  fi
}
