// qindexNum's lookup without the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "consolelines.h"
#include "numcases.h"
#include "numlookup.h"
#include "tablememory.h"

// A failing case is named, not dumped as bytes.
void PrintTo(const NumCase& c, std::ostream* os) { *os << c.name; }

namespace {

// How the gateway writes the values of a key class.
WordFormat formatOf(WordClass keyClass) {
    return keyClass == WordClass::Int64 ? WordFormat::Signed : WordFormat::Unsigned;
}

struct Outcome {
    std::vector<double> answers;
    std::string console;
    std::vector<NumEntry> slots;
    size_t accepted = 0;
};

Outcome lookUp(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
               WordFormat format) {
    Outcome out;
    out.slots.assign(keys.size(), NumEntry{});
    KeyTable<NumEntry> table = keyTableSetUp(out.slots.data(), out.slots.size());
    ConsoleLines console;
    numIndexKeys(table, keys.data(), keys.size(), format, console);
    // The query pass takes no console: a miss has nothing to print.
    out.answers.assign(queries.size(), -1.0);
    numAnswerQueries(table, queries.data(), queries.size(), kMiss, out.answers.data());
    out.accepted = table.accepted;
    keyTableRelease(table);
    out.console = console.text;
    return out;
}

class NumCases : public ::testing::TestWithParam<NumCase> {};

TEST_P(NumCases, AnswersAndConsoleLines) {
    const NumCase& c = GetParam();
    const Outcome out = lookUp(c.keys, c.queries, formatOf(c.keyClass));
    ASSERT_EQ(out.answers.size(), c.answers.size());
    for (size_t r = 0; r < c.answers.size(); ++r)
        EXPECT_TRUE(sameAnswer(out.answers[r], c.answers[r]))
            << "row " << r << ": " << out.answers[r] << " instead of " << c.answers[r];
    EXPECT_EQ(out.console, c.console);
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

TEST_P(NumCases, AcceptedKeysFillSlotsInFirstOccurrenceOrder) {
    const NumCase& c = GetParam();
    std::vector<uint64_t> firsts;
    for (uint64_t key : c.keys)
        if (key != 0 && std::find(firsts.begin(), firsts.end(), key) == firsts.end())
            firsts.push_back(key);
    const Outcome out = lookUp(c.keys, c.queries, formatOf(c.keyClass));
    ASSERT_EQ(out.accepted, firsts.size());
    for (size_t k = 0; k < out.slots.size(); ++k) {
        SCOPED_TRACE("slot " + std::to_string(k));
        // Slots behind the last accepted key stay zero.
        EXPECT_EQ(out.slots[k].key, k < firsts.size() ? firsts[k] : 0u);
        EXPECT_EQ(out.slots[k].index, k < firsts.size() ? k : 0u);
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

        std::unordered_map<uint64_t, uint64_t> model;
        std::string console;
        for (uint64_t key : keys) {
            if (key == 0) continue;
            if (model.count(key))
                console += "Warn: duplicate key " +
                           (format == WordFormat::Signed
                                ? std::to_string(static_cast<int64_t>(key))
                                : std::to_string(key)) +
                           "\n";
            else
                model.emplace(key, model.size() + 1);
        }
        std::vector<double> answers;
        for (uint64_t query : queries) {
            auto found = model.find(query);
            answers.push_back(found != model.end() ? static_cast<double>(found->second) : kMiss);
        }

        const Outcome out = lookUp(keys, queries, format);
        ASSERT_EQ(out.answers.size(), answers.size());
        for (size_t r = 0; r < answers.size(); ++r)
            ASSERT_TRUE(sameAnswer(out.answers[r], answers[r])) << "round " << round << " row " << r;
        ASSERT_EQ(out.console, console) << "round " << round;
        ASSERT_EQ(out.accepted, model.size()) << "round " << round;
    }
}

}  // namespace
