// A plain model of qindexNum's lookup, for the differential tests and the
// fuzz target: ordinals of nonzero key words by first occurrence, a duplicate
// line per repeat written signed or unsigned, and silent misses.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "outcome.h"
#include "numlookup.h"
#include "textcases.h"

inline Outcome modelNumLookUp(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
                              WordFormat format) {
    std::unordered_map<uint64_t, uint64_t> model;
    Outcome out;
    for (uint64_t key : keys) {
        if (key == 0) continue;
        if (model.count(key))
            out.console += "Warn: duplicate key " +
                           (format == WordFormat::Signed ? std::to_string(static_cast<int64_t>(key))
                                                         : std::to_string(key)) +
                           "\n";
        else
            model.emplace(key, model.size() + 1);
    }
    for (uint64_t query : queries) {
        const auto found = model.find(query);
        out.answers.push_back(found != model.end() ? static_cast<double>(found->second) : kMiss);
    }
    return out;
}
