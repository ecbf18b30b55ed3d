// qindexTextRef's lookup without the host.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "consolelines.h"
#include "tablememory.h"
#include "textcases.h"
#include "textmodel.h"
#include "textlookup.h"

namespace {

Outcome lookUp(const Texts& keys, const Texts& queries) {
    std::vector<TextRefEntry> slots(keys.items.size());
    KeyTable<TextRefEntry> table = keyTableSetUp(slots.data(), slots.size());
    Outcome out;
    ConsoleLines console;
    const PackedTexts packedKeys(keys);  // the table refers to it until released
    textIndexKeys(table, keys.items.size(), packedKeys, console);
    out.answers.assign(queries.items.size(), -1.0);
    textAnswerQueries(table, queries.items.size(), PackedTexts(queries), kMiss, out.answers.data(), console);
    keyTableRelease(table);
    out.console = console.text;
    return out;
}

class TextRefCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextRefCases, AnswersAndConsoleLines) {
    const TextCase& c = GetParam();
    const Outcome out = lookUp(textsOf(c.keys), textsOf(c.queries));
    ASSERT_EQ(out.answers.size(), c.answers.size());
    for (size_t r = 0; r < c.answers.size(); ++r)
        EXPECT_TRUE(sameAnswer(out.answers[r], c.answers[r]))
            << "row " << r << ": " << out.answers[r] << " instead of " << c.answers[r];
    EXPECT_EQ(out.console, c.console);
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, TextRefCases, ::testing::ValuesIn(textLookupCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Random keys from a small alphabet, so that repeats, shared prefixes and
// misses are common, checked against a plain model.
TEST(TextRefDifferential, MatchesUnorderedMapModel) {
    std::mt19937_64 random(20261218);
    for (int round = 0; round < 20; ++round) {
        auto randomTexts = [&](size_t count) {
            Texts texts;
            for (size_t i = 0; i < count; ++i) {
                if (random() % 10 == 0) {
                    texts.items.push_back(std::nullopt);
                    continue;
                }
                std::string text(random() % 6, ' ');
                for (char& ch : text) ch = "abcA"[random() % 4];
                texts.items.push_back(text);
            }
            return texts;
        };
        const Texts keys = randomTexts(random() % 3000);
        const Texts queries = randomTexts(random() % 3000);

        const Outcome model = modelLookUp(keys, queries);
        const Outcome out = lookUp(keys, queries);
        ASSERT_EQ(out.answers.size(), model.answers.size());
        for (size_t r = 0; r < model.answers.size(); ++r)
            ASSERT_TRUE(sameAnswer(out.answers[r], model.answers[r]))
                << "round " << round << " row " << r;
        ASSERT_EQ(out.console, model.console) << "round " << round;
    }
}

}  // namespace
