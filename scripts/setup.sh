#!/usr/bin/env bash
# Installs what the toolbox needs from Debian's packages (only what is
# missing), builds it, and runs the demo in GNU Octave.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake uthash-dev googletest libgtest-dev libbenchmark-dev libabsl-dev
          octave liboctave-dev clang lld llvm libclang-rt-14-dev valgrind
          g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64
          wine wine64)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build
cmake --build build -j"$(nproc)"
octave-cli --no-history -q demo/demo.m build/toolbox
