// qismember's core (qismember/membership.h) without a host, through the run
// functions the gateway calls: the answers on one thread and many, with
// every size taking the threaded paths, and every allocation failing in
// turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runs.h"
#include "tablememory.h"
#include "values/values.h"

namespace {

using values::ValueKind;

class MembershipCore : public ::testing::Test {
protected:
    void TearDown() override {
        tablememory::failAllocation(0);
        tablememory::releaseAll();
    }
};

// The lowest position + 1 of every value of s, NaN none.
std::vector<double> modelLoc(const std::vector<double>& a, const std::vector<double>& s) {
    std::map<double, double> first;
    for (size_t j = s.size(); j-- > 0;)
        if (!std::isnan(s[j])) first[s[j] == 0 ? 0.0 : s[j]] = static_cast<double>(j + 1);
    std::vector<double> loc;
    for (double v : a) {
        const auto found = std::isnan(v) ? first.end() : first.find(v == 0 ? 0.0 : v);
        loc.push_back(found == first.end() ? 0 : found->second);
    }
    return loc;
}

std::vector<double> randomDoubles(size_t n, std::mt19937_64& random) {
    std::vector<double> x(n);
    for (double& v : x) {
        const uint64_t pick = random() % 20;
        v = pick == 0 ? NAN : pick == 1 ? -0.0 : static_cast<double>(random() % 5000) - 2500;
    }
    return x;
}

// The builds a test runs: one thread, and three threads sharing one table
// or partitioning it.
struct Route {
    unsigned threads;
    bool partitioned;
};
const Route kRoutes[] = {{1, false}, {3, false}, {3, true}};

TEST_F(MembershipCore, ValuesRowsAndTextsMatchTheModelOnOneThreadAndThreeOfEachBuild) {
    std::mt19937_64 random(3);
    for (size_t n : {size_t{0}, size_t{1}, size_t{9}, size_t{5000}, size_t{40000}}) {
        SCOPED_TRACE(n);
        const std::vector<double> a = randomDoubles(n + 3, random);
        const std::vector<double> s = randomDoubles(n, random);
        const std::vector<double> expected = modelLoc(a, s);
        // Rows of two columns: row i is (a[i], a[i] mod 7), so rows equal
        // where the first elements do.
        std::vector<double> aRows = a;
        std::vector<double> sRows = s;
        for (double v : a) aRows.push_back(std::isnan(v) ? 1 : std::fmod(std::fabs(v), 7));
        for (double v : s) sRows.push_back(std::isnan(v) ? 1 : std::fmod(std::fabs(v), 7));
        std::vector<std::string> aTexts;
        std::vector<std::string> sTexts;
        for (double v : a) aTexts.push_back(std::isnan(v) ? std::string("n\0a", 3) : std::to_string(v == 0 ? 0 : v));
        for (double v : s) sTexts.push_back(std::isnan(v) ? std::string("n\0b", 3) : std::to_string(v == 0 ? 0 : v));
        std::vector<TextView> aViews;
        std::vector<TextView> sViews;
        for (const std::string& t : aTexts) aViews.push_back(TextView{t.data(), t.size()});
        for (const std::string& t : sTexts) sViews.push_back(TextView{t.data(), t.size()});
        for (const Route& route : kRoutes) {
            const unsigned threads = route.threads;
            const bool partitioned = route.partitioned;
            SCOPED_TRACE(std::to_string(threads) + " threads" + (partitioned ? ", partitioned" : ""));
            std::vector<uint8_t> tf(a.size(), 2);
            std::vector<double> loc(a.size(), -1);
            runValueMembership(values::ValueRun{ValueKind::Double, a.data(), a.size()},
                               values::ValueRun{ValueKind::Double, s.empty() ? nullptr : s.data(), s.size()},
                               ValueKind::Double, tf.data(), loc.data(), threads, partitioned);
            EXPECT_EQ(loc, expected);
            for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(tf[i], expected[i] != 0) << i;

            std::vector<double> rowLoc(a.size(), -1);
            runRowMembership(values::ValueMatrix{{ValueKind::Double, aRows.data(), aRows.size()}, a.size(), 2},
                             values::ValueMatrix{{ValueKind::Double, sRows.data(), sRows.size()}, s.size(), 2},
                             ValueKind::Double, tf.data(), rowLoc.data(), threads, partitioned);
            EXPECT_EQ(rowLoc, expected);

            // Texts: the NaNs' texts differ in their last byte only, so none
            // equals another.
            std::vector<double> textLoc(a.size(), -1);
            runTextMembership(aViews.data(), aViews.size(), sViews.data(), sViews.size(), tf.data(), textLoc.data(),
                              threads, partitioned);
            EXPECT_EQ(textLoc, expected);
            EXPECT_EQ(tablememory::liveBlocks(), 0u);
        }
    }
}

// An s of more than membership::kKeysAheadElements values, whose one-thread
// build asks for the keys a home slot of their tag names and whose finds
// walk every probe ahead to its first slot of its tag: repeats, NaNs and
// misses among them, on one thread and on three of each build, against the
// model. (Below that size the sweeps ask for home slots alone, as every
// other test here takes them.)
TEST_F(MembershipCore, LargeSetOfValuesMatchesTheModel) {
    std::mt19937_64 random(2029);
    const size_t n = membership::kKeysAheadElements + 4321;
    std::vector<double> s(n);
    std::vector<double> a(n);
    for (double& v : s) v = random() % 13 == 0 ? NAN : static_cast<double>(random() % (2 * n));
    for (double& v : a) v = static_cast<double>(random() % (3 * n));
    const std::vector<double> expected = modelLoc(a, s);
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(std::to_string(route.threads) + " threads" + (route.partitioned ? ", partitioned" : ""));
        std::vector<uint8_t> tf(n, 2);
        std::vector<double> loc(n, -1);
        runValueMembership(values::ValueRun{ValueKind::Double, a.data(), n}, values::ValueRun{ValueKind::Double, s.data(), n},
                           ValueKind::Double, tf.data(), loc.data(), route.threads, route.partitioned);
        EXPECT_EQ(loc, expected);
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(tf[i], expected[i] != 0) << i;
        EXPECT_EQ(tablememory::liveBlocks(), 0u);
    }
}

// Key k of s first shows at about position k n / kKeys and then repeats in
// every later chunk of the shared build, so that the threads race to enter
// each key's positions: the lowest one must win, whatever the thread count
// and timing, for values, rows and texts alike.
TEST_F(MembershipCore, SharedBuildGivesTheLowestOfManyRepeatsOnEveryThreadCount) {
    constexpr size_t kKeys = 37;
    const size_t n = 20000;
    std::mt19937_64 random(5);
    std::vector<double> s(n);
    for (size_t j = 0; j < n; ++j) s[j] = static_cast<double>(random() % (1 + j * kKeys / n));
    std::vector<double> a(2 * kKeys);
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<double>(i);
    const std::vector<double> expected = modelLoc(a, s);
    // Rows of two columns, the second the first again.
    std::vector<double> sRows = s;
    std::vector<double> aRows = a;
    sRows.insert(sRows.end(), s.begin(), s.end());
    aRows.insert(aRows.end(), a.begin(), a.end());
    std::vector<std::string> sTexts;
    std::vector<std::string> aTexts;
    for (double v : s) sTexts.push_back(std::to_string(v));
    for (double v : a) aTexts.push_back(std::to_string(v));
    std::vector<TextView> sViews;
    std::vector<TextView> aViews;
    for (const std::string& t : sTexts) sViews.push_back(TextView{t.data(), t.size()});
    for (const std::string& t : aTexts) aViews.push_back(TextView{t.data(), t.size()});
    for (unsigned threads : {2u, 3u, 4u, 8u, 16u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        for (int round = 0; round < 10; ++round) {
            std::vector<uint8_t> tf(a.size(), 2);
            std::vector<double> loc(a.size(), -1);
            runValueMembership(values::ValueRun{ValueKind::Double, a.data(), a.size()},
                               values::ValueRun{ValueKind::Double, s.data(), s.size()}, ValueKind::Double, tf.data(),
                               loc.data(), threads);
            ASSERT_EQ(loc, expected) << "values, round " << round;
            runRowMembership(values::ValueMatrix{{ValueKind::Double, aRows.data(), aRows.size()}, a.size(), 2},
                             values::ValueMatrix{{ValueKind::Double, sRows.data(), sRows.size()}, s.size(), 2},
                             ValueKind::Double, tf.data(), loc.data(), threads);
            ASSERT_EQ(loc, expected) << "rows, round " << round;
            runTextMembership(aViews.data(), aViews.size(), sViews.data(), sViews.size(), tf.data(), loc.data(),
                              threads);
            ASSERT_EQ(loc, expected) << "texts, round " << round;
        }
    }
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

TEST_F(MembershipCore, WithoutLocOnlyTfIsWritten) {
    const std::vector<int32_t> a = {4, 5, 6};
    const std::vector<double> s = {6, 4.5, 4};
    std::vector<uint8_t> tf(3, 2);
    runValueMembership(values::ValueRun{ValueKind::Int32, a.data(), a.size()},
                       values::ValueRun{ValueKind::Double, s.data(), s.size()}, ValueKind::Int32, tf.data(), nullptr);
    EXPECT_EQ(tf, (std::vector<uint8_t>{1, 0, 1}));
}

TEST_F(MembershipCore, EveryFailedAllocationLeavesNothingBehind) {
    std::mt19937_64 random(4);
    const std::vector<double> a = randomDoubles(3000, random);
    const std::vector<double> s = randomDoubles(3000, random);
    std::vector<std::string> texts;
    for (double v : s) texts.push_back(std::to_string(v));
    std::vector<TextView> views;
    for (const std::string& t : texts) views.push_back(TextView{t.data(), t.size()});
    struct Form {
        const char* name;
        std::function<void()> run;
    };
    std::vector<uint8_t> tf(a.size());
    std::vector<double> loc(a.size());
    const std::vector<Form> forms = {
        {"values", [&] {
             runValueMembership(values::ValueRun{ValueKind::Double, a.data(), a.size()},
                                values::ValueRun{ValueKind::Double, s.data(), s.size()}, ValueKind::Double,
                                tf.data(), loc.data(), 3);
         }},
        {"rows", [&] {
             runRowMembership(values::ValueMatrix{{ValueKind::Double, a.data(), a.size()}, a.size() / 2, 2},
                              values::ValueMatrix{{ValueKind::Double, s.data(), s.size()}, s.size() / 2, 2},
                              ValueKind::Double, tf.data(), loc.data(), 1);
         }},
        {"values partitioned", [&] {
             runValueMembership(values::ValueRun{ValueKind::Double, a.data(), a.size()},
                                values::ValueRun{ValueKind::Double, s.data(), s.size()}, ValueKind::Double,
                                tf.data(), loc.data(), 3, true);
         }},
        {"texts", [&] { runTextMembership(views.data(), views.size(), views.data(), views.size(), tf.data(),
                                          loc.data(), 3); }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        tablememory::failAllocation(0);
        form.run();
        const std::vector<double> good = loc;
        const uint64_t allocations = tablememory::countedAllocations();
        ASSERT_GT(allocations, 0u);
        for (uint64_t nth = 1; nth <= allocations; ++nth) {
            tablememory::failAllocation(nth);
            EXPECT_THROW(form.run(), TableOutOfMemory) << "allocation " << nth;
            tablememory::releaseAll();
        }
        tablememory::failAllocation(0);
        form.run();
        EXPECT_EQ(loc, good);
        EXPECT_EQ(tablememory::liveBlocks(), 0u);
    }
}

}  // namespace
