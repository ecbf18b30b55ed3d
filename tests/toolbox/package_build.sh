#!/usr/bin/env bash
# The Octave package is made from the sources with a shell, sed, awk and tar
# alone: scripts/package.sh runs with only those and the file tools on its
# PATH (no compiler, CMake, make or Octave), and the CMake target
# octave-package makes the same package.
#   package_build.sh SOURCEDIR OUTPUT CMAKE BUILDDIR CMAKEPACKAGE
set -euo pipefail
source=$1 output=$2 cmake=$3 build=$4 cmake_package=$5
tools=$(mktemp -d)
trap 'rm -rf "$tools"' EXIT
for tool in sh sed awk tar gzip mktemp mkdir cp rm date dirname; do
    ln -s "$(command -v "$tool")" "$tools/$tool"
done
mkdir -p "$(dirname "$output")"
rm -f "$output"
env -i PATH="$tools" HOME="$tools" sh "$source/scripts/package.sh" "$output" >/dev/null
[ -s "$output" ] || { echo "FAIL: package.sh left no $output"; exit 1; }

"$cmake" --build "$build" --target octave-package >/dev/null
diff <(tar tzf "$output" | sort) <(tar tzf "$cmake_package" | sort) ||
    { echo "FAIL: the CMake target packs other files than package.sh"; exit 1; }
top=$(tar tzf "$output" | sed -n 1p)
for file in INDEX DESCRIPTION src/Makefile src/functions.txt; do
    cmp <(tar xzf "$output" -O "${top%/}/$file") <(tar xzf "$cmake_package" -O "${top%/}/$file") ||
        { echo "FAIL: $file differs between package.sh and the CMake target"; exit 1; }
done
echo "$output made with sh, sed, awk and tar alone: $(tar tzf "$output" | wc -l) entries"
