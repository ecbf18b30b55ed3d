// [distinctValues, firstPositions, groupNumbers, groupCounts, groupedPositions]
//     = qgroupNum(values, capacity)
// as a native Octave function (qgroupNum.oct): the same five columns and
// errors as qgroupNum.mex, from the same core, with the values read where
// Octave holds them. See qgroupNum.cpp.
#include <octave/oct.h>

#include "grouping.h"
#include "keytable.h"
#include "octgateway.h"
#include "qgroupNum_help.h"

namespace {

constexpr int kOutputs = 5;

// True for a full, real numeric scalar: what the .mex build reads a number
// from. Logical and char scalars are not numbers here.
bool isRealNumericScalar(const octave_value& array) {
    return array.isnumeric() && !array.iscomplex() && !array.issparse() && array.numel() == 1;
}

}  // namespace

DEFUN_DLD(qgroupNum, args, nargout, QINDEX_HELP_TEXT) {
    if (args.length() < 2) octFail("qgroupNum:notEnoughInputs", "Two inputs are required: values and capacity.");
    if (args.length() > 2) octFail("qgroupNum:tooManyInputs", "Only two inputs are taken: values and capacity.");
    if (nargout > kOutputs) octFail("qgroupNum:tooManyOutputs", "At most five outputs are returned.");
    // Checked before any word is read, as in the .mex build.
    if (!octHoldsWords(args(0)))
        octFail("qgroupNum:valuesNotInt64", "Values must be a real int64 or uint64 array.");
    if (!isRealNumericScalar(args(1)))
        octFail("qgroupNum:capacityNotScalar", "Capacity must be a real numeric scalar.");

    const OctWords values(args(0));
    const size_t n = values.count();
    const GroupingCapacity capacity = groupingCapacityFrom(args(1).double_value());
    if (!capacity.valid)
        octFail("qgroupNum:badCapacity", "Capacity must be a number above -1 and below 2^64.");
    if (!groupingCapacityFits(capacity.count))
        octFail("qgroupNum:capacityTooLarge", "Capacity is too large to allocate.");
    const size_t groups = static_cast<size_t>(capacity.count);
    const uint64_t mostKeys = groupingMostKeys(n, capacity.count);
    if (mostKeys > keyTableMaxKeys<NumEntry>())
        octFail("qgroupNum:tooManyGroups", "Values and capacity must not both reach 2^32.");

    OctCallMemory memory;
    auto* slots = octEntryArray<NumEntry>(memory, groups);
    auto* counts = static_cast<uint64_t*>(memory.zeroed(groups, sizeof(uint64_t)));
    // All five are made, since the passes fill them; only the ones the caller
    // asks for are returned.
    const size_t rows[kOutputs] = {groups, groups, n, groups, n};
    uint64NDArray outputs[kOutputs];
    for (int k = 0; k < kOutputs; ++k)
        outputs[k] = uint64NDArray(dim_vector(static_cast<octave_idx_type>(rows[k]), 1),
                                   octave_uint64(0));
    const GroupingOutputs out{octWordsOf(outputs[0]), octWordsOf(outputs[1]),
                              octWordsOf(outputs[2]), octWordsOf(outputs[3]),
                              octWordsOf(outputs[4])};

    KeyTable<NumEntry> table = keyTableOn(slots, static_cast<size_t>(mostKeys));
    if (groupingCountGroups(table, values.data(), n, capacity.count, counts, out) ==
        GroupingPass::CapacityTooSmall) {
        keyTableRelease(table);
        octFail("qgroupNum:capacityTooSmall", "Values hold more distinct values than capacity.");
    }
    auto* offsets = static_cast<uint64_t*>(memory.zeroed(groups + 1, sizeof(uint64_t)));
    groupingOffsets(counts, table.accepted, offsets);
    groupingPlace(counts, table.accepted, n, offsets, out);
    keyTableRelease(table);

    octave_value_list results;
    for (int k = 0; k < (nargout > 1 ? nargout : 1); ++k) results(k) = outputs[k];
    return results;
}
