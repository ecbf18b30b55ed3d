// qindexTextRef's lookup without the host.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "consolelines.h"
#include "tablememory.h"
#include "textcases.h"
#include "textlookup.h"
#include "textmodel.h"

namespace {

// With positions, the passes also fill the positions of the matched keys.
Outcome lookUp(const Texts& keys, const Texts& queries, bool withPositions = false) {
    // One slot for each key element, so the table has room even when every key is distinct. The
    // table works in this array, which therefore has to outlive it.
    std::vector<TextRefEntry> slots(keys.items.size());
    KeyTable<TextRefEntry> table = keyTableSetUp(slots.data(), slots.size());
    Outcome out;
    ConsoleLines console;
    const PackedTexts packedKeys(keys);  // the table refers to it until released
    // Stays empty without positions, and both passes then get a null pointer instead of its data.
    std::vector<double> keyPositions(withPositions ? keys.items.size() : 0, -1.0);
    // Keys go in before any query is answered; the positions noted here are what the query pass
    // reads to fill out.positions.
    textIndexKeys(table, keys.items.size(), packedKeys, console,
                  withPositions ? keyPositions.data() : nullptr);
    // A miss is expected as NaN, so a row the pass failed to write would stand out as -1.
    out.answers.assign(queries.items.size(), -1.0);
    if (withPositions) out.positions.assign(queries.items.size(), -1.0);
    // The packed queries can be a temporary because they are needed only for the length of this
    // call, unlike the packed keys.
    textAnswerQueries(table, queries.items.size(), PackedTexts(queries), kMiss, out.answers.data(), console,
                      withPositions ? keyPositions.data() : nullptr,
                      withPositions ? out.positions.data() : nullptr);
    keyTableRelease(table);
    out.console = console.text;
    return out;
}

// The same answers and lines with and without positions, and positions as
// the model's.
void expectPositionsOfModel(const Texts& keys, const Texts& queries, const std::string& trace) {
    const Outcome model = modelLookUp(keys, queries);
    const Outcome out = lookUp(keys, queries, true);
    // The loop below indexes both vectors by the model's rows, so a size mismatch has to end the
    // check here.
    ASSERT_EQ(out.positions.size(), model.positions.size()) << trace;
    for (size_t r = 0; r < model.positions.size(); ++r) {
        // A miss is NaN, which is unequal to itself, so plain equality would reject two matching
        // misses.
        ASSERT_TRUE(sameAnswer(out.answers[r], model.answers[r])) << trace << " row " << r;
        ASSERT_TRUE(sameAnswer(out.positions[r], model.positions[r]))
            << trace << " row " << r << ": " << out.positions[r] << " instead of " << model.positions[r];
    }
    ASSERT_EQ(out.console, model.console) << trace;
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
    // Counted after lookUp has returned, when its table is already released.
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

TEST_P(TextRefCases, PositionsAreWhereTheMatchedKeysFirstStand) {
    const TextCase& c = GetParam();
    expectPositionsOfModel(textsOf(c.keys), textsOf(c.queries), c.name);
}

TEST(TextRefPositions, SkippedAndRepeatedKeysSetOrdinalAndPositionApart) {
    // Ordinal 4 at position 5; after an element without text and a repeat,
    // ordinal 2 at position 4.
    const Outcome a = lookUp(textsOf({T("C003"), T("C001"), T("C002"), T("C001"), T("C004")}),
                             textsOf({T("C004"), T("C001"), T("C9")}), true);
    // C003, C001 and C002 take ordinals 1 to 3; the second C001 uses up position 4 but no ordinal,
    // which leaves C004 with ordinal 4 at position 5.
    EXPECT_EQ(a.answers[0], 4);
    EXPECT_EQ(a.positions[0], 5);
    // The repeat at position 4 doesn't move C001 from its first place.
    EXPECT_EQ(a.answers[1], 2);
    EXPECT_EQ(a.positions[1], 2);
    EXPECT_TRUE(std::isnan(a.answers[2]) && std::isnan(a.positions[2]));
    const Outcome b = lookUp(textsOf({T("x"), kUnset, T("x"), T("y")}), textsOf({T("y"), kNotText}), true);
    EXPECT_EQ(b.answers[0], 2);
    EXPECT_EQ(b.positions[0], 4);
    // A query element that isn't text gets NaN in both outputs, just as a miss does.
    EXPECT_TRUE(std::isnan(b.answers[1]) && std::isnan(b.positions[1]));
}

INSTANTIATE_TEST_SUITE_P(Table, TextRefCases, ::testing::ValuesIn(textLookupCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Random keys from a small alphabet, so that repeats, shared prefixes and
// misses are common, checked against a plain model.
TEST(TextRefDifferential, MatchesUnorderedMapModel) {
    // The fixed seed gives the same texts on each run, so a failing round can be repeated.
    std::mt19937_64 random(20261218);
    for (int round = 0; round < 20; ++round) {
        auto randomTexts = [&](size_t count) {
            Texts texts;
            for (size_t i = 0; i < count; ++i) {
                if (random() % 10 == 0) {
                    texts.items.push_back(std::nullopt);
                    continue;
                }
                // Lengths 0 to 5 over four letters allow 1 + 4 + 16 + 64 + 256 + 1024 = 1365
                // different texts, the empty one included, so lists of up to 2999 elements repeat
                // often.
                std::string text(random() % 6, ' ');
                for (char& ch : text) ch = "abcA"[random() % 4];
                texts.items.push_back(text);
            }
            return texts;
        };
        const Texts keys = randomTexts(random() % 3000);
        const Texts queries = randomTexts(random() % 3000);

        expectPositionsOfModel(keys, queries, "round " + std::to_string(round));
        const Outcome model = modelLookUp(keys, queries);
        // The call above ran with positions; this one takes the path with null position pointers
        // and has to match the same model.
        const Outcome out = lookUp(keys, queries);
        ASSERT_EQ(out.answers.size(), model.answers.size());
        for (size_t r = 0; r < model.answers.size(); ++r)
            ASSERT_TRUE(sameAnswer(out.answers[r], model.answers[r]))
                << "round " << round << " row " << r;
        ASSERT_EQ(out.console, model.console) << "round " << round;
    }
}

}  // namespace
