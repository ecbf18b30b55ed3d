// A plain model of the grouping, and a check of the relations every grouping
// must satisfy, for the differential tests.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "groupingcases.h"

// The number of distinct values, counted by a std::unordered_map.
inline size_t modelGroupCount(const std::vector<uint64_t>& values) {
    std::unordered_map<uint64_t, size_t> seen;
    for (uint64_t v : values) seen.emplace(v, seen.size());
    return seen.size();
}

// The five outputs for a capacity of at least the number of groups, built
// the slow, obvious way: a map from value to group, then one scan per group.
inline GroupColumns modelGrouping(const std::vector<uint64_t>& values, size_t capacity) {
    GroupColumns out;
    out.distinctValues.assign(capacity, 0);
    out.firstPositions.assign(capacity, 0);
    out.groupCounts.assign(capacity, 0);
    std::unordered_map<uint64_t, uint64_t> group;
    for (size_t i = 0; i < values.size(); ++i) {
        auto found = group.find(values[i]);
        if (found == group.end()) {
            const uint64_t k = group.size() + 1;
            found = group.emplace(values[i], k).first;
            out.distinctValues[k - 1] = values[i];
            out.firstPositions[k - 1] = i + 1;
        }
        out.groupNumbers.push_back(found->second);
        ++out.groupCounts[found->second - 1];
    }
    for (uint64_t k = 1; k <= group.size(); ++k)
        for (size_t i = 0; i < values.size(); ++i)
            if (out.groupNumbers[i] == k) out.groupedPositions.push_back(i + 1);
    return out;
}

// The first relation a grouping of values breaks, or "" when it keeps them
// all: the row counts; d, the nonzero rows of groupCounts, is a leading run;
// the counts sum to N; groupedPositions is a permutation of 1 .. N; every
// value is its group's; each group's first position carries its number, heads
// its run in groupedPositions, and rises with the group number; every run of
// groupedPositions holds its own group's positions ascending; and the rows
// after d are 0.
inline std::string groupingViolation(const std::vector<uint64_t>& values, size_t capacity,
                                     const GroupColumns& g) {
    const size_t n = values.size();
    std::ostringstream why;
    if (g.distinctValues.size() != capacity || g.firstPositions.size() != capacity ||
        g.groupCounts.size() != capacity || g.groupNumbers.size() != n ||
        g.groupedPositions.size() != n)
        return "row counts";
    size_t d = 0;
    while (d < capacity && g.groupCounts[d] != 0) ++d;
    uint64_t sum = 0;
    for (size_t k = 0; k < d; ++k) sum += g.groupCounts[k];
    if (sum != n) return "groupCounts sum to " + std::to_string(sum);
    std::vector<bool> seen(n + 1, false);
    for (uint64_t p : g.groupedPositions) {
        if (p < 1 || p > n || seen[p]) return "groupedPositions not a permutation at " + std::to_string(p);
        seen[p] = true;
    }
    for (size_t i = 0; i < n; ++i) {
        const uint64_t k = g.groupNumbers[i];
        if (k < 1 || k > d || g.distinctValues[k - 1] != values[i]) {
            why << "element " << i + 1 << " in group " << k;
            return why.str();
        }
    }
    uint64_t offset = 0;
    for (size_t k = 0; k < d; ++k) {
        const uint64_t first = g.firstPositions[k];
        if (first < 1 || first > n || g.groupNumbers[first - 1] != k + 1)
            return "firstPositions of group " + std::to_string(k + 1);
        if (g.groupedPositions[offset] != first)
            return "group " + std::to_string(k + 1) + " does not start at its first position";
        if (k > 0 && first <= g.firstPositions[k - 1]) return "firstPositions do not rise";
        for (uint64_t r = offset; r < offset + g.groupCounts[k]; ++r) {
            if (g.groupNumbers[g.groupedPositions[r] - 1] != k + 1 ||
                (r > offset && g.groupedPositions[r] <= g.groupedPositions[r - 1]))
                return "groupedPositions row " + std::to_string(r + 1);
        }
        offset += g.groupCounts[k];
    }
    for (size_t k = d; k < capacity; ++k)
        if (g.distinctValues[k] || g.firstPositions[k] || g.groupCounts[k])
            return "row " + std::to_string(k + 1) + " after the last group is not 0";
    return "";
}
