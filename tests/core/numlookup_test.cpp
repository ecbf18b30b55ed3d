// qindexNum's lookup without the host: over numtable.h's table, as the
// plug-in runs it, and over an entry array (entrylookups.h) of the default
// table's NumEntry records and of the reference model's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "consolelines.h"
#include "entrylookups.h"
#include "outcome.h"
#include "runs.h"
#include "numcases.h"
#include "nummodel.h"
#include "tablememory.h"
#include "tables.h"

// A failing case is named, not dumped as bytes.
void PrintTo(const NumCase& c, std::ostream* os) { *os << c.name; }

namespace {

// How the gateway writes the values of a key class.
WordFormat formatOf(WordClass keyClass) {
    switch (keyClass) {
        case WordClass::Int64: return WordFormat::Signed;
        case WordClass::Uint64: return WordFormat::Unsigned;
        case WordClass::Double: return WordFormat::Double;
    }
    return WordFormat::Unsigned;
}

// Runs the lookup over numtable.h's table; with positions, the query pass
// also writes the positions of the matched keys.
Outcome lookUp(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
               WordFormat format, bool withPositions = false) {
    Outcome out;
    out.answers.assign(queries.size(), -1.0);
    if (withPositions) out.positions.assign(queries.size(), -1.0);
    ConsoleLines console;
    runNumLookup(keys.data(), keys.size(), queries.data(), queries.size(), format, kMiss,
                   out.answers.data(), console, withPositions ? out.positions.data() : nullptr);
    out.console = console.text;
    return out;
}

// The same over an entry array of the kind Entry, left in *entries.
template <class Entry>
Outcome lookUpEntries(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
                      WordFormat format, std::vector<Entry>* entries, bool withPositions = false) {
    entries->assign(keys.size(), Entry{});
    Outcome out;
    out.answers.assign(queries.size(), -1.0);
    std::vector<double> keyPositions(withPositions ? keys.size() : 0, -1.0);
    if (withPositions) out.positions.assign(queries.size(), -1.0);
    ConsoleLines console;
    driveNumEntryLookup(entries->data(), keys.data(), keys.size(), queries.data(), queries.size(), format,
                        kMiss, out.answers.data(), console, withPositions ? keyPositions.data() : nullptr,
                        withPositions ? out.positions.data() : nullptr);
    out.console = console.text;
    return out;
}

template <class Entry>
Outcome lookUpEntries(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
                      WordFormat format, bool withPositions = false) {
    std::vector<Entry> entries;
    return lookUpEntries(keys, queries, format, &entries, withPositions);
}

// Every table: numtable.h's, then the entry arrays of the default table and
// of the model.
using LookUp = Outcome (*)(const std::vector<uint64_t>&, const std::vector<uint64_t>&, WordFormat, bool);
const LookUp kLookUps[] = {
    [](const std::vector<uint64_t>& k, const std::vector<uint64_t>& q, WordFormat f, bool p) {
        return lookUp(k, q, f, p);
    },
    [](const std::vector<uint64_t>& k, const std::vector<uint64_t>& q, WordFormat f, bool p) {
        return lookUpEntries<NumEntry>(k, q, f, p);
    },
    [](const std::vector<uint64_t>& k, const std::vector<uint64_t>& q, WordFormat f, bool p) {
        return lookUpEntries<ModelEntry<NumEntry>>(k, q, f, p);
    },
};
const char* const kLookUpNames[] = {"numtable", "entries", "uthash model"};

class NumCases : public ::testing::TestWithParam<NumCase> {};

TEST_P(NumCases, AnswersAndConsoleLines) {
    const NumCase& c = GetParam();
    for (size_t k = 0; k < std::size(kLookUps); ++k) {
        SCOPED_TRACE(kLookUpNames[k]);
        const Outcome out = kLookUps[k](c.keys, c.queries, formatOf(c.keyClass), false);
        EXPECT_EQ(outcomeDifference(out, Outcome{c.answers, c.console, {}}), "");
        EXPECT_EQ(tablememory::liveBlocks(), 0u);
    }
}

template <class Entry>
void expectEntriesInFirstOccurrenceOrder(const NumCase& c) {
    std::vector<uint64_t> firsts;
    for (uint64_t key : c.keys)
        if (key != 0 && std::find(firsts.begin(), firsts.end(), key) == firsts.end())
            firsts.push_back(key);
    std::vector<Entry> entries;
    lookUpEntries(c.keys, c.queries, formatOf(c.keyClass), &entries);
    for (size_t k = 0; k < entries.size(); ++k) {
        SCOPED_TRACE("entry " + std::to_string(k));
        // Entries behind the last accepted key stay zero.
        EXPECT_EQ(entries[k].key, k < firsts.size() ? firsts[k] : 0u);
        EXPECT_EQ(entries[k].index, k < firsts.size() ? k : 0u);
    }
}

TEST_P(NumCases, AcceptedKeysFillEntriesInFirstOccurrenceOrder) {
    expectEntriesInFirstOccurrenceOrder<NumEntry>(GetParam());
    expectEntriesInFirstOccurrenceOrder<ModelEntry<NumEntry>>(GetParam());
}

// Each query's position is where its key first stands among the key words:
// the place of the ordinal-th nonzero first occurrence. The answers and
// lines are the same as without positions.
TEST_P(NumCases, PositionsAreWhereTheMatchedKeysFirstStand) {
    const NumCase& c = GetParam();
    std::vector<double> firstPlaces;
    std::vector<uint64_t> firsts;
    for (size_t i = 0; i < c.keys.size(); ++i)
        if (c.keys[i] != 0 && std::find(firsts.begin(), firsts.end(), c.keys[i]) == firsts.end()) {
            firsts.push_back(c.keys[i]);
            firstPlaces.push_back(static_cast<double>(i + 1));
        }
    for (size_t k = 0; k < std::size(kLookUps); ++k) {
        SCOPED_TRACE(kLookUpNames[k]);
        const Outcome out = kLookUps[k](c.keys, c.queries, formatOf(c.keyClass), true);
        ASSERT_EQ(out.positions.size(), c.answers.size());
        for (size_t r = 0; r < c.answers.size(); ++r) {
            EXPECT_TRUE(sameAnswer(out.answers[r], c.answers[r])) << "row " << r;
            const double want =
                std::isnan(c.answers[r]) ? kMiss : firstPlaces[static_cast<size_t>(c.answers[r]) - 1];
            EXPECT_TRUE(sameAnswer(out.positions[r], want)) << "row " << r << ": " << out.positions[r];
        }
        EXPECT_EQ(out.console, c.console);
    }
}

// numtable.h's table marks exactly the first occurrence of every nonzero
// key, and ranks them in order: the ordinal of the key first at a position
// is the number of first occurrences up to it.
TEST_P(NumCases, TableMarksAndRanksFirstOccurrences) {
    const NumCase& c = GetParam();
    TableScratch memory;
    numtable::Table table = numtable::setUp(c.keys.data(), c.keys.size(), memory);
    ConsoleLines console;
    numtable::indexKeys(table, formatOf(c.keyClass), console);
    std::vector<uint64_t> firsts;
    for (size_t i = 0; i < c.keys.size(); ++i) {
        SCOPED_TRACE("position " + std::to_string(i));
        const bool first = c.keys[i] != 0 && std::find(firsts.begin(), firsts.end(), c.keys[i]) == firsts.end();
        if (first) firsts.push_back(c.keys[i]);
        EXPECT_EQ(numtable::isFirst(table, i), first);
        if (first) {
            EXPECT_EQ(numtable::ordinalAt(table, i), firsts.size());
        }
    }
    EXPECT_EQ(table.accepted, firsts.size());
    numtable::release(table, memory);
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

TEST(NumPositions, ZeroAndRepeatedKeysSetOrdinalAndPositionApart) {
    for (LookUp look : kLookUps) {
        const Outcome out = look({0, 7, 0, 7, 9}, {9, 7, 0, 4}, WordFormat::Signed, true);
        EXPECT_EQ(out.answers[0], 2);
        EXPECT_EQ(out.positions[0], 5);
        EXPECT_EQ(out.answers[1], 1);
        EXPECT_EQ(out.positions[1], 2);
        for (size_t r : {size_t{2}, size_t{3}})
            EXPECT_TRUE(std::isnan(out.answers[r]) && std::isnan(out.positions[r]));
    }
}

// Every block numtable.h's lookup takes (the table, and on threads the
// chunks' counts and the lines of the repeats), failing in turn, ends the
// lookup in the out-of-memory error, and what it took is all given back when
// the call ends.
TEST(NumTableMemory, EveryFailedAllocationEndsTheLookup) {
    std::vector<uint64_t> keys, queries;
    for (uint64_t i = 0; i < 5000; ++i) keys.push_back(i % 9 == 0 ? 0 : 1 + i % 3000);
    for (uint64_t i = 0; i < 700; ++i) queries.push_back(i * 7);
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        auto run = [&] {
            std::vector<double> answers(queries.size());
            ConsoleLines console;
            runNumLookup(keys.data(), keys.size(), queries.data(), queries.size(), WordFormat::Signed,
                           kMiss, answers.data(), console, nullptr, threads);
            return console.text;
        };
        tablememory::failAllocation(0);
        const std::string lines = run();
        const uint64_t allocations = tablememory::countedAllocations();
        ASSERT_EQ(allocations, threads > 1 ? 3u : 1u);
        for (uint64_t n = 1; n <= allocations; ++n) {
            tablememory::failAllocation(n);
            EXPECT_THROW(run(), TableOutOfMemory) << "allocation " << n;
            tablememory::releaseAll();
        }
        tablememory::failAllocation(0);
        EXPECT_EQ(run(), lines);
        EXPECT_EQ(tablememory::liveBlocks(), 0u);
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
        {D(1.0), WordFormat::Double, "1"},
        {D(-2.5), WordFormat::Double, "-2.5"},
        {D(0.0), WordFormat::Double, "0"},
        {D(-0.0), WordFormat::Double, "-0"},
        {D(0.1), WordFormat::Double, "0.1"},
        {D(1e300), WordFormat::Double, "1e+300"},
        {D(123456789.0), WordFormat::Double, "123456789"},
        {D(9007199254740993.0), WordFormat::Double, "9007199254740992"},
        {D(0.1 + 0.2), WordFormat::Double, "0.30000000000000004"},
        {D(2.2250738585072014e-308), WordFormat::Double, "2.2250738585072014e-308"},
        {D(5e-324), WordFormat::Double, "4.94065645841247e-324"},
        {D(-1.7976931348623157e308), WordFormat::Double, "-1.7976931348623157e+308"},
        {0x7FF0000000000000u, WordFormat::Double, "Inf"},
        {0xFFF0000000000000u, WordFormat::Double, "-Inf"},
        {0x7FF8000000000000u, WordFormat::Double, "NaN"},
        {0xFFF8000000000000u, WordFormat::Double, "-NaN"},
        {0x7FF0000000000001u, WordFormat::Double, "NaN(0x7ff0000000000001)"},
        {0xFFFFFFFFFFFFFFFFu, WordFormat::Double, "NaN(0xffffffffffffffff)"},
        {0x7FF840F440000000u, WordFormat::Double, "NaN(0x7ff840f440000000)"},
    };
    for (const Row& row : rows) {
        char text[kWordTextSize];
        EXPECT_STREQ(numWordText(row.word, row.format, text), row.text);
    }
}

// Random finite doubles of every exponent: each text reads back to the
// very same bits, and no text of fewer digits (from %.15g on) would.
TEST(NumWordText, DoublesReadBackExactlyFromTheirShortestText) {
    std::mt19937_64 random(7);
    for (int k = 0; k < 20000; ++k) {
        uint64_t word = random();
        if ((word >> 52 & 0x7FF) == 0x7FF) continue;  // Inf and NaN are names
        if (k % 4 == 0) word &= 0xFFFFFFFFFF000000u;  // values with short texts
        char text[kWordTextSize];
        numWordText(word, WordFormat::Double, text);
        EXPECT_EQ(D(std::strtod(text, nullptr)), word) << text;
        // Significant digits: from the first that is not 0.
        size_t digits = 0;
        for (const char* c = text; *c && *c != 'e'; ++c)
            if (*c >= '0' && *c <= '9' && (digits > 0 || *c != '0')) ++digits;
        if (digits > 15) {
            char shorter[400];
            double value;
            std::memcpy(&value, &word, sizeof value);
            std::snprintf(shorter, sizeof shorter, "%.*g", static_cast<int>(digits) - 1, value);
            EXPECT_NE(D(std::strtod(shorter, nullptr)), word) << text << " and " << shorter;
        }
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

        const Outcome model = modelNumLookUp(keys, queries, format);
        ASSERT_EQ(outcomeDifference(lookUp(keys, queries, format), model), "") << "round " << round;
        std::vector<NumEntry> entries;
        ASSERT_EQ(outcomeDifference(lookUpEntries(keys, queries, format, &entries), model), "")
            << "round " << round;
        std::vector<ModelEntry<NumEntry>> modelEntries;
        ASSERT_EQ(outcomeDifference(lookUpEntries(keys, queries, format, &modelEntries), model), "")
            << "round " << round;
        // Every distinct nonzero key took one entry, from the front.
        std::vector<uint64_t> distinct;
        for (uint64_t key : keys)
            if (key != 0 && std::find(distinct.begin(), distinct.end(), key) == distinct.end())
                distinct.push_back(key);
        size_t filled = 0;
        while (filled < entries.size() && entries[filled].key != 0) ++filled;
        ASSERT_EQ(filled, distinct.size()) << "round " << round;
        filled = 0;
        while (filled < modelEntries.size() && modelEntries[filled].key != 0) ++filled;
        ASSERT_EQ(filled, distinct.size()) << "round " << round;
    }
}

// A table of more than numtable::kWalkAheadKeys keys, whose query pass
// walks every probe ahead to its key before answering: zeros, repeats and
// misses among them, on one thread and on four, against the model.
TEST(NumDifferential, LargeTableMatchesTheModel) {
    std::mt19937_64 random(2027);
    const size_t n = numtable::kWalkAheadKeys + 4321;
    std::vector<uint64_t> keys(n), queries(n);
    for (uint64_t& word : keys) word = random() % 11 == 0 ? 0 : random() % (2 * n);
    for (uint64_t& word : queries) word = random() % (3 * n);
    const Outcome model = modelNumLookUp(keys, queries, WordFormat::Unsigned);
    for (unsigned threads : {1u, 4u}) {
        Outcome out;
        out.answers.assign(n, -1.0);
        ConsoleLines console;
        runNumLookup(keys.data(), n, queries.data(), n, WordFormat::Unsigned, kMiss, out.answers.data(),
                       console, nullptr, threads);
        out.console = console.text;
        EXPECT_EQ(outcomeDifference(out, model), "") << "threads " << threads;
    }
}

}  // namespace
