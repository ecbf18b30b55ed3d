// The gateway body of
//   [distinctValues, firstPositions, groupNumbers, groupCounts, groupedPositions]
//       = qgroupNum(values, capacity)
// over a host adapter (MexHost or OctHost). Groups the 8-byte words of values
// (int64 or uint64; double arrays are read as their raw words) by equal bit
// pattern, groups numbered by first appearance. All five outputs are uint64
// columns: distinctValues, firstPositions and groupCounts have capacity rows
// (rows past the last group are 0), groupNumbers and groupedPositions one row
// per element. capacity bounds the number of groups; it is truncated toward
// zero. Prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arguments.h"
#include "grouping.h"
#include "keytable.h"

template <class Host>
void qgroupNumGateway(Host& host) {
    constexpr int kOutputs = 5;
    if (host.inputCount() < 2) host.fail("qgroupNum:notEnoughInputs", "Two inputs are required: values and capacity.");
    if (host.inputCount() > 2) host.fail("qgroupNum:tooManyInputs", "Only two inputs are taken: values and capacity.");
    if (host.outputCount() > kOutputs) host.fail("qgroupNum:tooManyOutputs", "At most five outputs are returned.");
    // Checked before any word is read: a narrower class would be read past its end.
    if (!holdsWords(host.kind(0)))
        host.fail("qgroupNum:valuesNotInt64", "Values must be a real int64 or uint64 array.");
    if (!isRealNumericScalar(host.kind(1)))
        host.fail("qgroupNum:capacityNotScalar", "Capacity must be a real numeric scalar.");

    const void* words = host.wordData(0);
    const size_t n = host.count(0);
    const GroupingCapacity capacity = groupingCapacityFrom(host.scalar(1));
    if (!capacity.valid)
        host.fail("qgroupNum:badCapacity", "Capacity must be a number above -1 and below 2^64.");
    // Before any allocation: the host need not check count times size itself.
    if (!groupingCapacityFits(capacity.count))
        host.fail("qgroupNum:capacityTooLarge", "Capacity is too large to allocate.");
    const size_t groups = static_cast<size_t>(capacity.count);
    const uint64_t mostKeys = groupingMostKeys(n, capacity.count);
    if (mostKeys > keyTableMaxKeys<NumEntry>())
        host.fail("qgroupNum:tooManyGroups", "Values and capacity must not both reach 2^32.");

    NumEntry* entries = host.template zeroed<NumEntry>(groups);
    uint64_t* counts = host.template zeroed<uint64_t>(groups);
    const size_t rows[kOutputs] = {groups, groups, n, groups, n};
    uint64_t* blocks[kOutputs];
    for (int k = 0; k < kOutputs; ++k) blocks[k] = host.uint64Column(k, rows[k]);
    const GroupingOutputs out{blocks[0], blocks[1], blocks[2], blocks[3], blocks[4]};

    KeyTable<NumEntry> table = keyTableSetUp(entries, static_cast<size_t>(mostKeys));
    const GroupingPass pass = groupingRun(table, words, n, capacity.count, counts, out,
                                          [&] { return host.template zeroed<uint64_t>(groups + 1); });
    keyTableRelease(table);
    if (pass == GroupingPass::CapacityTooSmall)
        host.fail("qgroupNum:capacityTooSmall", "Values hold more distinct values than capacity.");
}
