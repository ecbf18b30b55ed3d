// qindexNum(keys, queries): for every query word, the ordinal of the equal key
// word, or NaN. Keys and queries are int64 or uint64 arrays (double arrays are
// read as their raw words), compared as 8-byte patterns. A key 0 takes no
// ordinal. Prints "Warn: duplicate key %s" for every repeated key, its value
// signed for int64 keys and unsigned otherwise; a miss prints nothing.
#include "gateway.h"
#include "keytable.h"
#include "numlookup.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs < 2) hostFail("qindexNum:notEnoughInputs", "Two inputs are required: keys and queries.");
    if (nrhs > 2) hostFail("qindexNum:tooManyInputs", "Only two inputs are taken: keys and queries.");
    if (nlhs > 1) hostFail("qindexNum:tooManyOutputs", "Only one output is returned.");
    const mxArray* keys = prhs[0];
    const mxArray* queries = prhs[1];
    // Checked before any word is read: a narrower class would be read past its end.
    if (!hostHoldsWords(keys))
        hostFail("qindexNum:keysNotInt64", "Keys must be a real int64 or uint64 array.");
    if (!hostHoldsWords(queries))
        hostFail("qindexNum:queriesNotInt64", "Queries must be a real int64 or uint64 array.");
    const WordFormat format =
        mxGetClassID(keys) == mxINT64_CLASS ? WordFormat::Signed : WordFormat::Unsigned;

    const void* keyWords = mxGetData(keys);
    const void* queryWords = mxGetData(queries);
    const size_t keyCount = mxGetNumberOfElements(keys);
    const size_t queryCount = mxGetNumberOfElements(queries);
    if (keyCount > keyTableMaxKeys<NumEntry>())
        hostFail("qindexNum:tooManyKeys", "Keys must number fewer than 2^32.");

    auto* slots = static_cast<NumEntry*>(mxCalloc(keyCount, sizeof(NumEntry)));
    KeyTable<NumEntry> table = keyTableOn(slots, keyCount);
    numIndexKeys(table, keyWords, keyCount, format, HostConsole{});

    plhs[0] = hostCreateDoubleColumn(queryCount);
    double* answers = mxGetPr(plhs[0]);
    numAnswerQueries(table, queryWords, queryCount, mxGetNaN(), answers);
    keyTableRelease(table);
}
