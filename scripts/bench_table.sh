#!/usr/bin/env bash
# Puts a benchmark table into a document between its markers
#   <!-- NAME: begin --> and <!-- NAME: end -->
# (NAME "octave benchmark" unless a third argument names another),
# replacing what stood there; appends both markers first when the document
# has none.
#   bash scripts/bench_table.sh TABLEFILE DOCUMENT [NAME]
set -euo pipefail
table=$1
document=$2
name=${3:-octave benchmark}
begin="<!-- $name: begin -->"
end="<!-- $name: end -->"
if ! grep -qF "$begin" "$document" 2>/dev/null; then
    printf '\n%s\n%s\n' "$begin" "$end" >>"$document"
fi
awk -v begin="$begin" -v end="$end" -v table="$table" '
    $0 == begin { print; while ((getline line < table) > 0) print line; skipping = 1; next }
    $0 == end { skipping = 0 }
    !skipping { print }
' "$document" >"$document.new"
mv "$document.new" "$document"
