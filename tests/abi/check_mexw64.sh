#!/usr/bin/env bash
# Checks what a built .mexw64 shows the Windows host's loader, with the cross
# tools' objdump: its format, the DLLs it imports and the host operations it
# binds from each, the functions it exports, the two words its release query
# stores, and that it can be placed anywhere and unwound through.
#
#   check_mexw64.sh OBJDUMP PLUGIN EXPECTED
#
# EXPECTED holds lines "format F", "dll LIB", "export SYMBOL",
# "import SYMBOL (from LIB)" (the host operations, and the kernel's thread
# start and end that the pool of threads uses) and "writes WORD to (%REG)" for the two words the
# release query stores through its arguments, the first passed in rcx, the
# second in rdx (as the disassembly shows them). The system's own DLLs (the
# kernel's and the C runtime's) may be imported besides; any other, a DLL of
# the compiler's runtime say, shows as a "dll" line that EXPECTED does not
# hold. The plug-in must also carry base relocations, since the host may load
# it anywhere. A host error is an exception of the host's own compiler that
# passes through the plug-in's frames, so mexFunction must have an unwind
# entry, and no function of the plug-in may have an unwind handler: nothing of
# the plug-in's runs on the way (no destructor, no catch).
set -euo pipefail
objdump=$1
plugin=$2
expected=$3

headers=$("$objdump" -p "$plugin")
fail() {
    echo "FAIL: $plugin: $*"
    exit 1
}

# The export tables: each export's RVA by ordinal, and the names by ordinal.
declare -A rva_of
while read -r index rva; do rva_of[$index]=$rva; done < <(
    awk '/^Export Address Table -- Ordinal Base/ { inside = 1; next }
         inside && /^$/ { inside = 0 }
         inside && /Export RVA/ { gsub(/[][]/, " "); print $1, $4 }' <<<"$headers")
declare -A export_rva
while read -r index name; do
    [ -n "${rva_of[$index]:-}" ] || fail "export $name has no address"
    export_rva[$name]=${rva_of[$index]}
done < <(
    awk '/^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
         inside && /^$/ { inside = 0 }
         inside && /\[/ { gsub(/[][]/, " "); print $1, $2 }' <<<"$headers")
image_base=$(awk '$1 == "ImageBase" { print $2 }' <<<"$headers")
vma_of() { printf '%x' $((0x$image_base + 0x${export_rva[$1]})); }

actual=$(
    awk '$1 == "Magic" { print "format " $3 }' <<<"$headers" | tr -d '()'
    awk '/DLL Name:/ { dll = $3; next }
         /^$/ { dll = "" }
         dll != "" && $1 ~ /^[0-9a-f]+$/ && NF >= 3 &&
             (dll ~ /^libm(x|ex)\.dll$/ || (dll == "KERNEL32.dll" && $3 ~ /^(CreateThread|FreeLibraryAndExitThread)$/)) {
             print "import " $3 " (from " dll ")" }' <<<"$headers"
    awk '/DLL Name:/ { print $3 }' <<<"$headers" |
        grep -v -i -E '^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$' | sed 's/^/dll /' || true
    for name in "${!export_rva[@]}"; do echo "export $name"; done
    if [ -n "${export_rva[mexfilerequiredapiversion]:-}" ]; then
        start=$(vma_of mexfilerequiredapiversion)
        "$objdump" -d --no-show-raw-insn --start-address=0x"$start" \
            --stop-address=$((0x$start + 32)) "$plugin" |
            awk '/\tret/ { done = 1 } !done && /movl +\$0x[0-9a-f]+,\(%r(cx|dx)\)/ {
                     sub(/.*movl +\$/, ""); sub(/,/, " to "); print "writes " $0 }'
    fi
)

# Base relocations: the directory of entry 5 is not empty.
grep -q -E '^Entry 5 [0-9a-f]+ 0*[1-9a-f][0-9a-f]* Base Relocation Directory' <<<"$headers" ||
    fail "has no base relocations"
# An unwind entry that begins at mexFunction.
[ -n "${export_rva[mexFunction]:-}" ] || fail "exports no mexFunction"
gateway=$(vma_of mexFunction)
unwound=$(awk '/^The Function Table/ { inside = 1; next } inside && /^$/ { inside = 0 }
               inside && $1 ~ /:$/ { sub(/^0+/, "", $2); print $2 }' <<<"$headers")
grep -q -x "$gateway" <<<"$unwound" || fail "mexFunction has no unwind entry"
# Unwind data with a handler names it on a line of its own.
if grep -q -E '^[[:space:]]*Handler:' <<<"$headers"; then
    fail "has functions with unwind handlers, which a host error would run"
fi

if ! diff <(sort <<<"$actual") <(grep -v '^#' "$expected" | sed '/^$/d' | sort); then
    echo "FAIL: $plugin differs from $expected (< built, > expected)"
    exit 1
fi
echo "ok: $plugin matches $expected"
