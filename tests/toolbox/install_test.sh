#!/usr/bin/env bash
# cmake --install into a temporary prefix lays out one toolbox folder holding
# every file the build put beside the plug-ins, and Octave runs the functions
# from it with their help:
#   install_test.sh BUILDDIR TOOLBOXDIR INSTALLDIR OCTAVE_CLI TESTDIR NAME...
set -euo pipefail
build=$1 toolbox=$2 installdir=$3 octave=$4 testdir=$5
shift 5
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
installed="$prefix/$installdir"
(cd "$toolbox" && find . -type f) | while IFS= read -r file; do
    cmp "$toolbox/$file" "$installed/$file"
done
for name in "$@"; do
    for ext in m mex mexa64; do
        [ -f "$installed/$name.$ext" ] || { echo "missing: $installed/$name.$ext"; exit 1; }
    done
done
[ -f "$installed/Contents.m" ] || { echo "missing: $installed/Contents.m"; exit 1; }

names=$(printf '"%s", ' "$@")
"$octave" --no-history --no-gui -q --eval \
    "addpath ('$installed'); addpath ('$testdir'); check_toolbox ('$installed', {${names%, }})"
echo "installed toolbox in $installed checked"
