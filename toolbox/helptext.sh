#!/bin/sh
# Writes the help text of a function's .m file (its leading comment block,
# each line without its "%") as a C string literal, QINDEX_HELP_TEXT, for the
# native Octave build, so that help prints the same text for the .oct as for
# the .mex beside NAME.m.
#   helptext.sh NAME.m > NAME_help.h
set -eu
echo "// Made from $(basename "$1") by helptext.sh: the help text of the .oct build."
echo "#define QINDEX_HELP_TEXT \\"
sed -n '/^%/!q; s/^%//; s/\\/\\\\/g; s/"/\\"/g; s/.*/    "&\\n" \\/p' "$1"
echo '    ""'
