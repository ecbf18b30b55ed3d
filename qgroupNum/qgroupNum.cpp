// [distinctValues, firstPositions, groupNumbers, groupCounts, groupedPositions]
//     = qgroupNum(values, capacity)
// Groups the 8-byte words of values (int64 or uint64; double arrays are read as
// their raw words) by equal bit pattern, groups numbered by first appearance.
// All five outputs are uint64 columns: distinctValues, firstPositions and
// groupCounts have capacity rows (rows past the last group are 0), groupNumbers
// and groupedPositions one row per element. capacity bounds the number of
// groups; it is truncated toward zero. Prints nothing.
#include "gateway.h"
#include "grouping.h"
#include "keytable.h"

namespace {

constexpr int kOutputs = 5;

// True for a full, real scalar of a numeric class: what mxGetScalar reads as
// a number.
bool isRealNumericScalar(const mxArray* array) {
    switch (mxGetClassID(array)) {
        case mxDOUBLE_CLASS:
        case mxSINGLE_CLASS:
        case mxINT8_CLASS:
        case mxUINT8_CLASS:
        case mxINT16_CLASS:
        case mxUINT16_CLASS:
        case mxINT32_CLASS:
        case mxUINT32_CLASS:
        case mxINT64_CLASS:
        case mxUINT64_CLASS:
            return !mxIsComplex(array) && !mxIsSparse(array) && mxGetNumberOfElements(array) == 1;
        default:
            return false;
    }
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs < 2) hostFail("qgroupNum:notEnoughInputs", "Two inputs are required: values and capacity.");
    if (nrhs > 2) hostFail("qgroupNum:tooManyInputs", "Only two inputs are taken: values and capacity.");
    if (nlhs > kOutputs) hostFail("qgroupNum:tooManyOutputs", "At most five outputs are returned.");
    // Checked before any word is read: a narrower class would be read past its end.
    if (!hostHoldsWords(prhs[0]))
        hostFail("qgroupNum:valuesNotInt64", "Values must be a real int64 or uint64 array.");
    if (!isRealNumericScalar(prhs[1]))
        hostFail("qgroupNum:capacityNotScalar", "Capacity must be a real numeric scalar.");

    const void* words = mxGetData(prhs[0]);
    const size_t n = mxGetNumberOfElements(prhs[0]);
    const GroupingCapacity capacity = groupingCapacityFrom(mxGetScalar(prhs[1]));
    if (!capacity.valid)
        hostFail("qgroupNum:badCapacity", "Capacity must be a number above -1 and below 2^64.");
    // Before any allocation: the host need not check count times size itself.
    if (!groupingCapacityFits(capacity.count))
        hostFail("qgroupNum:capacityTooLarge", "Capacity is too large to allocate.");
    const size_t groups = static_cast<size_t>(capacity.count);
    const uint64_t mostKeys = groupingMostKeys(n, capacity.count);
    if (mostKeys > keyTableMaxKeys<NumEntry>())
        hostFail("qgroupNum:tooManyGroups",
                 "Values and capacity must not both reach 2^32.");

    auto* slots = static_cast<NumEntry*>(mxCalloc(groups, sizeof(NumEntry)));
    auto* counts = static_cast<uint64_t*>(mxCalloc(groups, sizeof(uint64_t)));
    // All five are made, since the passes fill them, but only the slots the
    // caller has are set; the host releases the others when the call ends.
    const size_t rows[kOutputs] = {groups, groups, n, groups, n};
    mxArray* outputs[kOutputs];
    for (int k = 0; k < kOutputs; ++k) {
        outputs[k] = hostCreateUint64Column(rows[k]);
        if (k < (nlhs > 1 ? nlhs : 1)) plhs[k] = outputs[k];
    }
    uint64_t* blocks[kOutputs];
    for (int k = 0; k < kOutputs; ++k) blocks[k] = static_cast<uint64_t*>(mxGetData(outputs[k]));
    const GroupingOutputs out{blocks[0], blocks[1], blocks[2], blocks[3], blocks[4]};

    KeyTable<NumEntry> table = keyTableOn(slots, static_cast<size_t>(mostKeys));
    if (groupingCountGroups(table, words, n, capacity.count, counts, out) ==
        GroupingPass::CapacityTooSmall) {
        keyTableRelease(table);
        hostFail("qgroupNum:capacityTooSmall", "Values hold more distinct values than capacity.");
    }
    auto* offsets = static_cast<uint64_t*>(mxCalloc(groups + 1, sizeof(uint64_t)));
    groupingOffsets(counts, table.accepted, offsets);
    groupingPlace(counts, table.accepted, n, offsets, out);
    keyTableRelease(table);
}
