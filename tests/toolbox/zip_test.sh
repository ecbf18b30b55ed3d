#!/usr/bin/env bash
# The toolbox zip as a MATLAB user gets it, unpacked into a temporary folder:
#   zip_test.sh ZIP SOURCEDIR SOURCELIST ABIDIR HOST_TESTS WINDOWS_HOST_TESTS
#               OBJDUMP WINE OCTAVE FILE...
# FILE... are what the zip must hold, as the build made them: the zip holds
# one folder, with exactly these files, each the same as the build's, and in
# its folder src the sources SOURCELIST names (paths below SOURCEDIR), each
# the same as in SOURCEDIR. Then
# every binary in it is checked as a file by its platform's check (ABIDIR:
# check_plugin.sh, check_bundle.sh, check_mexw64.sh and the expected lists),
# and the stand-in host's tests run against the unpacked plug-ins: the Linux
# ones (HOST_TESTS) and, under wine, the Windows ones (WINDOWS_HOST_TESTS).
# Last, in GNU Octave (OCTAVE, octave-cli), which has no binary in the zip:
# every function raises its noPlugin error, and once qindex_build has run in
# the unpacked folder every function passes the tests of its help file
# (zip_octave_test.m).
# WINDOWS_HOST_TESTS, OBJDUMP, WINE and OCTAVE are - where they are not built
# or found.
set -euo pipefail
zip=$1 source_dir=$2 source_list=$3 abi=$4 host_tests=$5 windows_host_tests=$6 objdump=$7 wine=$8
octave=$9
shift 9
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
# Where the zip holds a file: beside the others, or in private for a file of
# a folder of that name.
place() {
    if [ "$(basename "$(dirname "$1")")" = private ]; then echo "private/$(basename "$1")"; else basename "$1"; fi
}
if ! diff <(cd "$folder" && find . -path ./src -prune -o -type f -print | sed 's|^\./||' | sort) \
          <(for file in "$@"; do place "$file"; done | sort) || [ ! -d "$folder/src" ]; then
    echo "FAIL: $zip holds other files than the build's and src (< zip, > build)"
    exit 1
fi
for file in "$@"; do
    cmp "$file" "$folder/$(place "$file")"
done
if ! diff <(cd "$folder/src" && find . -type f | sed 's|^\./||' | sort) <(sort "$source_list"); then
    echo "FAIL: $zip holds other sources than the build's list (< zip, > list)"
    exit 1
fi
while IFS= read -r source; do
    cmp "$source_dir/$source" "$folder/src/$source"
done <"$source_list"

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
    # wine's exit status does not always carry a crash: the closing line must be there.
    QINDEX_TOOLBOX_DIR=$folder "$wine" "$windows_host_tests" --gtest_brief=1 | tee "$unpacked/windows.log"
    grep -qE '^\[  PASSED  \] [0-9]+ tests?\.' "$unpacked/windows.log" ||
        { echo "FAIL: the Windows host tests did not finish"; exit 1; }
    ran="$ran and, under wine, the Windows plug-ins"
fi
if [ "$octave" != - ]; then
    # A path with a space, as a user's may have.
    user="$unpacked/a user"
    mkdir "$user"
    cp -R "$folder" "$user/"
    "$octave" --no-history -q "$(dirname "$0")/zip_octave_test.m" "$user/qindex"
    ran="$ran; Octave builds from the zip's sources"
fi
echo "ok: $zip holds $# files and the sources in one folder; $checked binaries pass their checks; the stand-in host passes on $ran"
