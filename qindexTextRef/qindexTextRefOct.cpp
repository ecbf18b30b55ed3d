// qindexTextRef(keys, queries) as a native Octave function (qindexTextRef.oct):
// the same answers, console lines and errors as qindexTextRef.mex, from the
// same core, with every text compared where Octave holds it. See
// qindexTextRef.cpp.
#include <octave/oct.h>

#include "keytable.h"
#include "octgateway.h"
#include "qindexTextRef_help.h"
#include "textreflookup.h"

DEFUN_DLD(qindexTextRef, args, nargout, QINDEX_HELP_TEXT) {
    if (args.length() < 2) octFail("qindexTextRef:notEnoughInputs", "Two inputs are required: keys and queries.");
    if (args.length() > 2) octFail("qindexTextRef:tooManyInputs", "Only two inputs are taken: keys and queries.");
    if (nargout > 1) octFail("qindexTextRef:tooManyOutputs", "Only one output is returned.");
    if (!args(0).iscell()) octFail("qindexTextRef:keysNotCell", "Keys must be a cell array of texts.");
    if (!args(1).iscell()) octFail("qindexTextRef:queriesNotCell", "Queries must be a cell array of texts.");
    const Cell keys = args(0).cell_value();
    const Cell queries = args(1).cell_value();

    const size_t keyCount = static_cast<size_t>(keys.numel());
    const size_t queryCount = static_cast<size_t>(queries.numel());
    if (keyCount > keyTableMaxKeys<TextRefEntry>())
        octFail("qindexTextRef:tooManyKeys", "Keys must number fewer than 2^32.");

    OctCallMemory memory;
    OctConsole console;
    KeyTable<TextRefEntry> table = keyTableOn(octEntryArray<TextRefEntry>(memory, keyCount), keyCount);
    textRefIndexKeys(table, keyCount, OctCellTexts{keys}, console);

    ColumnVector answers = octAnswerColumn(queryCount);
    textRefAnswerQueries(table, queryCount, OctCellTexts{queries}, lo_ieee_nan_value(),
                         answers.fortran_vec(), console);
    keyTableRelease(table);
    return octave_value(answers);
}
