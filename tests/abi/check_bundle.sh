#!/usr/bin/env bash
# Checks a macOS bundle with llvm's tools: its file type and architecture,
# the libraries it loads, the symbols it exports and the host operations it
# binds, against an expected list.
#
#   check_bundle.sh BUNDLE EXPECTED
#
# EXPECTED holds lines "filetype T", "cputype C", "dylib PATH",
# "export SYMBOL" and "import SYMBOL (from LIB)" for the host's libmx and
# libmex, and, for a bundle that exports the release query, "writes WORD" for
# the two words it stores (as the disassembly shows them). The bundle must
# clear memory with bzero, never memset.
#
# Every awk here reads its input to the end: with pipefail, one that stopped
# early would fail the pipeline through the writer's broken pipe.
set -euo pipefail
bundle=$1
expected=$2
for tool in llvm-objdump llvm-nm; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool not found (Debian package llvm)"
        exit 77
    fi
done

actual=$(
    llvm-objdump --macho --private-headers "$bundle" |
        awk '$1 ~ /^MH_MAGIC/ && !seen { print "cputype " $2; print "filetype " $5; seen = 1 }'
    llvm-objdump --macho --dylibs-used "$bundle" | sed -n 's/^\t\(.*\) (compatibility.*/dylib \1/p'
    llvm-nm -m "$bundle" | awk '
        /\(undefined\) external/ && /\(from libm(x|ex)\)/ { print "import " $3 " " $4 " " $5 }
        / external / && !/\(undefined\)/ && !/non-external/ { print "export " $NF }'
    llvm-objdump -d --no-show-raw-insn "$bundle" |
        awk '/<_mexfilerequiredapiversion>:/ { inside = 1; next }
             inside && /^$/ { inside = 0 }
             inside && /movl.*imm = / { sub(/.*imm = /, ""); print "writes " $0 }'
)

symbols=$(llvm-nm -m "$bundle")
if grep -q '(undefined) external _memset ' <<<"$symbols"; then
    echo "FAIL: $bundle calls memset; the macOS build clears memory with bzero"
    exit 1
fi
if ! diff <(sort <<<"$actual") <(grep -v '^#' "$expected" | sed '/^$/d' | sort); then
    echo "FAIL: $bundle differs from $expected (< built, > expected)"
    exit 1
fi
echo "ok: $bundle matches $expected"
