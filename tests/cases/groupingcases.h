// Cases of the grouping, shared by the core tests and the end-to-end tests so
// that both paths answer the very same table.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The five outputs of one grouping, in output order.
struct GroupColumns {
    std::vector<uint64_t> distinctValues;
    std::vector<uint64_t> firstPositions;
    std::vector<uint64_t> groupNumbers;
    std::vector<uint64_t> groupCounts;
    std::vector<uint64_t> groupedPositions;

    std::vector<uint64_t> column(int k) const {
        const std::vector<uint64_t>* all[] = {&distinctValues, &firstPositions, &groupNumbers,
                                              &groupCounts, &groupedPositions};
        return *all[k];
    }
};

inline const char* const kGroupColumnNames[5] = {"distinctValues", "firstPositions", "groupNumbers",
                                                 "groupCounts", "groupedPositions"};

struct GroupCase {
    const char* name;
    std::vector<uint64_t> values;
    double capacity;         // as the caller passes it
    bool tooSmall;           // more groups than capacity: the call fails
    GroupColumns expected;   // when it does not
    size_t rows = 0;         // shape of the values array; 0: one row
};

// Cases show by name in test reports.
inline void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

inline constexpr uint64_t kMinusOne = ~uint64_t{0};  // int64 -1 as its word

// The cases every path through the grouping answers alike.
inline std::vector<GroupCase> groupingCases() {
    const uint64_t high = (uint64_t{1} << 32) + 1;
    return {
        {"WorkedExample", {5, 7, 5, 9, 7, 5}, 6, false,
         {{5, 7, 9, 0, 0, 0}, {1, 2, 4, 0, 0, 0}, {1, 2, 1, 3, 2, 1}, {3, 2, 1, 0, 0, 0},
          {1, 3, 6, 2, 5, 4}}},
        {"EmptyValuesGiveCapacityZeroRows", {}, 3, false, {{0, 0, 0}, {0, 0, 0}, {}, {0, 0, 0}, {}}},
        {"EmptyValuesWithCapacityZero", {}, 0, false, {{}, {}, {}, {}, {}}},
        {"AllEqual", {4, 4, 4, 4}, 4, false,
         {{4, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 1}, {4, 0, 0, 0}, {1, 2, 3, 4}}},
        {"AllDistinctWithCapacityN", {50, 10, 40, 20, 30}, 5, false,
         {{50, 10, 40, 20, 30}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, {1, 2, 3, 4, 5}}},
        {"ZeroIsAValue", {0, 0, 3}, 3, false, {{0, 3, 0}, {1, 3, 0}, {1, 1, 2}, {2, 1, 0}, {1, 2, 3}}},
        {"NegativeInt64ComesBackUnsigned", {kMinusOne, kMinusOne}, 2, false,
         {{kMinusOne, 0}, {1, 0}, {1, 1}, {2, 0}, {1, 2}}},
        {"AllSixtyFourBitsCount", {1, high, 1, high << 31}, 3, false,
         {{1, high, high << 31}, {1, 2, 4}, {1, 2, 1, 3}, {2, 1, 1}, {1, 3, 2, 4}}},
        {"CapacityEqualToGroupsLeavesNoZeroRows", {8, 3, 8, 3, 3}, 2, false,
         {{8, 3}, {1, 2}, {1, 2, 1, 2, 2}, {2, 3}, {1, 3, 2, 4, 5}}},
        {"FractionalCapacityTruncates", {5, 6, 5}, 3.9, false,
         {{5, 6, 0}, {1, 2, 0}, {1, 2, 1}, {2, 1, 0}, {1, 3, 2}}},
        {"CapacityBelowOneIsZero", {}, 0.5, false, {{}, {}, {}, {}, {}}},
        {"CapacityAboveMinusOneIsZero", {}, -0.75, false, {{}, {}, {}, {}, {}}},
        {"MatrixGroupedInColumnMajorOrder", {1, 2, 1, 3, 2, 3}, 4, false,
         {{1, 2, 3, 0}, {1, 2, 4, 0}, {1, 2, 1, 3, 2, 3}, {2, 2, 2, 0}, {1, 3, 2, 5, 4, 6}},
         2},
        {"NewValuePastCapacityFails", {1, 2, 3}, 2, true, {}},
        {"NewValueAtTheEndPastCapacityFails", {7, 7, 8, 7, 9}, 2.5, true, {}},
        {"AnyValueWithCapacityZeroFails", {0}, 0.9, true, {}},
    };
}
