#!/usr/bin/env bash
# Builds mark DLLs (mark.c) for a planting test of one Windows program: OUTDIR/NAME.dll for each
# NAME, with the architecture of PROGRAM and, as exports, every function that PROGRAM imports
# from NAME.dll (ordinals included), so that a program that takes a planted copy still starts
# far enough for its DllMain to run.
#   make_marks.sh PROGRAM OUTDIR NAME...      (NAME without ".dll", any case)
set -euo pipefail

program=$1 out=$2
shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
headers=$(x86_64-w64-mingw32-objdump -p "$program")
case $headers in
  *"file format pei-i386"*) cc=i686-w64-mingw32-gcc entry=_MarkEntry@12 ;;
  *"file format pei-x86-64"*) cc=x86_64-w64-mingw32-gcc entry=MarkEntry ;;
  *) echo "make_marks: $program is not a Windows program for x86" >&2; exit 1 ;;
esac
mkdir -p "$out"
for name in "$@"; do
  name=${name,,}
  def="$out/$name.def"
  {
    echo "LIBRARY $name.dll"
    echo "EXPORTS"
    # objdump lists, under each "DLL Name:", one line per import: address, hint or ordinal, and
    # the name, or "<none>" for an import by ordinal.
    awk -v dll="$name.dll" '
      /DLL Name:/ { inside = (tolower($3) == dll); next }
      inside && NF == 0 { inside = 0 }
      inside && $1 ~ /^[0-9a-f]+$/ && NF >= 3 {
        if ($3 == "<none>") printf "  ordinal%d=MarkStub @%d NONAME\n", $2, $2
        else printf "  %s=MarkStub\n", $3
      }' <<<"$headers" | sort -u
  } >"$def"
  "$cc" -shared -O1 -nostdlib -ffreestanding -o "$out/$name.dll" "$here/mark.c" "$def" \
    -Wl,--entry="$entry" -lkernel32
  rm -f "$def"
done
