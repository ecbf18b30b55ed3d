// The .mexa64 plug-ins on inputs large enough for their threaded paths,
// through the stand-in host: with OMP_NUM_THREADS at 1 (the one-thread
// path) and at several threads, the same outputs, classes, shapes and console
// bytes; and every allocation of a threaded call failing in turn ends the
// call cleanly, with nothing left running or allocated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "hostcall.h"
#include "standin.h"

namespace {

// Enough words for the threaded paths (wordparts::kThreadedWords is 2^17,
// numtable::kThreadedWords 2^15).
constexpr size_t kLarge = size_t{1} << 18;

// Sets OMP_NUM_THREADS for the calls of a scope and puts it back after.
class ThreadSetting {
public:
    explicit ThreadSetting(const char* threads) {
        const char* was = std::getenv("OMP_NUM_THREADS");
        had_ = was != nullptr;
        if (had_) saved_ = was;
        setenv("OMP_NUM_THREADS", threads, 1);
    }
    ~ThreadSetting() {
        if (had_) setenv("OMP_NUM_THREADS", saved_.c_str(), 1);
        else unsetenv("OMP_NUM_THREADS");
    }

private:
    bool had_ = false;
    std::string saved_;
};

// Words with zeros, repeats and misses among them.
std::vector<uint64_t> largeWords(uint64_t seed, size_t count, uint64_t pool) {
    std::mt19937_64 random(seed);
    std::vector<uint64_t> words(count);
    for (uint64_t& word : words) word = random() % 7 == 0 ? 0 : 1 + random() % pool;
    return words;
}

struct Outputs {
    bool ok;
    std::string errorId;
    std::string console;
    std::vector<std::vector<uint64_t>> columns;  // each output's words (doubles as bits)
    std::vector<size_t> rows;
    std::vector<mxClassID> classes;
};

Outputs callWith(const char* threads, const standin::Plugin& plugin, int nlhs,
                 const std::vector<const mxArray*>& inputs) {
    ThreadSetting setting(threads);
    standin::CallResult result = standin::call(plugin, nlhs, inputs);
    Outputs out{result.ok, result.errorId, result.console, {}, {}, {}};
    for (mxArray* output : result.outputs) {
        if (!output) continue;
        out.columns.push_back(wordsOf(output));
        out.rows.push_back(mxGetM(output) * 1000000 + mxGetN(output));
        out.classes.push_back(mxGetClassID(output));
        mxDestroyArray(output);
    }
    return out;
}

void expectSameOutputs(const Outputs& one, const Outputs& many) {
    EXPECT_EQ(one.ok, many.ok);
    EXPECT_EQ(one.errorId, many.errorId);
    EXPECT_EQ(one.console, many.console);
    EXPECT_EQ(one.rows, many.rows);
    EXPECT_EQ(one.classes, many.classes);
    ASSERT_EQ(one.columns.size(), many.columns.size());
    for (size_t k = 0; k < one.columns.size(); ++k) EXPECT_EQ(one.columns[k], many.columns[k]) << "output " << k;
}

class ThreadedPlugins : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        num = loadPlugin("qindexNum");
        group = loadPlugin("qgroupNum");
    }
    static void TearDownTestSuite() {
        standin::unload(&num);
        standin::unload(&group);
    }
    static standin::Plugin num;
    static standin::Plugin group;
};

standin::Plugin ThreadedPlugins::num;
standin::Plugin ThreadedPlugins::group;

TEST_F(ThreadedPlugins, QindexNumAnswersAndLinesAsOneThread) {
    // Many repeats (duplicate lines) and few; keys and queries of both sizes.
    for (uint64_t pool : {uint64_t{1000}, uint64_t{1} << 40}) {
        for (size_t queries : {size_t{10}, kLarge}) {
            SCOPED_TRACE("pool " + std::to_string(pool) + " queries " + std::to_string(queries));
            std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, largeWords(pool, kLarge, pool)),
                                         makeWords(mxINT64_CLASS, largeWords(pool + 1, queries, 2 * pool))};
            const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
            const size_t held = standin::liveArrays();
            const Outputs one = callWith("1", num, 1, in);
            ASSERT_TRUE(one.ok) << one.errorId;
            for (const char* threads : {"2", "7"}) {
                SCOPED_TRACE(std::string("threads ") + threads);
                expectSameOutputs(one, callWith(threads, num, 1, in));
            }
            expectNothingLeft(held);
            for (mxArray* input : inputs) mxDestroyArray(input);
        }
    }
}

TEST_F(ThreadedPlugins, QindexNumThreadedQueriesOverFewKeys) {
    std::vector<mxArray*> inputs{makeWords(mxUINT64_CLASS, largeWords(3, 500, 400)),
                                 makeWords(mxUINT64_CLASS, largeWords(4, kLarge, 800))};
    const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
    const Outputs one = callWith("1", num, 1, in);
    ASSERT_TRUE(one.ok);
    EXPECT_FALSE(one.console.empty());
    expectSameOutputs(one, callWith("5", num, 1, in));
    for (mxArray* input : inputs) mxDestroyArray(input);
}

TEST_F(ThreadedPlugins, QgroupNumColumnsAsOneThread) {
    for (uint64_t pool : {uint64_t{50}, uint64_t{kLarge / 10}, uint64_t{1} << 40}) {
        SCOPED_TRACE("pool " + std::to_string(pool));
        const std::vector<uint64_t> values = largeWords(pool, kLarge, pool);
        std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, values), makeDouble(static_cast<double>(kLarge))};
        const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
        const Outputs one = callWith("1", group, 5, in);
        ASSERT_TRUE(one.ok) << one.errorId;
        expectSameOutputs(one, callWith("6", group, 5, in));
        expectSameOutputs(callWith("1", group, 3, in), callWith("3", group, 3, in));
        for (mxArray* input : inputs) mxDestroyArray(input);
    }
}

TEST_F(ThreadedPlugins, QgroupNumCapacityTooSmallAsOneThread) {
    std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, largeWords(9, kLarge, 5000)), makeDouble(4000)};
    const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
    const Outputs one = callWith("1", group, 5, in);
    EXPECT_FALSE(one.ok);
    EXPECT_EQ(one.errorId, "qgroupNum:capacityTooSmall");
    expectSameOutputs(one, callWith("4", group, 5, in));
    for (mxArray* input : inputs) mxDestroyArray(input);
}

// Texts of keys and queries, many misses (not-found lines) and repeats
// (duplicate lines) among them, and elements without text.
std::vector<Element> largeTexts(uint64_t seed, size_t count, uint64_t pool) {
    std::mt19937_64 random(seed);
    std::vector<Element> texts;
    for (size_t i = 0; i < count; ++i) {
        if (random() % 50 == 0) texts.push_back(random() % 2 ? kUnset : kNotText);
        else texts.push_back(T("t" + std::to_string(random() % pool) + (random() % 3 ? "" : "%s")));
    }
    return texts;
}

TEST_F(ThreadedPlugins, TextLookupsAnswerAndPrintAsOneThread) {
    // Few keys (the threaded query pass alone) and many (the threaded key
    // pass too), with repeats among them.
    for (const char* name : {"qindexTextRef", "qindexText"})
    for (size_t keys : {size_t{3000}, kLarge}) {
        SCOPED_TRACE(std::string(name) + " keys " + std::to_string(keys));
        standin::Plugin plugin = loadPlugin(name);
        std::vector<mxArray*> inputs{makeCell(largeTexts(1, keys, keys - keys / 8)),
                                     makeCell(largeTexts(2, kLarge, 2 * keys))};
        const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
        const size_t held = standin::liveArrays();
        const Outputs one = callWith("1", plugin, 1, in);
        ASSERT_TRUE(one.ok) << one.errorId;
        EXPECT_NE(one.console.find("not found"), std::string::npos);
        expectSameOutputs(one, callWith("6", plugin, 1, in));
        expectNothingLeft(held);
        {
            ThreadSetting setting("3");
            expectEveryFailedAllocationEndsCleanly(plugin, in, 3);
        }
        for (mxArray* input : inputs) mxDestroyArray(input);
        standin::unload(&plugin);
    }
}

// Every allocation of a threaded call failing in turn: the host's error ends
// the call with nothing left behind, and the next call answers as before.
TEST_F(ThreadedPlugins, EveryFailedAllocationOfAThreadedCallEndsCleanly) {
    ThreadSetting setting("4");
    std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, largeWords(21, kLarge, 3000)),
                                 makeWords(mxINT64_CLASS, largeWords(22, kLarge, 6000))};
    // The table, the chunks' counts, the lines of the repeats, the answers.
    expectEveryFailedAllocationEndsCleanly(num, {inputs[0], inputs[1]}, 3);
    std::vector<mxArray*> groupInputs{makeWords(mxINT64_CLASS, largeWords(23, kLarge, 3000)),
                                      makeDouble(static_cast<double>(kLarge))};
    const size_t held = standin::liveArrays();
    standin::failAllocation(0);
    standin::CallResult good = standin::call(group, 5, {groupInputs[0], groupInputs[1]});
    ASSERT_TRUE(good.ok);
    const uint64_t allocations = standin::countedAllocations();
    for (mxArray* output : good.outputs) mxDestroyArray(output);
    for (uint64_t n = 1; n <= allocations; ++n) {
        standin::failAllocation(n);
        standin::CallResult failed = standin::call(group, 5, {groupInputs[0], groupInputs[1]});
        ASSERT_FALSE(failed.ok) << "allocation " << n;
        ASSERT_EQ(failed.errorId, "standin:outOfMemory") << "allocation " << n;
        ASSERT_EQ(standin::liveBlocks(), 0u) << "allocation " << n;
        ASSERT_EQ(standin::liveArrays(), held) << "allocation " << n;
    }
    standin::failAllocation(0);
    for (mxArray* input : inputs) mxDestroyArray(input);
    for (mxArray* input : groupInputs) mxDestroyArray(input);
}

}  // namespace
