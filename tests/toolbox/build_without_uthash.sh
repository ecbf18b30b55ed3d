#!/usr/bin/env bash
# A user's build of the plug-ins needs no uthash: with the
# tests and benchmarks off, CMake does not look for uthash, googletest,
# benchmark or absl, and no source of any plug-in includes uthash.h.
#   build_without_uthash.sh SOURCEDIR WORKDIR CMAKE CXX NAME...
# The include path leads with a uthash.h that stops any compile reaching it,
# and the compilers' depfiles must not name uthash.h either.
set -euo pipefail
source=$1 work=$2 cmake=$3 cxx=$4
shift 4
rm -rf "$work"
mkdir -p "$work/poison"
build=$work/build
cat >"$work/poison/uthash.h" <<'HEADER'
#error "uthash.h reached: this build must not need uthash"
HEADER

# The poisoned header stops a build that includes it: the tests' reference
# model of the key table does.
if echo '#include "uthashmodel.h"' |
    "$cxx" -x c++ -std=c++17 -I"$work/poison" -I"$source/common" -I"$source/tests/support" \
        -fsyntax-only - 2>"$work/control.log"; then
    echo "FAIL: the reference model compiled past the poisoned uthash.h"
    exit 1
fi
grep -q "must not need uthash" "$work/control.log" ||
    { echo "FAIL: the control compile failed for another reason:"; cat "$work/control.log"; exit 1; }

"$cmake" -S "$source" -B "$build" -DQINDEX_TESTS=OFF -DQINDEX_BENCH=OFF -DQINDEX_OCTAVE=OFF \
    -DUTHASH_INCLUDE_DIR=UTHASH_INCLUDE_DIR-NOTFOUND "-DCMAKE_CXX_FLAGS=-I$work/poison" \
    >"$work/configure.log" 2>&1 ||
    { echo "FAIL: the configure without uthash failed:"; cat "$work/configure.log"; exit 1; }
# find_path would have replaced the NOTFOUND value, find_package left its
# *_DIR entries.
grep -qE '^UTHASH_INCLUDE_DIR:[A-Z]+=UTHASH_INCLUDE_DIR-NOTFOUND$' "$build/CMakeCache.txt" ||
    { echo "FAIL: the configure looked for uthash.h"; exit 1; }
if grep -E '^(GTest|benchmark|absl)_DIR:' "$build/CMakeCache.txt"; then
    echo "FAIL: the configure looked for a test or benchmark library"
    exit 1
fi

# The .mexa64 of every function: the Octave builds get the same check from
# the package's Makefile and qindex_build (package_test.m and
# build_script_test.m), which is where Octave users build them.
targets=("${@/%/_mexa64}")
"$cmake" --build "$build" -j4 --target "${targets[@]}" >"$work/build.log" 2>&1 ||
    { echo "FAIL: the build without uthash failed:"; tail -40 "$work/build.log"; exit 1; }

mapfile -t depfiles < <(find "$build" -name '*.o.d')
sources=$(find "$build" -name '*.o' | wc -l)
((${#depfiles[@]} > 0 && ${#depfiles[@]} == sources)) ||
    { echo "FAIL: ${#depfiles[@]} depfiles for $sources objects"; exit 1; }
if grep -l 'uthash\.h' "${depfiles[@]}"; then
    echo "FAIL: these compiles read uthash.h"
    exit 1
fi
for target in "${targets[@]}"; do
    file=$build/toolbox/${target%_mexa64}.mexa64
    [ -f "$file" ] || { echo "FAIL: no $file"; exit 1; }
done
echo "built ${#targets[@]} plug-ins from ${#depfiles[@]} sources without uthash"
rm -rf "$work"
