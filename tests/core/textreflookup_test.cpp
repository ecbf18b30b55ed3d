// qindexTextRef's lookup without the host.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "consolelines.h"
#include "tablememory.h"
#include "textcases.h"
#include "textreflookup.h"

namespace {

// Element texts as a core reads them: null where there is none.
struct Texts {
    std::vector<std::optional<std::string>> items;
    const char* operator()(size_t i) const { return items[i] ? items[i]->c_str() : nullptr; }
};

Texts textsOf(const std::vector<Element>& elements) {
    Texts texts;
    for (const Element& e : elements)
        texts.items.push_back(e.kind == Element::Text ? std::optional<std::string>(e.text)
                                                      : std::nullopt);
    return texts;
}

struct Outcome {
    std::vector<double> answers;
    std::string console;
};

Outcome lookUp(const Texts& keys, const Texts& queries) {
    std::vector<TextRefEntry> slots(keys.items.size());
    KeyTable<TextRefEntry> table = keyTableOn(slots.data());
    Outcome out;
    ConsoleLines console;
    textRefIndexKeys(table, keys.items.size(), keys, console);
    out.answers.assign(queries.items.size(), -1.0);
    textRefAnswerQueries(table, queries.items.size(), queries, kMiss, out.answers.data(), console);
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

        std::unordered_map<std::string, uint32_t> model;
        std::string console;
        for (const auto& key : keys.items) {
            if (!key) continue;
            if (model.count(*key))
                console += "Warn: duplicate key " + *key + "\n";
            else
                model.emplace(*key, static_cast<uint32_t>(model.size() + 1));
        }
        std::vector<double> answers;
        for (const auto& query : queries.items) {
            auto found = query ? model.find(*query) : model.end();
            if (found != model.end()) {
                answers.push_back(found->second);
            } else {
                if (query) console += "Warn: key " + *query + " not found\n";
                answers.push_back(kMiss);
            }
        }

        const Outcome out = lookUp(keys, queries);
        ASSERT_EQ(out.answers.size(), answers.size());
        for (size_t r = 0; r < answers.size(); ++r)
            ASSERT_TRUE(sameAnswer(out.answers[r], answers[r])) << "round " << round << " row " << r;
        ASSERT_EQ(out.console, console) << "round " << round;
    }
}

}  // namespace
