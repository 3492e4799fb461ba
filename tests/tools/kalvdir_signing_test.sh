#!/bin/sh
# kalvdir keygen, sign and check on Linux: a signed file verifies with its key only, says what
# it covers, and fails once changed; signing again replaces the line; OpenSSL's own command
# line accepts the signature (so the r||s form is right).
# Usage: kalvdir_signing_test.sh KALVDIR
set -u
kalvdir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_status() { # expect_status WANTED LABEL COMMAND...
  wanted=$1 label=$2
  shift 2
  "$@" >out.txt 2>&1
  status=$?
  [ "$status" = "$wanted" ] || { fail "$label: exit $status, not $wanted"; cat out.txt >&2; }
}

expect_status 0 "keygen" sh -c "'$kalvdir' keygen own.pem >own.pub"
expect_status 0 "second keygen" sh -c "'$kalvdir' keygen other.pem >other.pub"
[ "$(stat -c %a own.pem)" = 600 ] || fail "the private key file is readable by others"
expect_status 2 "keygen over an existing key" "$kalvdir" keygen own.pem
grep -qE '^B[A-Za-z0-9+/]{86}=$' own.pub || fail "public key text: $(cat own.pub)"

printf 'Dupont=203.0.113.7::5500\n' >list.txt
"$kalvdir" make list.txt dir.ini
printf '[notes]\nmot=caf\303\251\n' >>dir.ini  # LF only: sign makes it CR LF
expect_status 0 "sign" "$kalvdir" sign dir.ini --key own.pem --time 2026-12-17T08:40:00Z
head -n1 dir.ini | grep -q '^;kalvane-signature 2026-12-17T08:40:00Z ' || fail "first line: $(head -n1 dir.ini)"
[ "$(tail -c 2 dir.ini | od -An -c | tr -d ' ')" = '\r\n' ] || fail "not CR LF at the end"
grep -q "$(printf 'mot=caf\303\251\r')" dir.ini || fail "line ends or text changed"

expect_status 0 "check with its key" "$kalvdir" check dir.ini --public-key "$(cat own.pub)"
grep -q 'signature: valid, signed 2026-12-17T08:40:00Z with the given key 1' out.txt || fail "check says: $(cat out.txt)"
grep -q 'lines 2 to 5' out.txt || fail "what it covers: $(cat out.txt)"
expect_status 0 "rollover: either key" "$kalvdir" check dir.ini --public-key "$(cat other.pub)" --public-key "$(cat own.pub)"
expect_status 1 "check with another key" "$kalvdir" check dir.ini --public-key "$(cat other.pub)"
grep -q 'INVALID' out.txt || fail "another key: $(cat out.txt)"

# OpenSSL itself verifies the r||s signature, once turned into DER, over the covered bytes.
line=$(head -n1 dir.ini | tr -d '\r')
{ printf ';kalvane-signature 2026-12-17T08:40:00Z\r\n'; tail -n +2 dir.ini; } >covered.bin
printf '%s' "${line##* }" | base64 -d >rs.bin
python3 - rs.bin sig.der <<'PY'
import sys
rs = open(sys.argv[1], 'rb').read()
def integer(b):
    b = b.lstrip(b'\0') or b'\0'
    if b[0] & 0x80: b = b'\0' + b
    return b'\x02' + bytes([len(b)]) + b
body = integer(rs[:32]) + integer(rs[32:])
open(sys.argv[2], 'wb').write(b'\x30' + bytes([len(body)]) + body)
PY
openssl pkey -in own.pem -pubout -out own-public.pem 2>/dev/null
openssl dgst -sha256 -verify own-public.pem -signature sig.der covered.bin >/dev/null 2>&1 ||
  fail "OpenSSL does not verify the signature over the covered bytes"

# Signing again replaces the line; a changed byte or time fails the check.
expect_status 0 "sign again" "$kalvdir" sign dir.ini --key own.pem --time 2026-12-18T00:00:00Z
[ "$(grep -c '^;kalvane-signature' dir.ini)" = 1 ] || fail "more than one signature line"
sed 's/Dupont/Dupond/' dir.ini >changed.ini
expect_status 1 "changed after signing" "$kalvdir" check changed.ini --public-key "$(cat own.pub)"
sed '1s/2026-12-18/2027-12-18/' dir.ini >later.ini
expect_status 1 "time changed after signing" "$kalvdir" check later.ini --public-key "$(cat own.pub)"
"$kalvdir" make list.txt plain.ini
expect_status 1 "unsigned, with a key" "$kalvdir" check plain.ini --public-key "$(cat own.pub)"
grep -q 'signature: none' out.txt || fail "unsigned: $(cat out.txt)"
expect_status 0 "unsigned, no key anywhere" "$kalvdir" check plain.ini

# Bad input: a file that is no UTF-8, a malformed time, a public key text that is no key.
printf '[techniciens]\nZ\374rcher=41\n' >latin1.ini
expect_status 2 "Latin-1 file" "$kalvdir" sign latin1.ini --key own.pem
expect_status 2 "bad time" "$kalvdir" sign dir.ini --key own.pem --time 2026-12-18
expect_status 2 "bad public key" "$kalvdir" check dir.ini --public-key nonsense

[ $failures = 0 ] && echo "kalvdir signing: all passed"
exit $failures
