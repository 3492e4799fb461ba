#!/bin/sh
# Makes a test code-signing identity in OUTDIR: the test certificate authority of
# tests/https/make_ca.sh (ca.pem) and a code-signing certificate signed by it, with its key, in a
# PKCS#12 file (signer.p12) protected by PASSWORD. For tests only.
# Usage: make_signing_cert.sh OUTDIR PASSWORD
set -eu
[ $# -eq 2 ] || { echo "usage: $0 OUTDIR PASSWORD" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
out=$1
sh "$here/../https/make_ca.sh" "$out"
cd "$out"

cat > signer.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
EXT
openssl req -newkey rsa:2048 -nodes -sha256 -keyout signer.key -out signer.csr \
    -subj "/CN=Kalvane Test Signer" 2>/dev/null
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 -sha256 \
    -extfile signer.ext -out signer.pem 2>/dev/null
PASSWORD=$2 openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem \
    -name "Kalvane Test Signer" -passout env:PASSWORD -out signer.p12
rm -f signer.csr signer.ext ca.srl signer.key
