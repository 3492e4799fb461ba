#!/usr/bin/env bash
# Installs what building and testing Kalvane needs on Debian 12: the i686 mingw-w64 cross
# compiler (and the x86_64 one that the test builds use), Wine for 32- and 64-bit Windows
# programs, a virtual screen and the tools the tests drive it with, and a real VNC viewer
# (xtightvncviewer) for the remote session tests and the demo.
# Where the kernel cannot run 32-bit x86 programs, also an emulator for them. Does nothing when
# everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build make pkg-config
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev libz-mingw-w64-dev
  g++ googletest libssl-dev zlib1g-dev
  clang libclang-rt-14-dev clang-format
  wine wine64 wine32:i386 fonts-wine
  xvfb xdotool x11-utils imagemagick sox openssl python3 procps
  matchbox-window-manager x11vnc xtightvncviewer iproute2 xxd
  osslsigncode shellcheck
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Some kernels refuse to execute 32-bit x86 programs. Wine's 32-bit loader then runs through
# qemu-user emulation: slow, but the customer's 32-bit kalvane.exe can still be started for a
# smoke test. Where 32-bit programs already run (natively, or through an emulator registered
# before), nothing is installed nor registered, so that the emulator never stands in for a
# kernel that runs them itself.
register_i386_emulation() {
  /lib/ld-linux.so.2 --help >/dev/null 2>&1 && return 0
  if ! dpkg-query -W -f='${Status}' qemu-user-static 2>/dev/null | grep -q "install ok installed"; then
    local install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends
      qemu-user-static)
    $sudo "${install[@]}" || { $sudo apt-get update -qq && $sudo "${install[@]}"; } || return 0
  fi
  [ -x /usr/bin/qemu-i386-static ] || return 0
  [ -e /proc/sys/fs/binfmt_misc/register ] ||
    $sudo mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || return 0
  [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ] && return 0
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' |
    $sudo tee /proc/sys/fs/binfmt_misc/register >/dev/null 2>&1 || true
}

if [ ${#missing[@]} -eq 0 ]; then
  register_i386_emulation
  exit 0
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
register_i386_emulation
