// The fuzz run of a text lookup core: keys and queries from the bytes, the
// core's answers and console lines against the plain model of textmodel.h,
// and the key table's storage failing at a chosen allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "consolelines.h"
#include "fuzzinput.h"
#include "textcases.h"
#include "textmodel.h"

// indexKeys(table, count, textAt, console) and answerQueries(table, count,
// textAt, missing, answers, console) are the core's two passes over Entry.
template <class Entry, class IndexKeys, class AnswerQueries>
int fuzzTextLookup(const uint8_t* data, size_t size, IndexKeys&& indexKeys,
                   AnswerQueries&& answerQueries) {
    FuzzInput in(data, size);
    const uint64_t failAt = fuzzFailurePoint(in);
    std::vector<std::string> pool;
    const Texts keys = fuzzTexts(in, in.count(4096), pool);
    const Texts queries = fuzzTexts(in, in.count(4096), pool);

    // One zeroed slot per key element, in a block of exactly that size.
    std::vector<Entry> slots(keys.items.size());
    const SeparateTexts keyTexts(keys);
    const SeparateTexts queryTexts(queries);
    std::vector<double> answers(queries.items.size(), -1.0);
    ConsoleLines console;

    KeyTable<Entry> table{};
    if (!fuzzTableWork(table, slots.data(), slots.size(), failAt, [&](KeyTable<Entry>& t) {
            indexKeys(t, keys.items.size(), keyTexts, console);
            answerQueries(t, queries.items.size(), queryTexts, kMiss, answers.data(), console);
        }))
        return 0;

    const Outcome model = modelLookUp(keys, queries);
    FUZZ_CHECK(answers.size() == model.answers.size(), "one answer per query");
    for (size_t r = 0; r < answers.size(); ++r)
        FUZZ_CHECK(sameAnswer(answers[r], model.answers[r]), "answer equals the model's");
    FUZZ_CHECK(console.text == model.console, "console lines equal the model's");
    return 0;
}
