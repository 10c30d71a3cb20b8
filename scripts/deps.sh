#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing.
# Usage: scripts/deps.sh [base|bench|windows|oldlinux|fuzz|browser]...
set -euo pipefail

need=()
want() { dpkg -s "$1" >/dev/null 2>&1 || need+=("$1"); }

for group in "${@:-base}"; do
  case "$group" in
    base)
      for p in build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libpng-dev \
               nlohmann-json3-dev libcli11-dev libboost-dev zlib1g-dev valgrind clang clang-format \
               cmark-gfm libxml2-utils unzip mono-mcs; do want "$p"; done ;;
    bench)
      for p in libbenchmark-dev libyuv-dev libopencv-dev; do want "$p"; done ;;
    windows)
      for p in g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 wine nsis osslsigncode openssl python3; do want "$p"; done ;;
    oldlinux)  # a Debian 11 root for the package tests
      for p in debootstrap; do want "$p"; done ;;
    fuzz)
      for p in clang libclang-rt-14-dev; do want "$p"; done ;;
    browser)
      for p in chromium chromium-driver python3-selenium; do want "$p"; done ;;
    *) echo "deps.sh: unknown group $group" >&2; exit 2 ;;
  esac
done

if ((${#need[@]})); then
  echo "Installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
