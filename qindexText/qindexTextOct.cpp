// qindexText(keys, queries) as a native Octave function (qindexText.oct):
// the same answers, console lines and errors as qindexText.mex, from the
// same core, with every text read where Octave holds it. See
// qindexText.cpp.
#include <octave/oct.h>

#include "fixedtextlookup.h"
#include "keytable.h"
#include "octgateway.h"
#include "qindexText_help.h"

DEFUN_DLD(qindexText, args, nargout, QINDEX_HELP_TEXT) {
    if (args.length() < 2) octFail("qindexText:notEnoughInputs", "Two inputs are required: keys and queries.");
    if (args.length() > 2) octFail("qindexText:tooManyInputs", "Only two inputs are taken: keys and queries.");
    if (nargout > 1) octFail("qindexText:tooManyOutputs", "Only one output is returned.");
    if (!args(0).iscell()) octFail("qindexText:keysNotCell", "Keys must be a cell array of texts.");
    if (!args(1).iscell()) octFail("qindexText:queriesNotCell", "Queries must be a cell array of texts.");
    const Cell keys = args(0).cell_value();
    const Cell queries = args(1).cell_value();

    const size_t keyCount = static_cast<size_t>(keys.numel());
    const size_t queryCount = static_cast<size_t>(queries.numel());
    if (keyCount > keyTableMaxKeys<TextEntry>())
        octFail("qindexText:tooManyKeys", "Keys must number fewer than 2^31.");

    OctCallMemory memory;
    OctConsole console;
    KeyTable<TextEntry> table = keyTableOn(octEntryArray<TextEntry>(memory, keyCount), keyCount);
    fixedTextIndexKeys(table, keyCount, OctCellTexts{keys}, console);

    ColumnVector answers = octAnswerColumn(queryCount);
    fixedTextAnswerQueries(table, queryCount, OctCellTexts{queries}, lo_ieee_nan_value(),
                           answers.fortran_vec(), console);
    keyTableRelease(table);
    return octave_value(answers);
}
