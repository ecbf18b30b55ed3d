// qindexNum's lookup without the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "consolelines.h"
#include "coredrivers.h"
#include "numcases.h"
#include "nummodel.h"
#include "tablememory.h"

// A failing case is named, not dumped as bytes.
void PrintTo(const NumCase& c, std::ostream* os) { *os << c.name; }

namespace {

// How the gateway writes the values of a key class.
WordFormat formatOf(WordClass keyClass) {
    return keyClass == WordClass::Int64 ? WordFormat::Signed : WordFormat::Unsigned;
}

// Runs the lookup over a zeroed entry array left in *entries.
Outcome lookUp(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
               WordFormat format, std::vector<NumEntry>* entries) {
    entries->assign(keys.size(), NumEntry{});
    Outcome out;
    out.answers.assign(queries.size(), -1.0);
    ConsoleLines console;
    driveNumLookup(entries->data(), keys.data(), keys.size(), queries.data(), queries.size(), format,
                   kMiss, out.answers.data(), console);
    out.console = console.text;
    return out;
}

Outcome lookUp(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
               WordFormat format) {
    std::vector<NumEntry> entries;
    return lookUp(keys, queries, format, &entries);
}

class NumCases : public ::testing::TestWithParam<NumCase> {};

TEST_P(NumCases, AnswersAndConsoleLines) {
    const NumCase& c = GetParam();
    const Outcome out = lookUp(c.keys, c.queries, formatOf(c.keyClass));
    EXPECT_EQ(outcomeDifference(out, Outcome{c.answers, c.console}), "");
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

TEST_P(NumCases, AcceptedKeysFillEntriesInFirstOccurrenceOrder) {
    const NumCase& c = GetParam();
    std::vector<uint64_t> firsts;
    for (uint64_t key : c.keys)
        if (key != 0 && std::find(firsts.begin(), firsts.end(), key) == firsts.end())
            firsts.push_back(key);
    std::vector<NumEntry> entries;
    lookUp(c.keys, c.queries, formatOf(c.keyClass), &entries);
    for (size_t k = 0; k < entries.size(); ++k) {
        SCOPED_TRACE("entry " + std::to_string(k));
        // Entries behind the last accepted key stay zero.
        EXPECT_EQ(entries[k].key, k < firsts.size() ? firsts[k] : 0u);
        EXPECT_EQ(entries[k].index, k < firsts.size() ? k : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NumCases, ::testing::ValuesIn(numLookupCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(NumWordText, WritesEveryWordWhole) {
    struct Row {
        uint64_t word;
        WordFormat format;
        const char* text;
    };
    const std::vector<Row> rows = {
        {0, WordFormat::Signed, "0"},
        {W(-1), WordFormat::Signed, "-1"},
        {W(-1), WordFormat::Unsigned, "18446744073709551615"},
        {W(INT64_MIN), WordFormat::Signed, "-9223372036854775808"},
        {W(INT64_MAX), WordFormat::Signed, "9223372036854775807"},
        {kHigh, WordFormat::Unsigned, "9223372036854775808"},
    };
    for (const Row& row : rows) {
        char text[kWordTextSize];
        EXPECT_STREQ(numWordText(row.word, row.format, text), row.text);
    }
}

// Random words from a small pool, so that zeros, repeats and misses are
// common, with negative and high-bit values among them, checked against a
// plain model in both formats.
TEST(NumDifferential, MatchesUnorderedMapModel) {
    std::mt19937_64 random(20261218);
    std::vector<uint64_t> pool(400);
    for (uint64_t& word : pool) word = random() >> (random() % 64);
    pool[0] = kAllOnes;
    pool[1] = kHigh;
    pool[2] = uint64_t{1} << 32;
    for (int round = 0; round < 20; ++round) {
        const WordFormat format = round % 2 ? WordFormat::Signed : WordFormat::Unsigned;
        auto randomWords = [&](size_t count) {
            std::vector<uint64_t> words(count);
            for (uint64_t& word : words) word = random() % 4 == 0 ? 0 : pool[random() % pool.size()];
            return words;
        };
        const std::vector<uint64_t> keys = randomWords(random() % 3000);
        const std::vector<uint64_t> queries = randomWords(random() % 3000);

        std::vector<NumEntry> entries;
        ASSERT_EQ(outcomeDifference(lookUp(keys, queries, format, &entries),
                                    modelNumLookUp(keys, queries, format)),
                  "")
            << "round " << round;
        // Every distinct nonzero key took one entry, from the front.
        std::vector<uint64_t> distinct;
        for (uint64_t key : keys)
            if (key != 0 && std::find(distinct.begin(), distinct.end(), key) == distinct.end())
                distinct.push_back(key);
        size_t filled = 0;
        while (filled < entries.size() && entries[filled].key != 0) ++filled;
        ASSERT_EQ(filled, distinct.size()) << "round " << round;
    }
}

}  // namespace
