// qindexTextRef(keys, queries): for every query text, the ordinal of the equal
// key text, or NaN. Keys are held by reference, so texts of any length count
// whole. Prints "Warn: duplicate key %s" for every repeated key and
// "Warn: key %s not found" for every query text that is not a key.
#include "gateway.h"
#include "keytable.h"
#include "textreflookup.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs < 2) hostFail("qindexTextRef:notEnoughInputs", "Two inputs are required: keys and queries.");
    if (nrhs > 2) hostFail("qindexTextRef:tooManyInputs", "Only two inputs are taken: keys and queries.");
    if (nlhs > 1) hostFail("qindexTextRef:tooManyOutputs", "Only one output is returned.");
    const mxArray* keys = prhs[0];
    const mxArray* queries = prhs[1];
    if (!mxIsCell(keys)) hostFail("qindexTextRef:keysNotCell", "Keys must be a cell array of texts.");
    if (!mxIsCell(queries)) hostFail("qindexTextRef:queriesNotCell", "Queries must be a cell array of texts.");

    const size_t keyCount = mxGetNumberOfElements(keys);
    const size_t queryCount = mxGetNumberOfElements(queries);
    if (keyCount > keyTableMaxKeys<TextRefEntry>())
        hostFail("qindexTextRef:tooManyKeys", "Keys must number fewer than 2^32.");

    auto* slots = static_cast<TextRefEntry*>(mxCalloc(keyCount, sizeof(TextRefEntry)));
    KeyTable<TextRefEntry> table = keyTableOn(slots, keyCount);
    HostTextRoom texts;
    textRefIndexKeys(table, keyCount, HostCellTexts{keys, keyCount, &texts}, HostConsole{});

    plhs[0] = hostCreateDoubleColumn(queryCount);
    double* answers = mxGetPr(plhs[0]);
    textRefAnswerQueries(table, queryCount, HostCellTexts{queries, queryCount, &texts}, mxGetNaN(), answers,
                         HostConsole{});
    keyTableRelease(table);
    // The table referred to the key texts; now nothing does.
    texts.release();
}
