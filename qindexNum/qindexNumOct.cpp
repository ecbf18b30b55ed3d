// qindexNum(keys, queries) as a native Octave function (qindexNum.oct): the
// same answers, console lines and errors as qindexNum.mex, from the same core,
// with the words read where Octave holds them. See qindexNum.cpp.
#include <octave/oct.h>

#include "keytable.h"
#include "numlookup.h"
#include "octgateway.h"
#include "qindexNum_help.h"

DEFUN_DLD(qindexNum, args, nargout, QINDEX_HELP_TEXT) {
    if (args.length() < 2) octFail("qindexNum:notEnoughInputs", "Two inputs are required: keys and queries.");
    if (args.length() > 2) octFail("qindexNum:tooManyInputs", "Only two inputs are taken: keys and queries.");
    if (nargout > 1) octFail("qindexNum:tooManyOutputs", "Only one output is returned.");
    // Checked before any word is read, as in the .mex build.
    if (!octHoldsWords(args(0)))
        octFail("qindexNum:keysNotInt64", "Keys must be a real int64 or uint64 array.");
    if (!octHoldsWords(args(1)))
        octFail("qindexNum:queriesNotInt64", "Queries must be a real int64 or uint64 array.");
    const WordFormat format = args(0).is_int64_type() ? WordFormat::Signed : WordFormat::Unsigned;

    const OctWords keys(args(0));
    const OctWords queries(args(1));
    if (keys.count() > keyTableMaxKeys<NumEntry>())
        octFail("qindexNum:tooManyKeys", "Keys must number fewer than 2^32.");

    OctCallMemory memory;
    OctConsole console;
    KeyTable<NumEntry> table = keyTableOn(octEntryArray<NumEntry>(memory, keys.count()), keys.count());
    numIndexKeys(table, keys.data(), keys.count(), format, console);

    ColumnVector answers = octAnswerColumn(queries.count());
    numAnswerQueries(table, queries.data(), queries.count(), lo_ieee_nan_value(),
                     answers.fortran_vec());
    keyTableRelease(table);
    return octave_value(answers);
}
