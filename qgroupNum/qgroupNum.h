// The gateway body of
//   [distinctValues, firstPositions, groupNumbers, groupCounts, groupedPositions]
//       = qgroupNum(values, capacity)
// over a host adapter (MexHost or OctHost). Groups the 8-byte words of values
// (int64 or uint64; double arrays are read as their raw words) by equal bit
// pattern, groups numbered by first appearance. All five outputs are uint64
// columns: distinctValues, firstPositions and groupCounts have capacity rows
// (rows past the last group are 0), groupNumbers and groupedPositions one row
// per element. capacity bounds the number of groups; it is truncated toward
// zero, and left out it is numel(values), which always suffices. Prints
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/arguments.h"
#include "host/calls.h"
#include "grouping.h"
#include "table/keytable.h"
#include "host/message.h"

// The bytes a grouping of this capacity takes besides the key table's hash
// array: per group an entry, a counter, an offset and a row of each of the
// three capacity-row outputs.
inline double groupingBytes(uint64_t capacity) {
    return static_cast<double>(capacity) * static_cast<double>(sizeof(NumEntry) + 5 * sizeof(uint64_t));
}

// Fails because the values hold more distinct values than capacity, as many
// as distinct tells.
template <class Host>
[[noreturn]] void failCapacityTooSmall(Host& host, const GroupingDistinct& distinct, uint64_t capacity) {
    MessageText m;
    m.add(distinct.exact ? "Values hold " : "Values hold more than ").number(distinct.count);
    m.add(distinct.count == 1 ? " distinct value" : " distinct values");
    m.add(", more than capacity ").number(capacity);
    m.add("; numel(values) always suffices.");
    host.fail("qgroupNum:capacityTooSmall", m.text());
}

template <class Host>
void qgroupNumGateway(Host& host) {
    constexpr int kOutputs = 5;
    host.stopOnInterrupt();
    const int inputs = host.inputCount();
    if (inputs < 1) {
        MessageText m;
        m.add("One or two inputs are taken: values and, if wanted, capacity; got none.");
        host.fail("qgroupNum:notEnoughInputs", m.text());
    }
    if (inputs > 2) {
        MessageText m;
        m.add("At most two inputs are taken: values and capacity; got ").number(uint64_t(inputs)).add(".");
        host.fail("qgroupNum:tooManyInputs", m.text());
    }
    if (host.outputCount() > kOutputs) {
        MessageText m;
        m.add("At most five outputs are returned; ")
            .number(uint64_t(host.outputCount()))
            .add(" were asked for.");
        host.fail("qgroupNum:tooManyOutputs", m.text());
    }
    // Checked before any word is read: a narrower class would be read past its end.
    if (!holdsWords(host.kind(0)))
        failNotWords(host, "qgroupNum:valuesNotInt64", 0, "Values", "Convert with int64(values).",
                     "For texts, qindexTextRef(values, values, 'quiet') numbers them by first appearance.");
    const bool withCapacity = inputs == 2;
    if (withCapacity && !isRealNumericScalar(host.kind(1))) {
        MessageText m;
        m.add("Capacity must be a real numeric scalar; got ");
        host.describe(1, m);
        m.add(".");
        host.fail("qgroupNum:capacityNotScalar", m.text());
    }

    const void* words = host.wordData(0);
    const size_t n = host.count(0);
    GroupingCapacity capacity{true, static_cast<uint64_t>(n)};
    if (withCapacity) {
        const double x = host.scalar(1);
        capacity = groupingCapacityFrom(x);
        if (!capacity.valid) {
            MessageText m;
            m.add("Capacity must be a number above -1 and below 2^64; got ").number(x).add(".");
            host.fail("qgroupNum:badCapacity", m.text());
        }
    }
    // Before any allocation: the host need not check count times size itself.
    if (!groupingCapacityFits(capacity.count)) {
        MessageText m;
        m.add("Capacity ").number(capacity.count).add(" would take ").bytes(groupingBytes(capacity.count));
        m.add(", more than memory can hold; numel(values), here ").number(uint64_t(n));
        m.add(", always suffices.");
        host.fail("qgroupNum:capacityTooLarge", m.text());
    }
    const size_t groups = static_cast<size_t>(capacity.count);
    const uint64_t mostKeys = groupingMostKeys(n, capacity.count);
    if (mostKeys > keyTableMaxKeys<NumEntry>())
        host.fail("qgroupNum:tooManyGroups", "Values and capacity must not both reach 2^32.");

    uint64_t* counts = host.template zeroed<uint64_t>(groups);
    const size_t rows[kOutputs] = {groups, groups, n, groups, n};
    uint64_t* blocks[kOutputs];
    // groupNumbers and groupedPositions are written whole, so need no fill.
    for (int k = 0; k < kOutputs; ++k)
        blocks[k] = k == 2 || k == 4 ? host.uint64ColumnToFill(k, rows[k]) : host.uint64Column(k, rows[k]);
    const GroupingOutputs out{blocks[0], blocks[1], blocks[2], blocks[3], blocks[4]};

    // Threads only for inputs large enough to pay for them.
    const GroupingCall call{words, n, capacity.count, groupingThreads(n, [&] { return host.threads(); })};
    auto memory = host.scratch();
    HostStorage<Host> storage{host};
    const GroupingResult result = groupingRunCall(call, counts, out, memory, storage);
    if (result.pass == GroupingPass::CapacityTooSmall) failCapacityTooSmall(host, result.distinct, capacity.count);
}
