// qindexText's lookup without the host.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "consolelines.h"
#include "fixedtextcases.h"
#include "textlookup.h"
#include "tablememory.h"
#include "textcases.h"
#include "textmodel.h"

namespace {

// Runs both passes; the entry array is left in *slots for a look at the fields.
Outcome lookUp(const Texts& keys, const Texts& queries, std::vector<TextEntry>* slots) {
    slots->assign(keys.items.size(), TextEntry{});
    // Zero every byte, padding included, as the host's zero-filled block is.
    if (!slots->empty())
        std::memset(static_cast<void*>(slots->data()), 0, slots->size() * sizeof(TextEntry));
    KeyTable<TextEntry> table = keyTableSetUp(slots->data(), slots->size());
    Outcome out;
    ConsoleLines console;
    const PackedTexts packedKeys(keys);  // the table refers to it until released
    textIndexKeys(table, keys.items.size(), packedKeys, console);
    out.answers.assign(queries.items.size(), -1.0);
    textAnswerQueries(table, queries.items.size(), PackedTexts(queries), kMiss, out.answers.data(),
                           console);
    keyTableRelease(table);
    out.console = console.text;
    return out;
}

Outcome lookUp(const Texts& keys, const Texts& queries) {
    std::vector<TextEntry> slots;
    return lookUp(keys, queries, &slots);
}

void expectCase(const TextCase& c) {
    const Outcome out = lookUp(textsOf(c.keys), textsOf(c.queries));
    ASSERT_EQ(out.answers.size(), c.answers.size());
    for (size_t r = 0; r < c.answers.size(); ++r)
        EXPECT_TRUE(sameAnswer(out.answers[r], c.answers[r]))
            << "row " << r << ": " << out.answers[r] << " instead of " << c.answers[r];
    EXPECT_EQ(out.console, c.console);
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

class FixedTextCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(FixedTextCases, AnswersAndConsoleLines) { expectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, FixedTextCases, ::testing::ValuesIn(textLookupCases()),
                         [](const auto& param) { return std::string(param.param.name); });

class FixedTextWidthCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(FixedTextWidthCases, AnswersAndConsoleLines) { expectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, FixedTextWidthCases, ::testing::ValuesIn(fixedTextCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Each accepted key's field holds the bounded copy: the text's first 16 bytes,
// zero-filled behind a shorter text; slots behind the last key stay zero.
TEST(FixedTextField, HoldsTheBoundedCopyOfEachAcceptedKey) {
    const std::string l40 = "forty-bytes-0123456789-0123456789-abcdef";
    const std::vector<Element> keys = {T("ab"), kUnset, T("ab"), T("fifteen-bytes-a"),
                                       T("sixteen-bytes-ab"), T(l40), T("")};
    std::vector<TextEntry> slots;
    lookUp(textsOf(keys), Texts{}, &slots);
    struct Field {
        const char* bytes;  // 16 bytes
        int32_t index;
    };
    const std::vector<Field> expected = {
        {"ab\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 0},
        {"fifteen-bytes-a\0", 1},
        {"sixteen-bytes-ab", 2},
        {"forty-bytes-0123", 3},
        {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 4},
    };
    ASSERT_EQ(slots.size(), keys.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(std::memcmp(slots[k].key, expected[k].bytes, 16), 0) << "slot " << k;
        EXPECT_EQ(slots[k].index, expected[k].index) << "slot " << k;
    }
    const std::vector<char> zero(sizeof(TextEntry), 0);
    for (size_t k = expected.size(); k < slots.size(); ++k)
        EXPECT_EQ(std::memcmp(&slots[k], zero.data(), sizeof(TextEntry)), 0) << "slot " << k;
}

// Random texts of 0 to 30 bytes, checked against a plain model. Most texts
// share a 16-byte stem or are cut from one, so that texts on both sides of
// the field's width, equal first 16 bytes, repeats and misses are common.
TEST(FixedTextDifferential, MatchesUnorderedMapModel) {
    std::mt19937_64 random(20261219);
    const std::string stems[] = {"0123456789abcdef", "0123456789abcdeg", "zzzzzzzzzzzzzzzz"};
    for (int round = 0; round < 20; ++round) {
        auto randomText = [&] {
            const size_t length = random() % 31;
            std::string text = stems[random() % 3];
            text.resize(length, ' ');
            for (size_t i = (random() % 2 ? 0 : 14); i < length; ++i)
                if (i >= 16 || random() % 8 == 0) text[i] = "abA"[random() % 3];
            return text;
        };
        // Earlier texts come back whole, or cut to the field's width, often.
        std::vector<std::string> drawn;
        auto randomTexts = [&](size_t count) {
            Texts texts;
            for (size_t i = 0; i < count; ++i) {
                const uint64_t pick = random() % 10;
                if (pick == 0) {
                    texts.items.push_back(std::nullopt);
                    continue;
                }
                std::string text = randomText();
                if (!drawn.empty() && pick <= 4) text = drawn[random() % drawn.size()];
                if (!drawn.empty() && pick == 5)
                    text = drawn[random() % drawn.size()].substr(0, 15 + random() % 2);
                drawn.push_back(text);
                texts.items.push_back(text);
            }
            return texts;
        };
        const Texts keys = randomTexts(random() % 3000);
        const Texts queries = randomTexts(random() % 3000);

        const Outcome model = modelLookUp(keys, queries);
        const Outcome out = lookUp(keys, queries);
        ASSERT_EQ(out.answers.size(), model.answers.size());
        size_t hits = 0;
        for (size_t r = 0; r < model.answers.size(); ++r) {
            ASSERT_TRUE(sameAnswer(out.answers[r], model.answers[r]))
                << "round " << round << " row " << r;
            hits += !std::isnan(model.answers[r]);
        }
        ASSERT_EQ(out.console, model.console) << "round " << round;
        // The draw must give both hits and misses to mean anything.
        if (queries.items.size() > 100) {
            EXPECT_GT(hits, 0u) << "round " << round;
            EXPECT_LT(hits, queries.items.size()) << "round " << round;
        }
    }
}

}  // namespace
