// The two key table engines checked against each other: every core run over
// the same random data with each engine must give the same answers, console
// lines, entry slots and groups.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "consolelines.h"
#include "engines.h"
#include "textlookup.h"
#include "grouping.h"
#include "numlookup.h"
#include "tablememory.h"
#include "textmodel.h"
#include "textlookup.h"

namespace {

// Each test seeds its own generator, builds one pool and hands every round's random input to the
// same templated run twice, once per engine. The engine's entry type is what selects the table
// behind keyTableSetUp. A run sets up a table over its own slots, does its passes, releases the
// table and copies what can be observed into a Result. expectSame compares the two Results field
// by field, so an engine is held to the other one and not to known answers. The fixed seeds make a
// failing round repeat.
constexpr int kRounds = 12;

// One lookup's result, with the entry slots' keys (as text for the text
// kinds, as words for NumEntry) and indices.
struct Result {
    std::vector<double> answers;
    std::string console;
    std::vector<std::string> slotKeys;
    std::vector<int64_t> slotIndices;
    size_t accepted = 0;
};

// NaN marks a miss and is unequal to itself, so two misses need their own test: {1, NaN} matches
// {1, NaN}, while {NaN} does not match {1}. The sizes come first because the loop reads b by a's
// length.
bool sameAnswers(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t r = 0; r < a.size(); ++r)
        if (!(a[r] == b[r] || (std::isnan(a[r]) && std::isnan(b[r])))) return false;
    return true;
}

// Both runs have finished and released their tables before this body starts, so the live block
// count at the end covers the two engines together: a block kept by either one fails the round.
void expectSame(const Result& open, const Result& uthash, int round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_TRUE(sameAnswers(open.answers, uthash.answers));
    EXPECT_EQ(open.console, uthash.console);
    EXPECT_EQ(open.slotKeys, uthash.slotKeys);
    EXPECT_EQ(open.slotIndices, uthash.slotIndices);
    EXPECT_EQ(open.accepted, uthash.accepted);
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

// Random texts from a pool of short and long texts (past 8 and past 16
// bytes, prefixes of one another, the empty text), with elements without text.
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
    // The last two letters are the two bytes of one UTF-8 character. They are drawn separately, so
    // the texts also hold bytes above 0x7F and sequences that are not valid UTF-8.
    const std::string letters = "abcXYZ019-_ \xC3\xA9";
    while (pool.size() < 600) {
        std::string text(random() % 40, 'a');
        for (char& c : text) c = letters[random() % letters.size()];
        pool.push_back(text);
    }
    return pool;
}

template <class Engine>
Result textRefLookUp(const Texts& keys, const Texts& queries) {
    std::vector<typename Engine::TextRefEntry> slots(keys.items.size());
    auto table = keyTableSetUp(slots.data(), slots.size());
    Result out;
    ConsoleLines console;
    // This needs a name because the slots keep pointers into the packed texts. The loop after the
    // release still compares those pointers, so the texts must live until the end of the function.
    const PackedTexts packedKeys(keys);
    textIndexKeys(table, keys.items.size(), packedKeys, console);
    // -1 is not the miss value, so a query that one engine leaves unanswered differs from a proper
    // miss in the other.
    out.answers.assign(queries.items.size(), -1.0);
    textAnswerQueries(table, queries.items.size(), PackedTexts(queries), NAN,
                         out.answers.data(), console);
    out.accepted = table.accepted;
    keyTableRelease(table);
    // Each slot refers to a key element's text where it lies: named by the
    // first element at that place, the same for both engines.
    for (const auto& slot : slots) {
        out.slotIndices.push_back(slot.index);
        // Each run packs its own copy of the keys, so raw addresses cannot be compared between
        // engines, but positions can: a slot pointing at the text of element 3 becomes "3". A slot
        // with a null key stays "none", because elements with null data are passed over.
        std::string where = "none";
        for (size_t i = 0; i < keys.items.size(); ++i)
            if (packedKeys(i).data && packedKeys(i).data == slot.key) {
                where = std::to_string(i);
                break;
            }
        out.slotKeys.push_back(where);
    }
    out.console = console.text;
    return out;
}

template <class Engine>
Result fixedTextLookUp(const Texts& keys, const Texts& queries) {
    std::vector<typename Engine::TextEntry> slots(keys.items.size());
    auto table = keyTableSetUp(slots.data(), slots.size());
    Result out;
    ConsoleLines console;
    const PackedTexts packedKeys(keys);
    textIndexKeys(table, keys.items.size(), packedKeys, console);
    out.answers.assign(queries.items.size(), -1.0);
    textAnswerQueries(table, queries.items.size(), PackedTexts(queries), NAN,
                           out.answers.data(), console);
    out.accepted = table.accepted;
    keyTableRelease(table);
    for (size_t k = 0; k < slots.size(); ++k) {
        out.slotIndices.push_back(slots[k].index);
        // The explicit length copies the whole key field, zero bytes included. Read as a C string,
        // the field would end at its first zero and differences behind it would go unseen.
        out.slotKeys.emplace_back(slots[k].key, sizeof slots[k].key);
    }
    out.console = console.text;
    return out;
}

template <class Engine>
Result numLookUp(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
                 WordFormat format) {
    std::vector<typename Engine::NumEntry> slots(keys.size());
    auto table = keyTableSetUp(slots.data(), slots.size());
    Result out;
    ConsoleLines console;
    numIndexKeys(table, keys.data(), keys.size(), format, console);
    out.answers.assign(queries.size(), -1.0);
    numAnswerQueries(table, queries.data(), queries.size(), NAN, out.answers.data());
    out.accepted = table.accepted;
    keyTableRelease(table);
    for (const auto& slot : slots) {
        out.slotIndices.push_back(static_cast<int64_t>(slot.index));
        out.slotKeys.push_back(std::to_string(slot.key));
    }
    out.console = console.text;
    return out;
}

// The five columns and the pass's outcome, as one Result: the columns'
// words joined into answers.
template <class Engine>
Result grouping(const std::vector<uint64_t>& values, uint64_t capacity) {
    const size_t n = values.size();
    std::vector<typename Engine::NumEntry> slots(capacity);
    std::vector<uint64_t> counts(capacity), distinct(capacity), first(capacity), numbers(n),
        sizes(capacity), grouped(n), offsets(capacity + 1);
    const GroupingOutputs out{distinct.data(), first.data(), numbers.data(), sizes.data(),
                              grouped.data()};
    auto table = keyTableSetUp(slots.data(), static_cast<size_t>(groupingMostKeys(n, capacity)));
    Result result;
    const GroupingPass pass =
        groupingCountGroups(table, values.data(), n, capacity, counts.data(), out);
    result.console = pass == GroupingPass::Done ? "done" : "capacity too small";
    // Placement relies on complete counts, and the offsets must be filled before groupingPlace
    // uses them. When the capacity is too small, the columns still enter the Result as the first
    // pass left them, so both engines must also stop in the same state.
    if (pass == GroupingPass::Done) {
        groupingOffsets(counts.data(), table.accepted, offsets.data());
        groupingPlace(counts.data(), table.accepted, n, offsets.data(), out);
    }
    result.accepted = table.accepted;
    keyTableRelease(table);
    // Column lengths depend on n and capacity alone, so a position means the same for both
    // engines: 1000 values at capacity 800 give 3 * 800 + 2 * 1000 = 4400 answers.
    for (const auto* column : {&distinct, &first, &numbers, &sizes, &grouped})
        for (uint64_t word : *column) result.answers.push_back(static_cast<double>(word));
    for (const auto& slot : slots) {
        result.slotIndices.push_back(static_cast<int64_t>(slot.index));
        result.slotKeys.push_back(std::to_string(slot.key));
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
    // Shifting by 0 to 63 bits spreads the words over all magnitudes; a shift of 60, for example,
    // leaves a value below 16. The four words set next are there in every pool: all bits, the top
    // bit alone, and two neighbours that share their high half.
    for (uint64_t& word : pool) word = random() >> (random() % 64);
    pool[0] = ~uint64_t{0};
    pool[1] = uint64_t{1} << 63;
    pool[2] = uint64_t{1} << 32;
    pool[3] = (uint64_t{1} << 32) + 1;
    return pool;
}

TEST(EnginesAgree, TextRefLookup) {
    std::mt19937_64 random(91);
    const std::vector<std::string> pool = textPool(random);
    for (int round = 0; round < kRounds; ++round) {
        const Texts keys = randomTexts(random, pool, random() % 2500);
        const Texts queries = randomTexts(random, pool, random() % 2500);
        expectSame(textRefLookUp<OpenEngine>(keys, queries),
                   textRefLookUp<UthashEngine>(keys, queries), round);
    }
}

TEST(EnginesAgree, FixedTextLookup) {
    std::mt19937_64 random(92);
    const std::vector<std::string> pool = textPool(random);
    for (int round = 0; round < kRounds; ++round) {
        const Texts keys = randomTexts(random, pool, random() % 2500);
        const Texts queries = randomTexts(random, pool, random() % 2500);
        expectSame(fixedTextLookUp<OpenEngine>(keys, queries),
                   fixedTextLookUp<UthashEngine>(keys, queries), round);
    }
}

TEST(EnginesAgree, NumLookup) {
    std::mt19937_64 random(93);
    const std::vector<uint64_t> pool = wordPool(random);
    for (int round = 0; round < kRounds; ++round) {
        const WordFormat format = round % 2 ? WordFormat::Signed : WordFormat::Unsigned;
        const std::vector<uint64_t> keys = randomWords(random, pool, random() % 4000);
        const std::vector<uint64_t> queries = randomWords(random, pool, random() % 4000);
        expectSame(numLookUp<OpenEngine>(keys, queries, format),
                   numLookUp<UthashEngine>(keys, queries, format), round);
    }
}

TEST(EnginesAgree, Grouping) {
    std::mt19937_64 random(94);
    const std::vector<uint64_t> pool = wordPool(random);
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<uint64_t> values = randomWords(random, pool, random() % 4000);
        // Capacities above, at and below the number of distinct values.
        const uint64_t capacity = random() % 3 == 0 ? random() % 700 : 800;
        // The pool's 700 words and 0 make at most 701 distinct values, so a capacity of 800 is
        // enough in every round, while one drawn from 0 to 699 can run out and compare how the
        // engines stop.
        expectSame(grouping<OpenEngine>(values, capacity), grouping<UthashEngine>(values, capacity),
                   round);
    }
}

}  // namespace
