#!/bin/sh
# Makes the Octave package, qindex-VERSION.tar.gz, from the sources alone:
# it needs a POSIX shell, sed, awk and tar (with gzip), and no compiler,
# CMake, Octave, uthash or test library.
#   scripts/package.sh [OUTPUT]    (default: ./qindex-VERSION.tar.gz)
# Then, in Octave: pkg install qindex-VERSION.tar.gz; pkg load qindex.
#
# The tarball holds one folder, qindex-VERSION, with
#   DESCRIPTION  toolbox/package/DESCRIPTION.in with the version of
#                CMakeLists.txt and today's date
#   COPYING
#   INDEX        every function of functions.txt once, under its heading in
#                toolbox/Contents.m
#   src/         the Makefile pkg runs, functions.txt (the plug-ins the
#                Makefile builds), helptext.sh, common/, the folders of
#                the functions' sources, and help/ with the help files
#                (and private/, what they run without a plug-in),
#                which the Makefile places beside the binaries.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

version=$(sed -n 's/^project(qindex VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "package.sh: no project version in $root/CMakeLists.txt" >&2; exit 1; }
top=qindex-$version
output=${1:-$PWD/$top.tar.gz}
case $output in
    /*) ;;
    *) output=$PWD/$output ;;
esac

names=$(awk '!/^[[:space:]]*(#|$)/ {print $1}' "$root/functions.txt")
[ -n "$names" ] || { echo "package.sh: functions.txt names no function" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
package=$stage/$top
mkdir -p "$package/src/help"

title=$(sed -n 's/^Title:[[:space:]]*//p' "$root/toolbox/package/DESCRIPTION.in")
sed -e "s/@PROJECT_VERSION@/$version/" -e "s/@QINDEX_PACKAGE_DATE@/$(date -u +%Y-%m-%d)/" \
    "$root/toolbox/package/DESCRIPTION.in" >"$package/DESCRIPTION"
cp "$root/toolbox/package/COPYING" "$package/"

# Contents.m lists the functions under headings ("% Heading", one space in),
# each as "%   NAME - summary"; pkg describe shows the INDEX's categories.
awk -v names="$names" -v title="$title" '
    BEGIN { n = split(names, list, /[[:space:]]+/); for (i = 1; i <= n; i++) wanted[list[i]] = 0 }
    !/^%/ { exit }
    NR == 1 || /^% Version / { next }
    /^% [^ ]/ { heading = substr($0, 3); next }
    /^%[ ]+[A-Za-z][A-Za-z0-9_]*[ ]+- / && ($2 in wanted) {
        wanted[$2]++
        if (!(heading in members)) { order[++headings] = heading; members[heading] = "" }
        members[heading] = members[heading] " " $2
    }
    END {
        for (i = 1; i <= n; i++)
            if (wanted[list[i]] != 1) {
                printf "package.sh: Contents.m lists %s %d times, not once\n", list[i], wanted[list[i]] > "/dev/stderr"
                failed = 1
            }
        if (failed) exit 1
        print "qindex >> " title
        for (i = 1; i <= headings; i++) { print order[i]; print " " members[order[i]] }
    }' "$root/toolbox/Contents.m" >"$package/INDEX"

cp "$root/toolbox/package/Makefile" "$root/functions.txt" "$root/toolbox/helptext.sh" "$package/src/"
cp -R "$root/common" "$package/src/"
for folder in $(awk '!/^[[:space:]]*(#|$)/ && !seen[$2]++ {print $2}' "$root/functions.txt"); do
    cp -R "$root/$folder" "$package/src/"
done
for name in $names; do
    cp "$root/toolbox/$name.m" "$package/src/help/"
done
cp "$root/toolbox/Contents.m" "$package/src/help/"
cp -R "$root/toolbox/private" "$package/src/help/"

rm -f "$output"
tar -C "$stage" -czf "$output" "$top"
echo "$output"
