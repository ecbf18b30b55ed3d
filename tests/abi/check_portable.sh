#!/usr/bin/env bash
# Checks that the plug-ins' sources name no construct of one compiler outside
# common/platform/compiler.h and common/platform/atomics.h, so that every C++17 compiler a host's mex command may
# pick (g++, Xcode's clang, MSVC, MinGW-w64) builds them: no builtin,
# attribute, inline assembly, keyword or pragma of GCC, clang or MSVC, and no
# test of which compiler or processor this is. compiler.h gives each such
# construct a name of ours (QINDEX_ALWAYS_INLINE, QINDEX_PREFETCH,
# QINDEX_SYMVER, QINDEX_HAVE_SSE2, ...) with a plain fallback; atomics.h
# gives the atomic operations theirs (atomicLoad, atomicFetchAdd, ...).
#
#   check_portable.sh ROOT
#
# The sources are those of common/'s folders and the folder of every function in
# ROOT/functions.txt; comments are not read. Fails listing every offender as
# FILE:LINE: TEXT.
set -euo pipefail
shopt -s inherit_errexit nullglob
root=$1

# One extended regular expression a construct.
constructs=(
    '__builtin_'
    '__attribute__'
    '\[\[ *(gnu|clang|msvc)::'
    '(^|[^A-Za-z0-9_])(__asm__|__asm|asm)([^A-Za-z0-9_]|$)'
    '__declspec'
    '__forceinline'
    '__has_(trivial|nothrow|virtual)_'
    '__typeof__|(^|[^A-Za-z0-9_])typeof *\('
    '__extension__'
    '__restrict'
    '__int128'
    '#[[:space:]]*pragma[[:space:]]+(GCC|clang|warning|intrinsic|optimize)'
    '__GNUC__|__clang__|_MSC_VER'
    '__SSE[0-9_]*__|__AVX|__ARM_NEON|_M_X64|_M_IX86|_M_ARM|__x86_64__|__aarch64__'
    '_mm_prefetch'
    '__atomic_|__ATOMIC_|_Interlocked'
)
pattern=$(IFS='|'; echo "${constructs[*]}")

folders=$(awk '!/^[ \t]*(#|$)/ { print $2 }' "$root/functions.txt" | sort -u)
if [ -z "$folders" ]; then
    echo "FAIL: no function in $root/functions.txt"
    exit 1
fi
files=()
for folder in "$root"/common/*/ $(printf "$root/%s/ " $folders); do
    for file in "$folder"*.h "$folder"*.cpp; do
        [ -f "$file" ] || continue
        case $file in
            "$root/common/platform/compiler.h" | "$root/common/platform/atomics.h") ;;
            *) files+=("$file") ;;
        esac
    done
done
if ((${#files[@]} < 2)); then
    echo "FAIL: the sources were not found under $root"
    exit 1
fi

# Each line without its comments (// to the line's end, /* ... */ on one
# line or over several), then the constructs.
offenders=$(
    awk -v pattern="$pattern" '
        FNR == 1 { block = 0 }
        {
            text = $0
            out = ""
            while (text != "") {
                if (block) {
                    end = index(text, "*/")
                    if (end == 0) { text = ""; break }
                    text = substr(text, end + 2)
                    block = 0
                    continue
                }
                line = index(text, "//")
                open = index(text, "/*")
                if (open && (!line || open < line)) {
                    out = out substr(text, 1, open - 1) " "
                    text = substr(text, open + 2)
                    block = 1
                    continue
                }
                if (line) text = substr(text, 1, line - 1)
                out = out text
                text = ""
            }
            if (out ~ pattern) print FILENAME ":" FNR ": " $0
        }' "${files[@]}"
)
if [ -n "$offenders" ]; then
    echo "FAIL: constructs of one compiler outside common/platform/compiler.h and common/platform/atomics.h (give them a name there):"
    echo "$offenders"
    exit 1
fi
echo "ok: ${#files[@]} source files name no construct of one compiler outside common/platform/compiler.h and common/platform/atomics.h"
