#!/usr/bin/env bash
# Makes alerte.wav, the logo's alert sound: three rising two-note chimes, about 1 s, 22050 Hz
# 16-bit mono. Needs sox. Run from anywhere; the file is written beside this script.
# -D (no dither) keeps the output byte-for-byte the same from run to run.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tone() { sox -D -r 22050 -c 1 -n -b 16 "$tmp/$1.wav" synth 3087s sine "$2" fade q 0.005 3087s 0.04 vol 0.6; }
tone low 880
tone high 1319
sox -D "$tmp/low.wav" "$tmp/high.wav" "$tmp/chime.wav" pad 0 1029s
sox -D "$tmp/chime.wav" "$tmp/chime.wav" "$tmp/chime.wav" alerte.wav
