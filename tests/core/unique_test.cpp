// qunique's core without the host: the case table MATLAB's documentation
// fixes, a seeded differential test against the model over every element
// view and both orders, the radix sort against std::stable_sort, texts that
// are none, and every allocation failing in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "radixsort.h"
#include "tablememory.h"
#include "uniquecases.h"
#include "uniqueruns.h"

namespace {

// A case's input, run in one order through the view its class takes.
UniqueAnswer runCase(const UniqueCase& c, UniqueOrder order) {
    if (c.klass == "text") return runUniqueTexts(c.texts, order);
    if (c.width) {
        // The host's layout: column after column.
        const size_t rows = c.count();
        std::vector<double> x(rows * c.width);
        for (size_t i = 0; i < rows; ++i)
            for (size_t j = 0; j < c.width; ++j) x[i + j * rows] = c.at(i, j);
        return runUniqueRows(x, rows, c.width, order);
    }
    if (c.klass == "int32") {
        std::vector<int64_t> x(c.numbers.begin(), c.numbers.end());
        return runUniqueInt64(x, order);
    }
    return runUniqueDoubles(c.numbers, order);
}

class UniqueCases : public ::testing::TestWithParam<UniqueCase> {};

TEST_P(UniqueCases, GiveFirstOccurrencesAndGroupsInBothOrders) {
    const UniqueCase& c = GetParam();
    const UniqueAnswer sorted = runCase(c, UniqueOrder::Sorted);
    EXPECT_EQ(sorted.ia, c.sortedIa);
    EXPECT_EQ(sorted.ic, c.sortedIc);
    const UniqueAnswer stable = runCase(c, UniqueOrder::Stable);
    EXPECT_EQ(stable.ia, c.stableIa);
    EXPECT_EQ(stable.ic, c.stableIc);
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Documented, UniqueCases, ::testing::ValuesIn(uniqueCases()),
                         [](const ::testing::TestParamInfo<UniqueCase>& param) { return param.param.name; });

// Random doubles drawn from `distinct` values, some NaN, some -0, with the
// values' bytes spread over every position of the word or only the low ones.
std::vector<double> randomDoubles(std::mt19937_64& random, size_t n, size_t distinct, bool wide) {
    std::vector<double> pool(distinct);
    for (size_t k = 0; k < distinct; ++k) {
        const uint64_t r = random();
        pool[k] = wide ? std::ldexp(static_cast<double>(r >> 11), static_cast<int>(r % 200) - 100) *
                             (r & 1 ? -1 : 1)
                       : static_cast<double>(static_cast<int64_t>(r % 64) - 32);
    }
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t r = random();
        x[i] = r % 17 == 0 ? std::nan("") : r % 13 == 0 ? -0.0 : pool[r % distinct];
    }
    return x;
}

TEST(UniqueDifferential, WordsMatchTheModelInBothOrders) {
    std::mt19937_64 random(20261219);
    const size_t sizes[] = {1, 2, 63, 64, 65, 1000, 5000};
    for (size_t n : sizes)
        for (size_t distinct : {size_t{1}, size_t{3}, n / 3 + 1, n})
            for (bool wide : {false, true})
                for (UniqueOrder order : {UniqueOrder::Sorted, UniqueOrder::Stable}) {
                    SCOPED_TRACE(::testing::Message() << "n " << n << " distinct " << distinct << " wide " << wide
                                                      << " stable " << (order == UniqueOrder::Stable));
                    const std::vector<double> x = randomDoubles(random, n, distinct, wide);
                    const UniqueAnswer got = runUniqueDoubles(x, order);
                    const UniqueAnswer want = uniqueModel(x, n, 1, order == UniqueOrder::Stable);
                    ASSERT_EQ(got.ia, want.ia);
                    ASSERT_EQ(got.ic, want.ic);
                    ASSERT_EQ(tablememory::liveBlocks(), 0u);
                }
}

TEST(UniqueThreads, WordsOnManyThreadsAnswerAsOne) {
    std::mt19937_64 random(23);
    for (size_t n : {size_t{1}, size_t{100}, size_t{70000}, size_t{300000}})
        for (size_t distinct : {size_t{2}, n / 50 + 1, n})
            for (UniqueOrder order : {UniqueOrder::Sorted, UniqueOrder::Stable}) {
                SCOPED_TRACE(::testing::Message() << "n " << n << " distinct " << distinct);
                const std::vector<double> x = randomDoubles(random, n, distinct, true);
                const UniqueAnswer one = runUniqueDoubles(x, order);
                for (unsigned threads : {2u, 5u}) {
                    const UniqueAnswer many = runUniqueDoubles(x, order, threads);
                    ASSERT_EQ(many.ia, one.ia) << threads << " threads";
                    ASSERT_EQ(many.ic, one.ic) << threads << " threads";
                }
                ASSERT_EQ(tablememory::liveBlocks(), 0u);
            }
}

// The sample tells nearly all distinct from values that repeat, and its
// estimate of the whole input's distinct values comes within a quarter of
// the truth, for values in random order, at sizes where the sample holds
// most of the values and where it holds few (there the sample alone looks
// nearly all distinct); so does the smaller sample of a call on threads,
// which goes by the estimate alone.
TEST(UniqueThreads, TheSampleEstimatesTheDistinctValues) {
    std::mt19937_64 random(31);
    struct Case {
        size_t n;
        size_t distinct;
        bool mostly;
    };
    const Case cases[] = {
        {400000, 400000, true},   {400000, 40000, false},  {400000, 4000, false},
        {4000000, 400000, true},  {4000000, 40000, false}, {4000000, 4000, false},
    };
    TableScratch memory;
    for (const Case& c : cases) {
        std::vector<double> x(c.n);
        for (size_t i = 0; i < c.n; ++i)
            x[i] = c.distinct == c.n ? static_cast<double>(i) * 3 - 1e5
                                     : static_cast<double>(random() % c.distinct) - 7.5;
        const uniquecore::Sample sample = uniquecore::sampleOf(DoubleWords{x.data()}, c.n, memory);
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " distinct " << c.distinct);
        EXPECT_EQ(sample.mostlyDistinct(), c.mostly);
        const uniquecore::Sample threaded =
            uniquecore::sampleOf(DoubleWords{x.data()}, c.n, memory, false, uniquecore::kThreadedSampleElements);
        for (const uniquecore::Sample& s : {sample, threaded}) {
            EXPECT_GE(s.estimate * 4, c.distinct * 3) << s.elements << " sampled";
            EXPECT_LE(s.estimate * 4, c.distinct * 5) << s.elements << " sampled";
        }
    }
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

// The sample of a call on one thread, which asks only whether it is nearly
// all distinct, reads a quarter of the whole sample's elements and stops
// its pass once more than a thirty-second of them repeat, tells what the
// whole sample tells: for values in random order on both sides of the
// edge (at 12,500 sampled elements of 100,000, seven eighths lie near
// 46,000 distinct values; the quarter's edge lies some thousands higher,
// where the two routes cost alike), and for sorted values, where only
// neighbours in the sample repeat (5,000 distinct values repeat in the
// whole sample but would not in every fourth element of it).
TEST(UniqueThreads, TheShareOnlySampleTellsWhatTheWholeSampleTells) {
    std::mt19937_64 random(37);
    const size_t n = 100000;
    struct Case {
        size_t distinct;
        bool sorted;
    };
    const Case cases[] = {{1000, false}, {38000, false}, {43000, false}, {60000, false}, {n, false},
                          {1000, true},  {5000, true},   {38000, true},  {n, true}};
    TableScratch memory;
    for (const Case& c : cases) {
        std::vector<double> x(n);
        for (size_t i = 0; i < n; ++i) x[i] = static_cast<double>(random() % c.distinct) * 0.5;
        if (c.sorted) std::sort(x.begin(), x.end());
        const uniquecore::Sample whole = uniquecore::sampleOf(DoubleWords{x.data()}, n, memory);
        const uniquecore::Sample share = uniquecore::sampleOf(DoubleWords{x.data()}, n, memory, true);
        SCOPED_TRACE(::testing::Message() << "distinct " << c.distinct << (c.sorted ? " sorted" : ""));
        EXPECT_EQ(share.mostlyDistinct(), whole.mostlyDistinct());
        EXPECT_LE(share.elements * 4, whole.elements);
    }
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

// The route each kind of input takes (wordsRouteOf): few distinct values
// on a team the blocks' own tables, nearly all distinct and sorted the sort
// of every element, on one thread too, many distinct (one in 4) and sorted
// on a team the sort too, nearly all distinct and stable, and anything in
// between, the partitioned build on a team, and every small call one
// thread. At 2^22 elements, with one value in 10 distinct (tenth), the
// sample is nearly all distinct, and its estimate still finds the values
// between.
TEST(UniqueRoutes, TheSampleOfTheElementsPicksTheRoute) {
    const size_t n = kUniqueThreadedValues + 1000;
    std::mt19937_64 random(37);
    std::vector<double> distinct(n), few(n), between(n), fortieth(n), quarter(n);
    for (size_t i = 0; i < n; ++i) {
        distinct[i] = static_cast<double>((i * 7919) % n) - 5e4;
        few[i] = static_cast<double>((i * 31) % 300);
        between[i] = static_cast<double>(random() % (n / 10));
        fortieth[i] = static_cast<double>((i * 7919) % (n / 40));
        quarter[i] = static_cast<double>(random() % (n / 4));
    }
    const size_t large = (size_t{1} << 22) + 1000;
    std::vector<double> tenth(large);
    for (double& v : tenth) v = static_cast<double>(random() % (large / 10)) * 0.37;
    struct Route {
        const std::vector<double>* x;
        UniqueOrder order;
        unsigned threads;
        size_t least;
        WordsRoute want;
    };
    const Route routes[] = {
        {&few, UniqueOrder::Sorted, 4, kUniqueThreadedValues, WordsRoute::Local},
        {&few, UniqueOrder::Stable, 4, kUniqueThreadedValues, WordsRoute::Local},
        {&few, UniqueOrder::Sorted, 1, kUniqueThreadedValues, WordsRoute::OneThread},
        {&distinct, UniqueOrder::Sorted, 4, kUniqueThreadedValues, WordsRoute::Sort},
        {&distinct, UniqueOrder::Sorted, 1, kUniqueThreadedValues, WordsRoute::Sort},
        {&distinct, UniqueOrder::Stable, 4, kUniqueThreadedValues, WordsRoute::Partitioned},
        {&distinct, UniqueOrder::Stable, 1, kUniqueThreadedValues, WordsRoute::OneThread},
        {&between, UniqueOrder::Sorted, 4, kUniqueThreadedValues, WordsRoute::Partitioned},
        {&between, UniqueOrder::Stable, 4, kUniqueThreadedValues, WordsRoute::Partitioned},
        {&between, UniqueOrder::Sorted, 1, kUniqueThreadedValues, WordsRoute::OneThread},
        {&fortieth, UniqueOrder::Sorted, 4, kUniqueThreadedValues, WordsRoute::Local},
        {&quarter, UniqueOrder::Sorted, 4, kUniqueThreadedValues, WordsRoute::Sort},
        {&quarter, UniqueOrder::Sorted, 1, kUniqueThreadedValues, WordsRoute::OneThread},
        {&tenth, UniqueOrder::Sorted, 4, kUniqueThreadedValues, WordsRoute::Partitioned},
        {&tenth, UniqueOrder::Stable, 4, kUniqueThreadedValues, WordsRoute::Partitioned},
        {&tenth, UniqueOrder::Sorted, 1, kUniqueThreadedValues, WordsRoute::Sort},
    };
    TableScratch memory;
    for (const Route& r : routes) {
        const UniqueCall call{r.x->size(), r.order, r.threads, r.least};
        EXPECT_EQ(wordsRouteOf(DoubleWords{r.x->data()}, call, memory), r.want)
            << "input "
            << (r.x == &few        ? "few"
                : r.x == &distinct ? "distinct"
                : r.x == &between  ? "between"
                : r.x == &fortieth ? "fortieth"
                : r.x == &quarter  ? "quarter"
                                   : "tenth")
            << " threads " << r.threads << " stable " << (r.order == UniqueOrder::Stable);
    }
    // Below the threads' least a call sorts on one thread, and below the
    // sample's least it takes one thread without a look.
    const UniqueCall unthreaded{kUniqueThreadedValues - 1, UniqueOrder::Sorted, 4};
    EXPECT_EQ(wordsRouteOf(DoubleWords{few.data()}, unthreaded, memory), WordsRoute::OneThread);
    EXPECT_EQ(wordsRouteOf(DoubleWords{distinct.data()}, unthreaded, memory), WordsRoute::Sort);
    const UniqueCall small{kUniqueSampledValues - 1, UniqueOrder::Sorted, 4};
    EXPECT_EQ(wordsRouteOf(DoubleWords{distinct.data()}, small, memory), WordsRoute::OneThread);
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

// Inputs at the edges of every route, each on one thread and on teams of
// several sizes (every route above the test's leastThreaded of 1): NaNs
// alone and among values, -0 beside 0, one value, negative and positive
// values, every value distinct, and values few enough for the blocks' own
// tables, at sizes around the blocks' least.
TEST(UniqueRoutes, EveryRouteAnswersAsTheModelAtItsEdges) {
    std::mt19937_64 random(41);
    const double nan = std::nan("");
    struct Input {
        const char* name;
        std::vector<double> x;
    };
    std::vector<Input> inputs;
    for (size_t n : {size_t{9}, size_t{8191}, size_t{8193}, size_t{40000}}) {
        std::vector<double> allNan(n, nan), equal(n, -2.5), zeros(n), distinctNan(n), few(n), negative(n);
        for (size_t i = 0; i < n; ++i) {
            zeros[i] = random() % 2 ? 0.0 : -0.0;
            distinctNan[i] = random() % 11 == 0 ? nan : static_cast<double>(i) * (i % 2 ? -1 : 1);
            few[i] = random() % 29 == 0 ? nan : static_cast<double>(random() % 5) - 2;
            negative[i] = -static_cast<double>(random() % (n / 2 + 1)) * 0.25;
        }
        std::shuffle(distinctNan.begin(), distinctNan.end(), random);
        inputs.push_back({"all NaN", allNan});
        inputs.push_back({"one value", equal});
        inputs.push_back({"0 and -0", zeros});
        inputs.push_back({"distinct with NaNs", distinctNan});
        inputs.push_back({"few with NaNs", few});
        inputs.push_back({"negative", negative});
    }
    for (const Input& input : inputs)
        for (UniqueOrder order : {UniqueOrder::Sorted, UniqueOrder::Stable}) {
            SCOPED_TRACE(::testing::Message() << input.name << " n " << input.x.size() << " stable "
                                              << (order == UniqueOrder::Stable));
            const UniqueAnswer want = uniqueModel(input.x, input.x.size(), 1, order == UniqueOrder::Stable);
            for (unsigned threads : {1u, 2u, 3u, 7u}) {
                const UniqueAnswer got = runUniqueDoubles(input.x, order, threads);
                ASSERT_EQ(got.ia, want.ia) << threads << " threads";
                ASSERT_EQ(got.ic, want.ic) << threads << " threads";
            }
            ASSERT_EQ(tablememory::liveBlocks(), 0u);
        }
}

// int64's largest value has the largest key word, which the sort gives to
// elements without key in a class that has them: here every one of them is
// a key, and equal ones are one group. Small integers of both signs, whose
// key words differ in every byte, are sorted by their distance from the
// least.
TEST(UniqueRoutes, Int64ExtremesGroupOnEveryRoute) {
    std::mt19937_64 random(43);
    const int64_t edges[] = {std::numeric_limits<int64_t>::min(), -1, 0, std::numeric_limits<int64_t>::max()};
    for (size_t n : {size_t{64}, size_t{20000}})
        for (int kind = 0; kind < 3; ++kind)
            for (UniqueOrder order : {UniqueOrder::Sorted, UniqueOrder::Stable}) {
                std::vector<int64_t> x(n);
                for (size_t i = 0; i < n; ++i)
                    x[i] = kind == 0   ? edges[random() % 4]
                           : kind == 1 ? static_cast<int64_t>(random())
                                       : static_cast<int64_t>(random() % (2 * n)) - static_cast<int64_t>(n);
                if (kind < 2)
                    for (size_t i = 0; i < n; i += 97) x[i] = edges[3];
                const UniqueAnswer want = uniqueModel(x, n, 1, order == UniqueOrder::Stable);
                for (unsigned threads : {1u, 4u}) {
                    const UniqueAnswer got = runUniqueInt64(x, order, threads);
                    ASSERT_EQ(got.ia, want.ia) << "n " << n << " kind " << kind << " threads " << threads;
                    ASSERT_EQ(got.ic, want.ic);
                }
            }
}

TEST(UniqueDifferential, Int64ExtremesMatchTheModel) {
    std::mt19937_64 random(7);
    const int64_t edges[] = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min() + 1, -1, 0, 1,
                             std::numeric_limits<int64_t>::max()};
    for (size_t n : {size_t{10}, size_t{300}, size_t{4000}})
        for (UniqueOrder order : {UniqueOrder::Sorted, UniqueOrder::Stable}) {
            std::vector<int64_t> x(n);
            for (int64_t& v : x) {
                const uint64_t r = random();
                v = r % 3 == 0 ? edges[r % 6] : static_cast<int64_t>(r % 2 ? r : r % 1000);
            }
            const UniqueAnswer got = runUniqueInt64(x, order);
            const UniqueAnswer want = uniqueModel(x, n, 1, order == UniqueOrder::Stable);
            ASSERT_EQ(got.ia, want.ia);
            ASSERT_EQ(got.ic, want.ic);
        }
}

// On one thread and on teams, where few distinct rows take one thread's
// pass and more the partitioned build over the rows, the sort per column
// on the team.
TEST(UniqueDifferential, RowsMatchTheModelInBothOrders) {
    std::mt19937_64 random(11);
    for (size_t width : {size_t{0}, size_t{1}, size_t{2}, size_t{3}})
        for (size_t rows : {size_t{1}, size_t{70}, size_t{2000}})
            for (size_t values : {size_t{4}, size_t{1000}})
                for (UniqueOrder order : {UniqueOrder::Sorted, UniqueOrder::Stable}) {
                    SCOPED_TRACE(::testing::Message() << "width " << width << " rows " << rows << " values " << values);
                    // Few values per column, so that rows repeat and tie on
                    // leading columns, or many.
                    std::vector<double> x = randomDoubles(random, rows * width, values, values > 4);
                    const UniqueAnswer want = uniqueModel(x, rows, width, order == UniqueOrder::Stable);
                    for (unsigned threads : {1u, 2u, 5u}) {
                        const UniqueAnswer got = runUniqueRows(x, rows, width, order, threads);
                        ASSERT_EQ(got.ia, want.ia) << threads << " threads";
                        ASSERT_EQ(got.ic, want.ic) << threads << " threads";
                    }
                    ASSERT_EQ(tablememory::liveBlocks(), 0u);
                }
}

TEST(UniqueDifferential, RowsOfManyGroupsMatchTheModelAsTheArrayGrows) {
    // Enough distinct rows for the hash array to grow past the nearer
    // caches, its groups entered again from their kept words; NaN rows
    // among them, which are groups of their own and sort last. On a team,
    // partitions of many records and a sort over many buckets.
    std::mt19937_64 random(17);
    for (size_t width : {size_t{2}, size_t{3}})
        for (UniqueOrder order : {UniqueOrder::Sorted, UniqueOrder::Stable}) {
            SCOPED_TRACE(::testing::Message() << "width " << width);
            const size_t rows = 60000;
            std::vector<double> x = randomDoubles(random, rows * width, width == 2 ? 250 : 40, true);
            const UniqueAnswer want = uniqueModel(x, rows, width, order == UniqueOrder::Stable);
            for (unsigned threads : {1u, 3u}) {
                const UniqueAnswer got = runUniqueRows(x, rows, width, order, threads);
                ASSERT_EQ(got.ia, want.ia) << threads << " threads";
                ASSERT_EQ(got.ic, want.ic) << threads << " threads";
            }
        }
}

TEST(UniqueDifferential, TextsMatchTheModelInByteOrder) {
    std::mt19937_64 random(13);
    // Texts of a shared start of 0, or of 30 or 70 bytes (past the words
    // the sort goes through one by one), then as below.
    for (size_t shared : {size_t{0}, size_t{70}})
        for (size_t n : {size_t{1}, size_t{100}, size_t{3000}})
            for (UniqueOrder order : {UniqueOrder::Sorted, UniqueOrder::Stable}) {
                std::vector<std::string> texts(n);
                for (std::string& t : texts) {
                    t.assign(random() % 2 ? shared : shared * 3 / 7, 'p');
                    // Bytes above 0x7F too (UTF-8 sequences) and zero bytes,
                    // lengths 0 to 20, so that texts tie on their first 8 bytes.
                    const size_t length = random() % 21;
                    for (size_t k = 0; k < length && random() % 4; ++k)
                        t.push_back(static_cast<char>(random() % 3 == 0   ? 0xC0 + random() % 0x30
                                                      : random() % 7 == 0 ? 0
                                                                          : 'a' + random() % 3));
                }
                const UniqueAnswer want = uniqueModel(texts, n, 1, order == UniqueOrder::Stable);
                // One thread, and teams reading the texts first or in place.
                for (unsigned threads : {1u, 3u})
                    for (bool inPlace : {false, true}) {
                        if (threads == 1 && inPlace) continue;
                        const UniqueAnswer got = runUniqueTexts(texts, order, nullptr, nullptr, threads, inPlace);
                        ASSERT_EQ(got.ia, want.ia) << threads << " threads, in place " << inPlace;
                        ASSERT_EQ(got.ic, want.ic) << threads << " threads, in place " << inPlace;
                    }
                ASSERT_EQ(tablememory::liveBlocks(), 0u);
            }
}

// The first element without text names the call's error, whichever comes
// first on a team: one the threads read, one left to the caller's thread
// (position 4 of 7, 1-based), or both.
TEST(UniqueTexts, ElementThatIsNoTextStopsTheCallAndNamesIt) {
    // Many distinct texts, which a team groups.
    std::vector<std::string> texts(40000);
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = std::to_string(i % 9000);
    struct Case {
        std::vector<size_t> none;  // 0-based
        size_t named;
    };
    const Case cases[] = {{{3}, 4}, {{20000, 3}, 4}, {{39998}, 39999}, {{30001, 24}, 25}, {{31, 24}, 25}};
    for (const Case& c : cases)
        for (unsigned threads : {1u, 4u})
            for (bool inPlace : {false, true}) {
                std::vector<bool> none(texts.size());
                for (size_t i : c.none) none[i] = true;
                size_t notText = 0;
                runUniqueTexts(texts, UniqueOrder::Sorted, &none, &notText, threads, inPlace);
                EXPECT_EQ(notText, c.named) << threads << " threads, in place " << inPlace;
                EXPECT_EQ(tablememory::liveBlocks(), 0u);
            }
}

TEST(UniqueRadixSort, MatchesStableSortAndPassesOverSharedBytes) {
    std::mt19937_64 random(17);
    const std::vector<uint64_t> pool = [&] {
        std::vector<uint64_t> words(50);
        for (uint64_t& word : words) word = random();
        return words;
    }();
    // Each shape of keys takes another way through the sort. Masks keep some
    // bytes the same in every key, so that passes are skipped (a few bytes:
    // the trailing digits; more: the leading ones); keys over a small range
    // across the top bit (integers of both signs) differ in every byte and
    // are sorted by their distance from the least; doubles over many
    // exponents and of both signs fill the leading buckets unevenly; a few
    // words repeated over and over, or runs of 16 keys each far from the
    // others, leave buckets of one key each, whose pairs must keep their
    // order; keys nearly all small but for a few huge ones put nearly every
    // pair into one leading bucket.
    struct Shape {
        const char* name;
        std::function<uint64_t()> key;
    };
    const auto masked = [&](uint64_t mask) { return [&random, mask] { return (random() & mask) | 0x1000; }; };
    const Shape shapes[] = {
        {"every byte", masked(~uint64_t{0})},
        {"low byte", masked(0xFF)},
        {"top byte", masked(0xFF00000000000000u)},
        {"every other byte", masked(0x00FF00FF00FF00FFu)},
        {"one key", masked(0)},
        {"2^20 across the top bit", [&] { return (uint64_t{1} << 63) - (uint64_t{1} << 19) + random() % (1u << 20); }},
        {"300 across the top bit", [&] { return (uint64_t{1} << 63) - 150 + random() % 300; }},
        {"doubles",
         [&] {
             uint64_t word = 0;
             const uint64_t r = random();
             values::doubleKey(std::ldexp(static_cast<double>(r >> 11), static_cast<int>(r % 60) - 80) *
                                   (r & 1 ? -1 : 1),
                               word);
             return word;
         }},
        {"50 words repeated", [&] { return pool[random() % pool.size()]; }},
        {"50 runs of 16", [&] { return pool[random() % pool.size()] + random() % 16; }},
        {"small but a few", [&] { return random() % 100 == 0 ? random() : random() % 5000; }},
    };
    for (size_t count : {size_t{0}, size_t{1}, kRadixLeast - 1, kRadixLeast, size_t{1000}, size_t{70000}})
        for (const Shape& shape : shapes) {
            std::vector<uint64_t> keys(count), spareKeys(count);
            std::vector<uint32_t> items(count), spareItems(count);
            for (size_t r = 0; r < count; ++r) {
                keys[r] = shape.key();
                items[r] = static_cast<uint32_t>(r);
            }
            std::vector<size_t> want(count);
            for (size_t r = 0; r < count; ++r) want[r] = r;
            std::stable_sort(want.begin(), want.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
            const std::vector<uint64_t> before = keys;
            const SortedPairs<uint32_t> sorted =
                radixSortPairs(keys.data(), items.data(), spareKeys.data(), spareItems.data(), count);
            for (size_t r = 0; r < count; ++r) {
                ASSERT_EQ(sorted.items[r], want[r]) << "count " << count << " " << shape.name << " at " << r;
                ASSERT_EQ(sorted.keys[r], before[want[r]]);
            }
        }
}

// A sort stopped at any look at the poll returns every pair once where the
// result names, unsorted: the callers read its items as group numbers.
TEST(UniqueRadixSort, StoppedLeavesEveryPairOnce) {
    std::mt19937_64 random(29);
    const size_t count = 5 * kStopStride;
    std::vector<uint64_t> before(count);
    for (uint64_t& key : before) {
        const uint64_t r = random();
        values::doubleKey(std::ldexp(static_cast<double>(r >> 11), static_cast<int>(r % 60) - 80) * (r & 1 ? -1 : 1),
                          key);
    }
    static uint64_t asks = 0;
    static uint64_t stopAt = 0;
    for (uint64_t nth : {1, 2, 3, 4, 6, 9}) {
        std::vector<uint64_t> keys = before, spareKeys(count);
        std::vector<uint32_t> items(count), spareItems(count);
        for (size_t r = 0; r < count; ++r) items[r] = static_cast<uint32_t>(r);
        asks = 0;
        stopAt = nth;
        callStopArm([] { return ++asks >= stopAt; });
        const SortedPairs<uint32_t> sorted =
            radixSortPairs(keys.data(), items.data(), spareKeys.data(), spareItems.data(), count);
        callStopArm(nullptr);
        std::vector<bool> seen(count);
        for (size_t r = 0; r < count; ++r) {
            const uint32_t item = sorted.items[r];
            ASSERT_LT(item, count) << "stopped at ask " << nth;
            ASSERT_FALSE(seen[item]) << "stopped at ask " << nth;
            seen[item] = true;
            ASSERT_EQ(sorted.keys[r], before[item]);
        }
    }
}

TEST(UniqueMemory, EveryAllocationFailingInTurnRaisesOutOfMemory) {
    std::mt19937_64 random(19);
    const std::vector<double> x = randomDoubles(random, 500, 40, true);
    // Few distinct values (the blocks' own tables on a team) and every one
    // distinct (the sort of every element).
    const std::vector<double> few = randomDoubles(random, 20000, 3, true);
    std::vector<double> distinct(3000);
    for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<double>((i * 37) % 3000);
    const std::vector<std::string> texts = {"b", "a", "b", "c"};
    // Rows and texts on a team: many distinct, so that the team groups them.
    std::vector<std::string> manyTexts(3000);
    for (size_t i = 0; i < manyTexts.size(); ++i) manyTexts[i] = std::to_string(i % 1000);
    for (UniqueOrder order : {UniqueOrder::Sorted, UniqueOrder::Stable})
        for (int kind = 0; kind < 10; ++kind) {
            uint64_t allocations = 0;
            auto run = [&] {
                if (kind == 0) runUniqueDoubles(x, order);
                if (kind == 3) runUniqueDoubles(x, order, 3);
                if (kind == 4) runUniqueDoubles(few, order, 3);
                if (kind == 5) runUniqueDoubles(distinct, order);
                if (kind == 6) runUniqueDoubles(distinct, order, 3);
                if (kind == 1) runUniqueRows(x, 250, 2, order);
                if (kind == 2) runUniqueTexts(texts, order);
                if (kind == 7) runUniqueRows(x, 250, 2, order, 3);
                if (kind == 8) runUniqueTexts(manyTexts, order, nullptr, nullptr, 3, false);
                if (kind == 9) runUniqueTexts(manyTexts, order, nullptr, nullptr, 3, true);
            };
            tablememory::failAllocation(0);
            run();
            allocations = tablememory::countedAllocations();
            ASSERT_GT(allocations, 0u);
            for (uint64_t nth = 1; nth <= allocations; ++nth) {
                tablememory::failAllocation(nth);
                EXPECT_THROW(run(), TableOutOfMemory) << "kind " << kind << " allocation " << nth;
                tablememory::releaseAll();
            }
            tablememory::failAllocation(0);
        }
}

}  // namespace
