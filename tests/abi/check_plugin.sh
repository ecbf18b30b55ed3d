#!/usr/bin/env bash
# Checks what a built .mexa64 shows the host loader: the libraries it needs,
# the symbols it exports and the host operations it binds, with their
# versions, against an expected list.
#
#   check_plugin.sh PLUGIN EXPECTED
#
# EXPECTED holds lines "needed LIB", "export SYMBOL@@VERSION" and
# "import SYMBOL" or "import SYMBOL@VERSION"; imports are the mx* and mex*
# names. Libraries of the C runtime may be needed besides. The two lists are
# compared whole, so an extra export, a missing or extra host operation, or a
# wrong name or version fails.
set -euo pipefail
plugin=$1
expected=$2

actual=$(
    readelf -d -W "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/needed \1/p' |
        grep -v -E '^needed (libc|libm|libgcc_s|ld-linux-x86-64)\.so' || true
    # The symbol table: defined symbols are exports, undefined host names imports.
    readelf --dyn-syms -W "$plugin" | awk '
        $1 ~ /^[0-9]+:$/ && $8 != "" {
            # $8 is the name with its version; readelf puts the version index in $9.
            if ($7 == "UND") { if ($8 ~ /^(mx|mex)/) print "import " $8 }
            else if ($7 != "ABS") print "export " $8
        }'
)

if ! diff <(sort <<<"$actual") <(grep -v '^#' "$expected" | sed '/^$/d' | sort); then
    echo "FAIL: $plugin differs from $expected (< built, > expected)"
    exit 1
fi
echo "ok: $plugin matches $expected"
