// qindexText(keys, queries): for every query text, the ordinal of the equal key
// text, or NaN. Each key is copied into a 16-byte field of its entry; a key of
// at most 15 bytes is held whole there, and a longer one is still indexed and
// compared whole. Prints "Warn: duplicate key %s" for every repeated key and
// "Warn: key %s not found" for every query text that is not a key; a query
// element without text is answered with NaN and prints nothing.
#include "fixedtextlookup.h"
#include "gateway.h"
#include "keytable.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs < 2) hostFail("qindexText:notEnoughInputs", "Two inputs are required: keys and queries.");
    if (nrhs > 2) hostFail("qindexText:tooManyInputs", "Only two inputs are taken: keys and queries.");
    if (nlhs > 1) hostFail("qindexText:tooManyOutputs", "Only one output is returned.");
    const mxArray* keys = prhs[0];
    const mxArray* queries = prhs[1];
    if (!mxIsCell(keys)) hostFail("qindexText:keysNotCell", "Keys must be a cell array of texts.");
    if (!mxIsCell(queries)) hostFail("qindexText:queriesNotCell", "Queries must be a cell array of texts.");

    const size_t keyCount = mxGetNumberOfElements(keys);
    const size_t queryCount = mxGetNumberOfElements(queries);
    if (keyCount > keyTableMaxKeys<TextEntry>())
        hostFail("qindexText:tooManyKeys", "Keys must number fewer than 2^31.");

    auto* slots = static_cast<TextEntry*>(mxCalloc(keyCount, sizeof(TextEntry)));
    KeyTable<TextEntry> table = keyTableOn(slots, keyCount);
    HostTextRoom texts;
    fixedTextIndexKeys(table, keyCount, HostCellTexts{keys, keyCount, &texts}, HostConsole{});

    plhs[0] = hostCreateDoubleColumn(queryCount);
    double* answers = mxGetPr(plhs[0]);
    fixedTextAnswerQueries(table, queryCount, HostCellTexts{queries, queryCount, &texts}, mxGetNaN(), answers,
                           HostConsole{});
    keyTableRelease(table);
    // The table referred to the key texts; now nothing does.
    texts.release();
}
