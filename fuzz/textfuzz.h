// The fuzz run of a text lookup core: keys and queries from the bytes, the
// core's answers and console lines against the plain model of textmodel.h,
// and the key table's storage failing at a chosen allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "consolelines.h"
#include "runs.h"
#include "fuzzinput.h"
#include "textcases.h"
#include "textmodel.h"

// One run of the text lookup over Entry (TextRefEntry or TextEntry).
template <class Entry>
int fuzzTextLookup(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint64_t failAt = fuzzFailurePoint(in);
    std::vector<std::string> pool;
    const Texts keys = fuzzTexts(in, in.count(4096), pool);
    const Texts queries = fuzzTexts(in, in.count(4096), pool);

    // One zeroed entry per key element, in a block of exactly that size.
    std::vector<Entry> entries(keys.items.size());
    const SeparateTexts keyTexts(keys);
    const SeparateTexts queryTexts(queries);
    Outcome got;
    got.answers.assign(queries.items.size(), -1.0);
    ConsoleLines console;
    if (!fuzzTableWork(failAt, [&] {
            runTextLookup(entries.data(), keys.items.size(), keyTexts, queries.items.size(), queryTexts,
                          kMiss, got.answers.data(), console);
        }))
        return 0;
    got.console = console.text;
    FUZZ_CHECK(outcomeDifference(got, modelLookUp(keys, queries)).empty(), "outcome equals the model's");
    return 0;
}
