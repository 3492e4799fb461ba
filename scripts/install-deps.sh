#!/usr/bin/env bash
# Installs what building and testing Kalvane needs on Debian 12: the i686 mingw-w64 cross
# compiler (and the x86_64 one that the test builds use), Wine for 32- and 64-bit Windows
# programs, a virtual screen and the tools the tests drive it with. Does nothing when
# everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build make pkg-config
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev libz-mingw-w64-dev
  g++ googletest
  wine wine64 wine32:i386 fonts-wine
  xvfb xdotool x11-utils imagemagick sox openssl python3 procps
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
