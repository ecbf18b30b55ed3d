#!/usr/bin/env bash
# Checks a macOS bundle with llvm's tools: its file type and architecture,
# the libraries it loads, the symbols it exports and the host operations it
# binds, against an expected list that serves both of the Mac's
# architectures.
#
#   check_bundle.sh BUNDLE EXPECTED
#
# EXPECTED holds lines "filetype T", "dylib PATH", "export SYMBOL" and
# "import SYMBOL (from LIB)" for the host's libmx and libmex and for the
# POSIX thread operations of libSystem (the pool of threads), and, for a
# bundle that exports the release query, "writes WORD" for the two words it
# stores (read from the bundle's own machine code, x86-64 or arm64). The
# lines that tell the architectures apart come from the bundle's name: a
# NAME.mexmaci64 is an X86_64 bundle, a NAME.mexmaca64 an ARM64 one that
# carries a valid ad hoc signature (macOS loads no arm64 code without one).
# The bundle must clear memory with bzero, never memset.
#
# Every awk here reads its input to the end: with pipefail, one that stopped
# early would fail the pipeline through the writer's broken pipe.
set -euo pipefail
# A failure inside a command substitution ends the check too.
shopt -s inherit_errexit
bundle=$1
expected=$2
for tool in llvm-objdump llvm-nm od sha256sum; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool not found (Debian packages llvm, coreutils)"
        exit 77
    fi
done

case "$bundle" in
    *.mexmaci64) derived="cputype X86_64" ;;
    *.mexmaca64) derived=$'cputype ARM64\nsignature ad-hoc' ;;
    *)
        echo "FAIL: $bundle is neither a .mexmaci64 nor a .mexmaca64"
        exit 1
        ;;
esac

# The big-endian 32-bit word (or byte) at an offset of the bundle, in decimal.
word() { echo $((16#$(od -An -tx1 -v -j "$1" -N 4 "$bundle" | tr -d ' \n'))); }
byte() { echo $((16#$(od -An -tx1 -v -j "$1" -N 1 "$bundle" | tr -d ' \n'))); }

# The bundle's code signature, as one line: "signature ad-hoc" when its code
# directory is flagged ad hoc and every page hash it holds is the SHA-256 of
# the bundle's page as it is now, from the first byte to the signature
# itself; "signature invalid (why)" otherwise. A bundle edited after its
# link fails here as it would fail in macOS's loader. Nothing for a bundle
# without LC_CODE_SIGNATURE.
signature() {
    local place offset size length magic count k type directory flags hashes
    local slots limit hashsize hashtype page pages start stored computed
    place=$(llvm-objdump --macho --private-headers "$bundle" |
        awk '/cmd LC_CODE_SIGNATURE/ { inside = 1 }
             inside && $1 == "dataoff" { offset = $2 }
             inside && $1 == "datasize" { size = $2; inside = 0 }
             END { if (size != "") print offset, size }')
    [ -n "$place" ] || return 0
    read -r offset size <<<"$place"
    length=$(stat -c %s "$bundle")
    if ((offset + size > length || size < 20)); then
        echo "signature invalid (its blob lies outside the file)"
        return 0
    fi
    magic=$(word "$offset")
    if ((magic != 0xfade0cc0)); then
        echo "signature invalid (no embedded signature blob)"
        return 0
    fi
    # The blob's index: (type, offset) pairs; type 0 is the code directory.
    count=$(word $((offset + 8)))
    directory=
    for ((k = 0; k < count && 20 + 8 * k <= size; k++)); do
        type=$(word $((offset + 12 + 8 * k)))
        if ((type == 0)); then
            directory=$(word $((offset + 16 + 8 * k)))
            directory=$((offset + directory))
        fi
    done
    if [ -z "$directory" ] || ((directory + 40 > offset + size)); then
        echo "signature invalid (no code directory)"
        return 0
    fi
    magic=$(word "$directory")
    if ((magic != 0xfade0c02)); then
        echo "signature invalid (no code directory)"
        return 0
    fi
    flags=$(word $((directory + 12)))
    hashes=$(word $((directory + 16)))
    hashes=$((directory + hashes))
    slots=$(word $((directory + 28)))
    limit=$(word $((directory + 32)))
    hashsize=$(byte $((directory + 36)))
    hashtype=$(byte $((directory + 37)))
    page=$(byte $((directory + 39)))
    page=$((1 << page))
    if (((flags & 0x2) == 0)); then
        echo "signature not ad-hoc (flags $flags)"
        return 0
    fi
    if ((hashtype != 2 || hashsize != 32)); then
        echo "signature invalid (page hashes are not SHA-256)"
        return 0
    fi
    if ((limit != offset)); then
        echo "signature invalid (it covers $limit bytes, the code ends at $offset)"
        return 0
    fi
    pages=$(((limit + page - 1) / page))
    if ((slots != pages || hashes + 32 * slots > offset + size)); then
        echo "signature invalid ($slots page hashes for $pages pages)"
        return 0
    fi
    for ((k = 0; k < pages; k++)); do
        start=$((k * page))
        stored=$(od -An -tx1 -v -j $((hashes + 32 * k)) -N 32 "$bundle" | tr -d ' \n')
        computed=$(dd if="$bundle" bs="$page" iflag=skip_bytes,count_bytes status=none \
            skip="$start" count=$((limit - start < page ? limit - start : page)) | sha256sum)
        if [ "${computed%% *}" != "$stored" ]; then
            echo "signature invalid (page $k changed after signing)"
            return 0
        fi
    done
    echo "signature ad-hoc"
}

actual=$(
    llvm-objdump --macho --private-headers "$bundle" |
        awk '$1 ~ /^MH_MAGIC/ && !seen { print "cputype " $2; print "filetype " $5; seen = 1 }'
    llvm-objdump --macho --dylibs-used "$bundle" | sed -n 's/^\t\(.*\) (compatibility.*/dylib \1/p'
    llvm-nm -m "$bundle" | awk '
        /\(undefined\) external/ && /\(from libm(x|ex)\)/ { print "import " $3 " " $4 " " $5 }
        /\(undefined\) external _pthread_/ && /\(from libSystem\)/ { print "import " $3 " " $4 " " $5 }
        / external / && !/\(undefined\)/ && !/non-external/ { print "export " $NF }'
    # The words the release query stores. On x86-64 each is a store of an
    # immediate; on arm64 each is built in a register (mov, then movk for
    # the upper half) and then stored, so the registers are followed.
    llvm-objdump -d --no-show-raw-insn "$bundle" | awk '
        function number(text,   value, k) {
            sub(/^#/, "", text)
            sub(/,$/, "", text)
            if (text !~ /^0x/) return text + 0
            text = tolower(substr(text, 3))
            value = 0
            for (k = 1; k <= length(text); k++)
                value = value * 16 + index("0123456789abcdef", substr(text, k, 1)) - 1
            return value
        }
        function register(text) {
            sub(/,$/, "", text)
            return substr(text, 2)
        }
        /<_mexfilerequiredapiversion>:/ { inside = 1; split("", held); next }
        inside && /^$/ { inside = 0 }
        !inside { next }
        /movl.*imm = / { value = $0; sub(/.*imm = /, "", value); printf "writes 0x%X\n", number(value) }
        ($2 == "mov" || $2 == "movz") && $4 ~ /^#/ {
            value = number($4)
            if ($5 == "lsl") value *= 2 ^ number($6)
            if (value < 0) value += 2 ^ 32
            held[register($3)] = value
        }
        ($2 == "mov" || $2 == "movz") && $4 !~ /^#/ {
            if (register($4) in held) held[register($3)] = held[register($4)]
            else delete held[register($3)]
        }
        $2 == "movk" {
            r = register($3)
            shift = 2 ^ ($5 == "lsl" ? number($6) : 0)
            old = held[r] - (int(held[r] / shift) % 65536) * shift
            held[r] = old + number($4) * shift
        }
        $2 == "str" && $3 ~ /^w/ {
            r = register($3)
            if (r == "zr") print "writes 0x0"
            else if (r in held) printf "writes 0x%X\n", held[r]
            else print "writes an unknown word from " $3
        }'
    signature
)

symbols=$(llvm-nm -m "$bundle")
if grep -q '(undefined) external _memset ' <<<"$symbols"; then
    echo "FAIL: $bundle calls memset; the macOS build clears memory with bzero"
    exit 1
fi
if ! diff <(sort <<<"$actual") <({ grep -v '^#' "$expected"; echo "$derived"; } | sed '/^$/d' | sort); then
    echo "FAIL: $bundle differs from $expected (< built, > expected)"
    exit 1
fi
echo "ok: $bundle matches $expected"
