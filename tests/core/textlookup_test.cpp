// The text lookup core of qindexTextRef (TextRefEntry) and qindexText
// (TextEntry), without the host: every case and the differential test run
// over both entry kinds, of the default table and of its reference model
// (uthashmodel.h); the 16-byte field has cases of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "consolelines.h"
#include "entrylookups.h"
#include "outcome.h"
#include "runs.h"
#include "tablememory.h"
#include "textcases.h"
#include "tables.h"
#include "textmodel.h"

namespace {

// Runs the lookup over a zeroed entry array left in *entries, as the host
// hands it out (every byte zero, padding included); with positions, the
// passes fill the positions of the matched keys too.
template <class Entry>
Outcome lookUp(const Texts& keys, const Texts& queries, std::vector<Entry>* entries,
               bool withPositions = false) {
    entries->assign(keys.items.size(), Entry{});
    if (!entries->empty())
        std::memset(static_cast<void*>(entries->data()), 0, entries->size() * sizeof(Entry));
    Outcome out;
    out.answers.assign(queries.items.size(), -1.0);
    if (withPositions) out.positions.assign(queries.items.size(), -1.0);
    double* positions = withPositions ? out.positions.data() : nullptr;
    ConsoleLines console;
    const PackedTexts packedKeys(keys);  // the table refers to it until released
    if constexpr (kDefaultEntry<Entry>) {
        runTextLookup(entries->data(), keys.items.size(), packedKeys, queries.items.size(), PackedTexts(queries),
                      kMiss, out.answers.data(), console, positions);
    } else {
        std::vector<double> keyPositions(withPositions ? keys.items.size() : 0, -1.0);
        driveTextEntryLookup(entries->data(), keys.items.size(), packedKeys, queries.items.size(),
                             PackedTexts(queries), kMiss, out.answers.data(), console,
                             withPositions ? keyPositions.data() : nullptr, positions);
    }
    out.console = console.text;
    return out;
}

template <class Entry>
Outcome lookUp(const Texts& keys, const Texts& queries, bool withPositions = false) {
    std::vector<Entry> entries;
    return lookUp(keys, queries, &entries, withPositions);
}

template <class Entry>
void expectCaseOver(const TextCase& c) {
    const Outcome out = lookUp<Entry>(textsOf(c.keys), textsOf(c.queries));
    EXPECT_EQ(outcomeDifference(out, Outcome{c.answers, c.console, {}}), "");
    // With positions: the same answers and lines, and the model's positions.
    const Outcome model = modelLookUp(textsOf(c.keys), textsOf(c.queries));
    EXPECT_EQ(outcomeDifference(lookUp<Entry>(textsOf(c.keys), textsOf(c.queries), true), model), "");
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

// A case over the default table's entries of kind Entry (TextRefEntry or
// TextEntry), then over the model's of that kind.
template <class Entry>
void expectCase(const TextCase& c) {
    {
        SCOPED_TRACE("default table");
        expectCaseOver<Entry>(c);
    }
    SCOPED_TRACE("uthash model");
    expectCaseOver<ModelEntry<Entry>>(c);
}

class TextRefCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(TextRefCases, AnswersAndConsoleLines) { expectCase<TextRefEntry>(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, TextRefCases, ::testing::ValuesIn(textLookupCases()),
                         [](const auto& param) { return std::string(param.param.name); });

class TextCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(TextCases, AnswersAndConsoleLines) { expectCase<TextEntry>(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, TextCases, ::testing::ValuesIn(textLookupCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Both entry kinds answer the width cases too: a reference holds any length.
class TextWidthCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(TextWidthCases, BothEntryKindsAnswer) {
    expectCase<TextEntry>(GetParam());
    expectCase<TextRefEntry>(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Table, TextWidthCases, ::testing::ValuesIn(qindexTextWidthCases()),
                         [](const auto& param) { return std::string(param.param.name); });

template <class Entry>
void expectOrdinalsAndPositionsApart() {
    // Ordinal 4 at position 5; after an element without text and a repeat,
    // ordinal 2 at position 4.
    const Outcome a = lookUp<Entry>(textsOf({T("C003"), T("C001"), T("C002"), T("C001"), T("C004")}),
                                    textsOf({T("C004"), T("C001"), T("C9")}), true);
    EXPECT_EQ(a.answers[0], 4);
    EXPECT_EQ(a.positions[0], 5);
    EXPECT_EQ(a.answers[1], 2);
    EXPECT_EQ(a.positions[1], 2);
    EXPECT_TRUE(std::isnan(a.answers[2]) && std::isnan(a.positions[2]));
    const Outcome b =
        lookUp<Entry>(textsOf({T("x"), kUnset, T("x"), T("y")}), textsOf({T("y"), kNotText}), true);
    EXPECT_EQ(b.answers[0], 2);
    EXPECT_EQ(b.positions[0], 4);
    EXPECT_TRUE(std::isnan(b.answers[1]) && std::isnan(b.positions[1]));
}

TEST(TextLookupPositions, SkippedAndRepeatedKeysSetOrdinalAndPositionApart) {
    expectOrdinalsAndPositionsApart<TextRefEntry>();
    expectOrdinalsAndPositionsApart<TextEntry>();
    expectOrdinalsAndPositionsApart<ModelEntry<TextRefEntry>>();
    expectOrdinalsAndPositionsApart<ModelEntry<TextEntry>>();
}

// Each accepted key's field holds the bounded copy: the text's first 16 bytes,
// zero-filled behind a shorter text; entries behind the last key stay zero.
// In the default table's entries and in the model's.
template <class Entry>
void expectBoundedCopies() {
    const std::string l40 = "forty-bytes-0123456789-0123456789-abcdef";
    const std::vector<Element> keys = {T("ab"), kUnset, T("ab"), T("fifteen-bytes-a"),
                                       T("sixteen-bytes-ab"), T(l40), T("")};
    std::vector<Entry> entries;
    lookUp(textsOf(keys), Texts{}, &entries);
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
    ASSERT_EQ(entries.size(), keys.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(std::memcmp(entries[k].key, expected[k].bytes, 16), 0) << "entry " << k;
        EXPECT_EQ(entries[k].index, expected[k].index) << "entry " << k;
    }
    const std::vector<char> zero(sizeof(Entry), 0);
    for (size_t k = expected.size(); k < entries.size(); ++k)
        EXPECT_EQ(std::memcmp(&entries[k], zero.data(), sizeof(Entry)), 0) << "entry " << k;
}

TEST(TextEntryField, HoldsTheBoundedCopyOfEachAcceptedKey) {
    expectBoundedCopies<TextEntry>();
    expectBoundedCopies<ModelEntry<TextEntry>>();
}

// Random texts of 0 to 30 bytes, checked against a plain model over both
// entry kinds of both tables. Most texts share a 16-byte stem or are cut from
// one, so that texts on both sides of the field's width, equal first 16
// bytes, repeats and misses are common; a small alphabet makes repeats and
// prefixes common too.
TEST(TextLookupDifferential, MatchesUnorderedMapModel) {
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
        for (bool withPositions : {false, true}) {
            ASSERT_EQ(outcomeDifference(lookUp<TextEntry>(keys, queries, withPositions), model), "")
                << "round " << round;
            ASSERT_EQ(outcomeDifference(lookUp<TextRefEntry>(keys, queries, withPositions), model), "")
                << "round " << round;
            ASSERT_EQ(outcomeDifference(lookUp<ModelEntry<TextEntry>>(keys, queries, withPositions), model),
                      "")
                << "round " << round;
            ASSERT_EQ(outcomeDifference(lookUp<ModelEntry<TextRefEntry>>(keys, queries, withPositions), model),
                      "")
                << "round " << round;
        }
        // The draw must give both hits and misses to mean anything.
        size_t hits = 0;
        for (double answer : model.answers) hits += !std::isnan(answer);
        if (queries.items.size() > 100) {
            EXPECT_GT(hits, 0u) << "round " << round;
            EXPECT_LT(hits, queries.items.size()) << "round " << round;
        }
    }
}

}  // namespace
