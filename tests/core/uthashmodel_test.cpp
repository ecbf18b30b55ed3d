// The default key table against its reference model (uthashmodel.h): every
// core run over the same random data on each must give the same answers,
// console lines, entries and groups. qindexNum's core runs over numtable.h's
// table, the model over its entry array.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "consolelines.h"
#include "entrylookups.h"
#include "outcome.h"
#include "runs.h"
#include "tables.h"
#include "tablememory.h"
#include "textmodel.h"

namespace {

constexpr int kRounds = 12;

// One core's outcome, with the entries' keys (as text for the text kinds, as
// words for NumEntry) and indices; numtable.h's table has no entries.
struct Result {
    Outcome outcome;
    std::vector<std::string> entryKeys;
    std::vector<int64_t> entryIndices;
};

void expectSame(const Result& table, const Result& model, int round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(outcomeDifference(table.outcome, model.outcome), "");
    EXPECT_EQ(table.entryKeys, model.entryKeys);
    EXPECT_EQ(table.entryIndices, model.entryIndices);
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

// Runs the text lookup over a zeroed entry array of the table's kind.
template <class Entry>
Outcome textOutcome(std::vector<Entry>& entries, const Texts& keys, const PackedTexts& packedKeys,
                    const Texts& queries) {
    entries.assign(keys.items.size(), Entry{});
    Outcome out;
    out.answers.assign(queries.items.size(), -1.0);
    ConsoleLines console;
    // The default table's entries as the plug-ins run them, the model's
    // through the passes over its own table.
    if constexpr (kDefaultEntry<Entry>)
        runTextLookup(entries.data(), keys.items.size(), packedKeys, queries.items.size(), PackedTexts(queries),
                      NAN, out.answers.data(), console);
    else
        driveTextEntryLookup(entries.data(), keys.items.size(), packedKeys, queries.items.size(),
                             PackedTexts(queries), NAN, out.answers.data(), console);
    out.console = console.text;
    return out;
}

// Random texts from a pool of short and long texts (past 8 and past 16
// bytes, prefixes of one another, the empty text, zero bytes among their
// bytes), with elements without text.
Texts randomTexts(std::mt19937_64& random, const std::vector<std::string>& pool, size_t count) {
    Texts texts;
    for (size_t i = 0; i < count; ++i) {
        if (random() % 8 == 0)
            texts.items.push_back(std::nullopt);
        else
            texts.items.push_back(pool[random() % pool.size()]);
    }
    return texts;
}

std::vector<std::string> textPool(std::mt19937_64& random) {
    std::vector<std::string> pool = {"", "a", "abcdefgh", "abcdefghi", "0123456789abcde",
                                     "0123456789abcdef", "0123456789abcdefg"};
    // A zero byte among them: a text is all of its bytes.
    const std::string letters("abcXYZ019-_ \xC3\xA9\0", 15);
    while (pool.size() < 600) {
        std::string text(random() % 40, 'a');
        for (char& c : text) c = letters[random() % letters.size()];
        pool.push_back(text);
    }
    return pool;
}

template <class Tables>
Result textRefLookUp(const Texts& keys, const Texts& queries) {
    std::vector<typename Tables::TextRefEntry> entries;
    const PackedTexts packedKeys(keys);
    Result out;
    out.outcome = textOutcome(entries, keys, packedKeys, queries);
    // Each entry refers to a key element's text where it lies: named by the
    // first element at that place, the same for both tables.
    for (const auto& entry : entries) {
        out.entryIndices.push_back(entry.index);
        std::string where = "none";
        for (size_t i = 0; i < keys.items.size(); ++i)
            if (packedKeys(i).data && packedKeys(i).data == entry.key) {
                where = std::to_string(i);
                break;
            }
        out.entryKeys.push_back(where);
    }
    return out;
}

template <class Tables>
Result textLookUp(const Texts& keys, const Texts& queries) {
    std::vector<typename Tables::TextEntry> entries;
    const PackedTexts packedKeys(keys);
    Result out;
    out.outcome = textOutcome(entries, keys, packedKeys, queries);
    for (const auto& entry : entries) {
        out.entryIndices.push_back(entry.index);
        out.entryKeys.emplace_back(entry.key, sizeof entry.key);
    }
    return out;
}

// qindexNum over numtable.h's table, as the plug-in runs it, and over the
// model's entry array; the answers, positions and lines must agree.
template <class Tables>
Result numLookUp(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
                 WordFormat format) {
    Result out;
    out.outcome.answers.assign(queries.size(), -1.0);
    out.outcome.positions.assign(queries.size(), -1.0);
    ConsoleLines console;
    if constexpr (std::is_same<Tables, DefaultTable>::value) {
        runNumLookup(keys.data(), keys.size(), queries.data(), queries.size(), format, NAN,
                       out.outcome.answers.data(), console, out.outcome.positions.data());
    } else {
        std::vector<typename Tables::NumEntry> entries(keys.size());
        std::vector<double> keyPositions(keys.size());
        driveNumEntryLookup(entries.data(), keys.data(), keys.size(), queries.data(), queries.size(),
                            format, NAN, out.outcome.answers.data(), console, keyPositions.data(),
                            out.outcome.positions.data());
    }
    out.outcome.console = console.text;
    return out;
}

// The five columns, the pass's outcome and the number of groups, as one
// Result: the columns' words joined into answers.
template <class Tables>
Result grouping(const std::vector<uint64_t>& values, uint64_t capacity) {
    const size_t n = values.size();
    std::vector<typename Tables::NumEntry> entries(capacity);
    std::vector<uint64_t> counts(capacity), distinct(capacity), first(capacity), numbers(n),
        sizes(capacity), grouped(n), offsets(capacity + 1);
    const GroupingOutputs out{distinct.data(), first.data(), numbers.data(), sizes.data(),
                              grouped.data()};
    size_t groups = 0;
    GroupingPass pass;
    if constexpr (kDefaultEntry<typename Tables::NumEntry>)
        pass = runGrouping(entries.data(), values.data(), n, capacity, counts.data(), out, offsets.data(), &groups);
    else
        pass = driveEntryGrouping(entries.data(), values.data(), n, capacity, counts.data(), out,
                                  offsets.data(), &groups);
    Result result;
    result.outcome.console = (pass == GroupingPass::Done ? "done, groups " : "capacity too small, groups ") +
                             std::to_string(groups);
    for (const auto* column : {&distinct, &first, &numbers, &sizes, &grouped})
        for (uint64_t word : *column) result.outcome.answers.push_back(static_cast<double>(word));
    for (const auto& entry : entries) {
        result.entryIndices.push_back(static_cast<int64_t>(entry.index));
        result.entryKeys.push_back(std::to_string(entry.key));
    }
    return result;
}

// Words from a small pool, zeros and repeats common, with words that differ
// only in their high half or their top bit.
std::vector<uint64_t> randomWords(std::mt19937_64& random, const std::vector<uint64_t>& pool,
                                  size_t count) {
    std::vector<uint64_t> words(count);
    for (uint64_t& word : words) word = random() % 5 == 0 ? 0 : pool[random() % pool.size()];
    return words;
}

std::vector<uint64_t> wordPool(std::mt19937_64& random) {
    std::vector<uint64_t> pool(700);
    for (uint64_t& word : pool) word = random() >> (random() % 64);
    pool[0] = ~uint64_t{0};
    pool[1] = uint64_t{1} << 63;
    pool[2] = uint64_t{1} << 32;
    pool[3] = (uint64_t{1} << 32) + 1;
    return pool;
}

TEST(DefaultTableAgreesWithUthashModel, TextRefLookup) {
    std::mt19937_64 random(91);
    const std::vector<std::string> pool = textPool(random);
    for (int round = 0; round < kRounds; ++round) {
        const Texts keys = randomTexts(random, pool, random() % 2500);
        const Texts queries = randomTexts(random, pool, random() % 2500);
        expectSame(textRefLookUp<DefaultTable>(keys, queries),
                   textRefLookUp<UthashModel>(keys, queries), round);
    }
}

TEST(DefaultTableAgreesWithUthashModel, TextLookup) {
    std::mt19937_64 random(92);
    const std::vector<std::string> pool = textPool(random);
    for (int round = 0; round < kRounds; ++round) {
        const Texts keys = randomTexts(random, pool, random() % 2500);
        const Texts queries = randomTexts(random, pool, random() % 2500);
        expectSame(textLookUp<DefaultTable>(keys, queries), textLookUp<UthashModel>(keys, queries),
                   round);
    }
}

TEST(DefaultTableAgreesWithUthashModel, NumLookup) {
    std::mt19937_64 random(93);
    const std::vector<uint64_t> pool = wordPool(random);
    for (int round = 0; round < kRounds; ++round) {
        const WordFormat format = round % 2 ? WordFormat::Signed : WordFormat::Unsigned;
        const std::vector<uint64_t> keys = randomWords(random, pool, random() % 4000);
        const std::vector<uint64_t> queries = randomWords(random, pool, random() % 4000);
        expectSame(numLookUp<DefaultTable>(keys, queries, format),
                   numLookUp<UthashModel>(keys, queries, format), round);
    }
}

TEST(DefaultTableAgreesWithUthashModel, Grouping) {
    std::mt19937_64 random(94);
    const std::vector<uint64_t> pool = wordPool(random);
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<uint64_t> values = randomWords(random, pool, random() % 4000);
        // Capacities above, at and below the number of distinct values.
        const uint64_t capacity = random() % 3 == 0 ? random() % 700 : 800;
        expectSame(grouping<DefaultTable>(values, capacity), grouping<UthashModel>(values, capacity),
                   round);
    }
}

}  // namespace
