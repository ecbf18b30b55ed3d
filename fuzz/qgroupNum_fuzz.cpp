// Fuzzes qgroupNum's core against the plain model and the relations of
// groupingmodel.h, with capacities below, at and above the number of groups, and
// the reading of the caller's capacity double against a long double model.
#include <cmath>
#include <vector>

#include "runs.h"
#include "fuzzinput.h"
#include "groupingmodel.h"

namespace {

// Capacity from any double: valid for -1 < x < 2^64, its integer part.
void checkCapacityReading(double x) {
    const GroupingCapacity got = groupingCapacityFrom(x);
    const bool valid = !std::isnan(x) && x > -1.0 && x < 18446744073709551616.0;
    FUZZ_CHECK(got.valid == valid, "capacity accepted exactly for -1 < x < 2^64");
    if (valid) {
        // long double holds every integer below 2^64 exactly.
        const long double whole = std::trunc(static_cast<long double>(x));
        FUZZ_CHECK(static_cast<long double>(got.count) == whole, "capacity is the integer part");
    }
}

std::vector<uint64_t> fuzzValues(FuzzInput& in, size_t count) {
    std::vector<uint64_t> values;
    for (size_t i = 0; i < count && !in.empty(); ++i) {
        const uint8_t kind = in.byte();
        if (kind < 48) {
            values.push_back(0);
        } else if (kind < 160 && !values.empty()) {
            values.push_back(values[in.byte() % values.size()]);
        } else if (kind < 208) {
            values.push_back(in.byte() % 8);
        } else if (kind < 216) {
            values.push_back(~uint64_t{0} - kind % 3);
        } else {
            values.push_back(in.word());
        }
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    checkCapacityReading(in.real());
    const uint64_t failAt = fuzzFailurePoint(in);
    const uint8_t capacityKind = in.byte();
    const uint8_t capacityStep = in.byte() % 8;
    const std::vector<uint64_t> values = fuzzValues(in, in.count(4096));
    const size_t n = values.size();
    const size_t d = modelGroupCount(values);
    // Below, at or above the number of groups, or none at all.
    size_t capacity;
    switch (capacityKind % 4) {
        case 0: capacity = d > capacityStep ? d - 1 - capacityStep : 0; break;
        case 1: capacity = d; break;
        case 2: capacity = d + capacityStep; break;
        default: capacity = n + capacityStep; break;
    }

    // The blocks as the gateway takes them: zeroed, exactly sized.
    std::vector<NumEntry> entries(capacity);
    std::vector<uint64_t> counts(capacity), offsets(capacity + 1);
    GroupColumns got;
    got.distinctValues.assign(capacity, 0);
    got.firstPositions.assign(capacity, 0);
    got.groupCounts.assign(capacity, 0);
    got.groupNumbers.assign(n, 0);
    got.groupedPositions.assign(n, 0);
    const GroupingOutputs out{got.distinctValues.data(), got.firstPositions.data(),
                              got.groupNumbers.data(), got.groupCounts.data(),
                              got.groupedPositions.data()};

    GroupingPass pass = GroupingPass::Done;
    size_t groups = 0;
    if (!fuzzTableWork(failAt, [&] {
            pass = runGrouping(entries.data(), values.data(), n, capacity, counts.data(), out,
                                 offsets.data(), &groups);
        }))
        return 0;

    FUZZ_CHECK((pass == GroupingPass::CapacityTooSmall) == (d > capacity),
               "capacity too small exactly when there are more groups");
    if (pass == GroupingPass::CapacityTooSmall) return 0;
    FUZZ_CHECK(groups == d, "one entry per group");
    FUZZ_CHECK(groupingViolation(values, capacity, got).empty(), "the grouping keeps its relations");
    const GroupColumns model = modelGrouping(values, capacity);
    for (int k = 0; k < 5; ++k) FUZZ_CHECK(got.column(k) == model.column(k), kGroupColumnNames[k]);
    return 0;
}
