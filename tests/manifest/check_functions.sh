#!/usr/bin/env bash
# Checks that functions.txt is the one list of the toolbox's functions:
#   check_functions.sh SOURCEDIR [BUILDDIR]
# - the list CMake read (BUILDDIR/functions.list) is functions.txt's;
# - every function has its folder, entry points, gateway body and help file;
# - no build file, script or test runner writes a list of its own: no line of
#   code in them names three functions or more (a loop over the functions
#   reads functions.txt; code for one function, or for the two text lookups,
#   names just those). Comment lines are passed over; an Octave test's %!
#   lines are code.
set -euo pipefail
source=$1
build=${2:-}
cd "$source"
mapfile -t functions < <(awk '!/^[[:space:]]*(#|$)/ {print $1}' functions.txt)
mapfile -t folders < <(awk '!/^[[:space:]]*(#|$)/ {print $2}' functions.txt)
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

((${#functions[@]} > 0)) || fail "functions.txt lists no function"
if [ -n "$build" ]; then
    diff <(printf '%s\n' "${functions[@]}") "$build/functions.list" >/dev/null ||
        fail "CMake read another list than functions.txt: $(tr '\n' ' ' <"$build/functions.list")"
fi
for k in "${!functions[@]}"; do
    name=${functions[k]} folder=${folders[k]}
    for file in "$folder/$name.cpp" "$folder/${name}Oct.cpp" "toolbox/$name.m"; do
        [ -f "$file" ] || fail "$name has no $file"
    done
    # grep reads the headers itself: under pipefail, cat killed by the
    # pipe that grep -q closes at its first match would fail the check.
    grep -q -s "^void ${name}Gateway(" "$folder"/*.h ||
        fail "$name has no gateway body ${name}Gateway in a header of $folder/"
done

# Build files, scripts and runners, as git knows them (new files included).
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' '*Makefile' '*.sh' '.ci/*' \
    'toolbox/qindex_build.m' 'tests/*.m' 'bench/*.m' | sort -u)
pattern=$(printf '%s|' "${functions[@]}")
pattern="\\b(${pattern%|})\\b"
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    while IFS= read -r hit; do
        fail "$file:${hit%%:*} lists functions of its own: ${hit#*:}"
    done < <(grep -nE "$pattern" "$file" | while IFS= read -r line; do
                 text=${line#*:}
                 [[ $text =~ ^[[:space:]]*(#|//|%[^!]|%$) ]] && continue
                 count=$(grep -oE "$pattern" <<<"$text" | sort -u | wc -l)
                 ((count < 3)) || echo "$line"
             done)
done
((failed == 0)) && echo "functions.txt: ${#functions[@]} functions, listed nowhere else (${#files[@]} files read)"
exit "$failed"
