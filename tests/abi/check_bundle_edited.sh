#!/usr/bin/env bash
# The bundle check refuses an arm64 bundle edited after its link: copies of a
# signed bundle, each with one byte changed (in its gateway's code, in its
# symbol table, in the page hashes of its signature), must each fail
# check_bundle.sh with a broken signature, while the bundle itself passes.
#
#   check_bundle_edited.sh BUNDLE EXPECTED
set -euo pipefail
bundle=$1
expected=$2
here=$(dirname "$0")
for tool in llvm-objdump llvm-nm od; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool not found (Debian package llvm)"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$here/check_bundle.sh" "$bundle" "$expected" >/dev/null

# The places to edit, as file offsets.
gateway=$(llvm-nm -m "$bundle" | awk '$NF == "_mexFunction" { print $1 }')
symtab=$(llvm-objdump --macho --private-headers "$bundle" |
    awk '/cmd LC_SYMTAB/ { inside = 1 } inside && $1 == "stroff" { print $2; inside = 0 }')
signature=$(llvm-objdump --macho --private-headers "$bundle" |
    awk '/cmd LC_CODE_SIGNATURE/ { inside = 1 } inside && $1 == "dataoff" { print $2; inside = 0 }')
# The code directory's page hashes: its offset in the blob, then theirs in it.
word() { echo $((16#$(od -An -tx1 -v -j "$1" -N 4 "$bundle" | tr -d ' \n'))); }
directory=$((signature + $(word $((signature + 16)))))
hashes=$((directory + $(word $((directory + 16)))))
# The text segment starts at the file's first byte, so a code address less
# the segment's address is the offset.
text=$(llvm-objdump --macho --private-headers "$bundle" |
    awk '$1 == "cmd" { command = $2 }
         command == "LC_SEGMENT_64" && $1 == "segname" && $2 == "__TEXT" { inside = 1 }
         inside && $1 == "vmaddr" { print $2; inside = 0; command = "" }')
code=$((16#$gateway - text))
names=$((symtab + 1))
hashed=$((hashes + 5))
places=("gateway code:$code" "symbol names:$names" "page hashes:$hashed")

status=0
caught=0
for place in "${places[@]}"; do
    what=${place%%:*}
    at=${place##*:}
    copy=$work/$(basename "$bundle")
    cp "$bundle" "$copy"
    old=$(od -An -tu1 -j "$at" -N 1 "$bundle" | tr -d ' ')
    printf "\\$(printf %03o $((old ^ 0xFF)))" | dd of="$copy" bs=1 seek="$at" conv=notrunc status=none
    if cmp -s "$bundle" "$copy"; then
        echo "FAIL: the edit of the $what at $at changed nothing"
        status=1
    elif output=$(bash "$here/check_bundle.sh" "$copy" "$expected" 2>&1); then
        echo "FAIL: a bundle with its $what edited at offset $at passes the check"
        status=1
    elif ! grep -q '^< signature invalid' <<<"$output"; then
        echo "FAIL: a bundle with its $what edited fails, but not for its signature:"
        echo "$output"
        status=1
    else
        echo "ok: an edit of the $what is caught: $(grep '^< signature' <<<"$output")"
        caught=$((caught + 1))
    fi
done
if ((status == 0 && caught != 3)); then
    echo "FAIL: $caught of the 3 edits were made and caught"
    status=1
fi
exit $status
