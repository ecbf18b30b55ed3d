#!/usr/bin/env bash
# The toolbox zip as a MATLAB user gets it, unpacked into a temporary folder:
#   zip_test.sh ZIP ABIDIR HOST_TESTS WINDOWS_HOST_TESTS OBJDUMP WINE FILE...
# FILE... are what the zip must hold, as the build made them: the zip holds
# one folder, with exactly these files, each the same as the build's. Then
# every binary in it is checked as a file by its platform's check (ABIDIR:
# check_plugin.sh, check_bundle.sh, check_mexw64.sh and the expected lists),
# and the stand-in host's tests run against the unpacked plug-ins: the Linux
# ones (HOST_TESTS) and, under wine, the Windows ones (WINDOWS_HOST_TESTS).
# WINDOWS_HOST_TESTS, OBJDUMP and WINE are - where they are not built or
# found.
set -euo pipefail
zip=$1 abi=$2 host_tests=$3 windows_host_tests=$4 objdump=$5 wine=$6
shift 6
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT

# Each kind of binary: its check and the suffix of its expected lists, by
# extension. A binary of any other kind has no place in the zip.
declare -A check=([mexa64]=check_plugin.sh [mexw64]=check_mexw64.sh
                  [mexmaci64]=check_bundle.sh [mexmaca64]=check_bundle.sh)
declare -A expected=([mexa64]=expect [mexw64]=windows.expect
                     [mexmaci64]=macos.expect [mexmaca64]=macos.expect)

cmake -E chdir "$unpacked" cmake -E tar xf "$zip"
folders=$(ls -A "$unpacked")
[ "$folders" = qindex ] || { echo "FAIL: $zip holds $folders, not the one folder qindex"; exit 1; }
folder=$unpacked/qindex
[ -z "$(find "$folder" -mindepth 1 -type d)" ] || { echo "FAIL: $zip has folders within qindex"; exit 1; }
if ! diff <(ls -A "$folder" | sort) <(for file in "$@"; do basename "$file"; done | sort); then
    echo "FAIL: $zip holds other files than the build's (< zip, > build)"
    exit 1
fi
for file in "$@"; do
    cmp "$file" "$folder/$(basename "$file")"
done

failed=0 checked=0
for binary in "$folder"/*.mex*; do
    name=$(basename "$binary")
    extension=${name##*.}
    function=${name%.*}
    script=${check[$extension]:-}
    [ -n "$script" ] || { echo "FAIL: $name is no binary of a MATLAB desktop host"; failed=1; continue; }
    list=$abi/$function.${expected[$extension]}
    args=("$binary" "$list")
    if [ "$extension" = mexw64 ]; then
        [ "$objdump" != - ] || { echo "FAIL: $name is in the zip but no objdump checks it"; failed=1; continue; }
        args=("$objdump" "${args[@]}")
    fi
    status=0
    bash "$abi/$script" "${args[@]}" || status=$?
    case $status in
        0) checked=$((checked + 1)) ;;
        77) echo "($name not checked here)" ;;
        *) failed=1 ;;
    esac
done
[ "$failed" -eq 0 ] || { echo "FAIL: a binary of $zip fails its check"; exit 1; }

QINDEX_TOOLBOX_DIR=$folder "$host_tests" --gtest_brief=1
ran="the Linux plug-ins"
if compgen -G "$folder/*.mexw64" >/dev/null; then
    if [ "$windows_host_tests" = - ] || [ "$wine" = - ]; then
        echo "FAIL: $zip holds Windows plug-ins, but the Windows host tests or wine are missing"
        exit 1
    fi
    QINDEX_TOOLBOX_DIR=$folder "$wine" "$windows_host_tests" --gtest_brief=1
    ran="$ran and, under wine, the Windows plug-ins"
fi
echo "ok: $zip holds $# files in one folder; $checked binaries pass their checks; the stand-in host passes on $ran"
