// qgroupNum.mexa64 (or .mexw64), loaded and called as the host does.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "groupingcases.h"
#include "groupingmodel.h"
#include "hostcall.h"
#include "table/keytable.h"

namespace {

class QgroupNumHost : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, which is why the plugin is a static member: a
    // test leaves its effects on the same loaded plugin that the next one uses.
    static void SetUpTestSuite() { plugin = loadPlugin("qgroupNum"); }
    static void TearDownTestSuite() { standin::unload(&plugin); }
    // An armed allocation failure is state of the host, not of the test. Clearing it here also
    // covers a test that an ASSERT ended early, so the next test doesn't start with a failure
    // still waiting.
    void TearDown() override { standin::failAllocation(0); }
    static standin::Plugin plugin;
};

// A static data member that is only declared in its class needs this one definition outside it, or
// the program would not link.
standin::Plugin QgroupNumHost::plugin;

// The five columns of a successful call, each checked to be a real uint64
// column.
GroupColumns columnsOf(const standin::CallResult& result) {
    GroupColumns g;
    // The order is that of the output slots and has to agree with kGroupColumnNames and with
    // column(k), because all of them are indexed by the same k.
    std::vector<uint64_t>* all[] = {&g.distinctValues, &g.firstPositions, &g.groupNumbers,
                                    &g.groupCounts, &g.groupedPositions};
    // Bounded by both counts, so a call made with fewer outputs fills just the leading columns.
    // With two outputs, distinctValues and firstPositions are filled and the other three stay
    // empty.
    for (size_t k = 0; k < 5 && k < result.outputs.size(); ++k) {
        const mxArray* out = result.outputs[k];
        EXPECT_NE(out, nullptr) << kGroupColumnNames[k];
        // EXPECT_NE records the failure but lets the function run on, so a null slot must be
        // skipped before its class and size are read.
        if (!out) continue;
        EXPECT_EQ(mxGetClassID(out), mxUINT64_CLASS) << kGroupColumnNames[k];
        EXPECT_FALSE(mxIsComplex(out)) << kGroupColumnNames[k];
        EXPECT_EQ(mxGetN(out), 1u) << kGroupColumnNames[k];
        *all[k] = wordsOf(out);
    }
    return g;
}

TEST_F(QgroupNumHost, ReportsItsReleaseAndInterface) {
    EXPECT_TRUE(plugin.reportsRelease);
    EXPECT_EQ(plugin.release, expectedRelease(0x0002016Bu));
    EXPECT_EQ(plugin.apiVersion, 0x07300000u);
}

// Both classes get the same words and the same expected columns: grouping goes by the 8 bytes, so
// whether a word is read as signed or unsigned must make no difference.
TEST_F(QgroupNumHost, GroupsEveryCaseForBothIntegerClasses) {
    for (mxClassID classId : {mxINT64_CLASS, mxUINT64_CLASS}) {
        for (const GroupCase& c : groupingCases()) {
            SCOPED_TRACE(std::string(c.name) + (classId == mxINT64_CLASS ? " int64" : " uint64"));
            std::vector<mxArray*> inputs{makeWords(classId, c.values, c.rows), makeDouble(c.capacity)};
            standin::CallResult result = standin::call(plugin, 5, {inputs[0], inputs[1]});
            // Stands ahead of the branch on purpose: the function prints nothing, whether the call
            // succeeds or fails.
            EXPECT_EQ(result.console, "");
            if (c.tooSmall) {
                EXPECT_FALSE(result.ok);
                EXPECT_EQ(result.errorId, "qgroupNum:capacityTooSmall");
            } else {
                // The two ASSERTs guard the lines below, which read the outputs; the column
                // comparisons use EXPECT so that one run reports every column that differs.
                ASSERT_TRUE(result.ok) << result.errorId << ": " << result.errorMessage;
                ASSERT_EQ(result.outputs.size(), 5u);
                const GroupColumns got = columnsOf(result);
                for (int k = 0; k < 5; ++k)
                    EXPECT_EQ(got.column(k), c.expected.column(k)) << kGroupColumnNames[k];
            }
            destroyAll(result, inputs);
            // Asked after each case and not once at the end, so that a leak is reported under the
            // trace of the case and class that caused it.
            expectNothingLeft(0);
        }
    }
}

TEST_F(QgroupNumHost, FewerOutputsFillOnlyTheSlotsTheCallerHas) {
    const GroupCase example = groupingCases()[0];
    std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, example.values), makeDouble(example.capacity)};
    // The inputs are made once and reused for all six calls, so a call that changed or freed them
    // would spoil the calls after it.
    for (int nlhs : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(nlhs);
        standin::CallResult result = standin::call(plugin, nlhs, {inputs[0], inputs[1]});
        ASSERT_TRUE(result.ok) << result.errorId;
        // A call with nlhs 0 still yields one output, as a host does to set its default answer. So
        // 0 and 1 both expect one slot, and 5 expects five.
        ASSERT_EQ(result.outputs.size(), static_cast<size_t>(std::max(nlhs, 1)));
        const GroupColumns got = columnsOf(result);
        for (size_t k = 0; k < result.outputs.size(); ++k)
            EXPECT_EQ(got.column(static_cast<int>(k)), example.expected.column(static_cast<int>(k)))
                << kGroupColumnNames[k];
        // Only the outputs go here, because the next round needs the inputs again. The leftover
        // check therefore allows for exactly the two input arrays.
        for (mxArray* output : result.outputs) mxDestroyArray(output);
        // The arrays of the slots not given were released with the call.
        expectNothingLeft(inputs.size());
    }
    for (mxArray* input : inputs) mxDestroyArray(input);
}

TEST_F(QgroupNumHost, DoubleValuesGroupByTheirWordsAndAnyNumericCapacityCounts) {
    // 0 and -0 differ in their sign bit, so they are two groups.
    const double values[] = {1.5, -0.0, 0.0, 1.5, -0.0};
    std::vector<uint64_t> words(5);
    // Copies the bit patterns and converts nothing. A cast to uint64_t would turn 1.5 into 1 and
    // both zeros into 0, and the sign bit that separates the groups would be lost.
    std::memcpy(words.data(), values, sizeof values);
    for (mxClassID capacityClass : {mxDOUBLE_CLASS, mxINT64_CLASS, mxUINT8_CLASS, mxSINGLE_CLASS}) {
        SCOPED_TRACE(capacityClass);
        // The matrix is made by class, so its single element must be written through a pointer of
        // the matching C++ type; that is why there is one branch per class below.
        mxArray* capacity = mxCreateNumericMatrix_730(1, 1, capacityClass, mxREAL);
        if (capacityClass == mxDOUBLE_CLASS) *static_cast<double*>(mxGetData(capacity)) = 3;
        if (capacityClass == mxINT64_CLASS) *static_cast<int64_t*>(mxGetData(capacity)) = 3;
        if (capacityClass == mxUINT8_CLASS) *static_cast<uint8_t*>(mxGetData(capacity)) = 3;
        // The fraction is deliberate: a capacity that isn't whole is accepted as long as it covers
        // the three groups, and the answers are the same as for 3.
        if (capacityClass == mxSINGLE_CLASS) *static_cast<float*>(mxGetData(capacity)) = 3.5f;
        std::vector<mxArray*> inputs{makeWords(mxDOUBLE_CLASS, words), capacity};
        standin::CallResult result = standin::call(plugin, 5, {inputs[0], inputs[1]});
        ASSERT_TRUE(result.ok) << result.errorId;
        const GroupColumns got = columnsOf(result);
        // Distinct values come in order of first appearance, not sorted, so they are simply the
        // first three words.
        EXPECT_EQ(got.distinctValues, (std::vector<uint64_t>{words[0], words[1], words[2]}));
        EXPECT_EQ(got.groupNumbers, (std::vector<uint64_t>{1, 2, 3, 1, 2}));
        EXPECT_EQ(got.groupCounts, (std::vector<uint64_t>{2, 2, 1}));
        EXPECT_EQ(got.groupedPositions, (std::vector<uint64_t>{1, 4, 2, 5, 3}));
        destroyAll(result, inputs);
        expectNothingLeft(0);
    }
}

TEST_F(QgroupNumHost, RandomValuesMatchTheModel) {
    // The fixed seed gives the same 20000 values in each run, so a failure can be repeated.
    std::mt19937_64 random(5);
    std::vector<uint64_t> values(20000);
    // The remainder is made signed before 1000 is taken off, which gives -1000 to 1000. Negative
    // values then wrap to large words, so both ends of the uint64 range occur. With 2001 possible
    // values and 20000 draws, most values repeat about ten times.
    for (uint64_t& v : values) v = static_cast<uint64_t>(static_cast<int64_t>(random() % 2001) - 1000);
    const size_t d = modelGroupCount(values);
    // The first capacity fits the distinct values exactly, with no room to spare, and would expose
    // an off-by-one in the limit. The second leaves 17 unused places, which must not show in the
    // columns.
    for (size_t capacity : {d, d + 17}) {
        SCOPED_TRACE(capacity);
        // With 100 rows the 20000 values form a 100-by-200 matrix, so the positions must run
        // through the whole matrix and not through one column of it.
        std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, values, 100),
                                     makeDouble(static_cast<double>(capacity))};
        standin::CallResult result = standin::call(plugin, 5, {inputs[0], inputs[1]});
        ASSERT_TRUE(result.ok) << result.errorId;
        const GroupColumns got = columnsOf(result);
        const GroupColumns model = modelGrouping(values, capacity);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(got.column(k), model.column(k)) << kGroupColumnNames[k];
        // A second check that looks at the result against the input values rather than against the
        // model's columns; an empty text means that it found nothing wrong.
        EXPECT_EQ(groupingViolation(values, capacity, got), "");
        destroyAll(result, inputs);
        expectNothingLeft(0);
    }
}

// The least power of two whose entry array of the key table's NumEntry
// records overflows size_t, while its arrays of words still fit: 2^60 for its
// 16-byte records.
double entriesOverflowCapacity() {
    // Ends as the whole part of the base-2 logarithm of the record size. For 16 bytes the shifted
    // values 2, 4, 8 and 16 pass and 32 stops the loop, so bits is 4. The result is 2^60: times 16
    // it is 2^64, one past size_t, while times 8 it is 2^63 and still fits.
    int bits = 0;
    while ((size_t{2} << bits) <= sizeof(NumEntry)) ++bits;
    return std::ldexp(1.0, 64 - bits);
}

// Every call that fails on its arguments, before anything is allocated.
std::vector<BadCall> argumentErrors() {
    // A maker and not an array: the inputs of a call are destroyed after it, so each call must
    // build its own.
    auto words = [] { return makeWords(mxINT64_CLASS, {1, 2, 1}); };
    auto with = [&](std::function<mxArray*()> values, std::function<mxArray*()> capacity) {
        // Captures the two makers by value, because the returned function is stored in the table
        // and runs long after the parameters of this lambda are gone.
        return [=] { return std::vector<mxArray*>{values(), capacity()}; };
    };
    auto capacityOf = [](double x) { return [=] { return makeDouble(x); }; };
    auto numeric = [](mxClassID classId, size_t rows, size_t cols, mxComplexity complexity) {
        return [=] { return mxCreateNumericMatrix_730(rows, cols, classId, complexity); };
    };
    const std::function<mxArray*()> two = capacityOf(2);
    const double inf = std::numeric_limits<double>::infinity();
    // A single input has no row, since capacity may be left out. The capacity rows mark two
    // limits: 2^64 and above, negatives and NaN are no capacity at all (badCapacity), while 2^63
    // and the last double below 2^64, which is 2^64 - 2048, are valid numbers whose arrays cannot
    // be sized (capacityTooLarge).
    return {
        {"NoInputs", 5, [] { return std::vector<mxArray*>{}; }, "qgroupNum:notEnoughInputs"},
        {"ThreeInputs", 5,
         [=] {
             return std::vector<mxArray*>{words(), two(), two()};
         },
         "qgroupNum:tooManyInputs"},
        {"SixOutputs", 6, with(words, two), "qgroupNum:tooManyOutputs"},
        {"ValuesInt32", 5, with(numeric(mxINT32_CLASS, 1, 3, mxREAL), two), "qgroupNum:valuesNotInt64"},
        {"ValuesSingle", 5, with(numeric(mxSINGLE_CLASS, 1, 3, mxREAL), two), "qgroupNum:valuesNotInt64"},
        {"ValuesChar", 5, with([] { return mxCreateString("abc"); }, two), "qgroupNum:valuesNotInt64"},
        {"ValuesLogical", 5, with([] { return mxCreateLogicalMatrix(1, 3); }, two),
         "qgroupNum:valuesNotInt64"},
        {"ValuesCell", 5, with([] { return mxCreateCellMatrix(1, 3); }, two), "qgroupNum:valuesNotInt64"},
        {"ValuesStruct", 5, with([] { return mxCreateStructMatrix(1, 1, 0, nullptr); }, two),
         "qgroupNum:valuesNotInt64"},
        {"ValuesSparse", 5, with([] { return mxCreateSparse(3, 1, 3, mxREAL); }, two),
         "qgroupNum:valuesNotInt64"},
        {"ValuesComplex", 5, with(numeric(mxINT64_CLASS, 1, 3, mxCOMPLEX), two), "qgroupNum:valuesNotInt64"},
        {"CapacityRow", 5, with(words, numeric(mxDOUBLE_CLASS, 1, 2, mxREAL)), "qgroupNum:capacityNotScalar"},
        {"CapacityEmpty", 5, with(words, numeric(mxDOUBLE_CLASS, 0, 0, mxREAL)),
         "qgroupNum:capacityNotScalar"},
        {"CapacityChar", 5, with(words, [] { return mxCreateString("5"); }), "qgroupNum:capacityNotScalar"},
        {"CapacityLogical", 5, with(words, [] { return mxCreateLogicalMatrix(1, 1); }),
         "qgroupNum:capacityNotScalar"},
        {"CapacityCell", 5, with(words, [] { return mxCreateCellMatrix(1, 1); }),
         "qgroupNum:capacityNotScalar"},
        {"CapacityComplex", 5, with(words, numeric(mxDOUBLE_CLASS, 1, 1, mxCOMPLEX)),
         "qgroupNum:capacityNotScalar"},
        {"CapacitySparse", 5, with(words, [] { return mxCreateSparse(1, 1, 1, mxREAL); }),
         "qgroupNum:capacityNotScalar"},
        {"CapacityNaN", 5, with(words, capacityOf(std::nan(""))), "qgroupNum:badCapacity"},
        {"CapacityMinusOne", 5, with(words, capacityOf(-1)), "qgroupNum:badCapacity"},
        {"CapacityMinusInf", 5, with(words, capacityOf(-inf)), "qgroupNum:badCapacity"},
        {"CapacityInf", 5, with(words, capacityOf(inf)), "qgroupNum:badCapacity"},
        {"CapacityTwoTo64", 5, with(words, capacityOf(std::ldexp(1.0, 64))), "qgroupNum:badCapacity"},
        {"CapacityTwoTo63", 5, with(words, capacityOf(std::ldexp(1.0, 63))), "qgroupNum:capacityTooLarge"},
        {"CapacityJustBelowTwoTo64", 5, with(words, capacityOf(std::nextafter(std::ldexp(1.0, 64), 0.0))),
         "qgroupNum:capacityTooLarge"},
        {"CapacityEntriesOverflow", 5, with(words, capacityOf(entriesOverflowCapacity())),
         "qgroupNum:capacityTooLarge"},
    };
}

TEST_F(QgroupNumHost, CallsOutsideTheFormRaiseIdentifiedErrors) {
    expectBadCallsFail(plugin, argumentErrors());
    // Kept out of argumentErrors because it depends on the contents of the values: three distinct
    // words over a capacity of 2 show only while grouping, whereas that list holds errors raised
    // before any allocation.
    expectBadCallsFail(plugin, {{"CapacityTooSmall", 5, [] {
                                     return std::vector<mxArray*>{makeWords(mxUINT64_CLASS, {4, 5, 6}),
                                                                  makeDouble(2)};
                                 },
                                 "qgroupNum:capacityTooSmall"}});
    // The host goes on after every error.
    std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, {3, 3}), makeDouble(1)};
    standin::CallResult result = standin::call(plugin, 5, {inputs[0], inputs[1]});
    // Two equal values fit a capacity of 1, which gives one group with a count of 2.
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(columnsOf(result).groupCounts, std::vector<uint64_t>{2});
    destroyAll(result, inputs);
}

TEST_F(QgroupNumHost, ArgumentErrorsComeBeforeAnyAllocation) {
    for (const BadCall& bad : argumentErrors()) {
        SCOPED_TRACE(bad.name);
        std::vector<mxArray*> inputs = bad.inputs();
        // Placed after the inputs are built so that the count starts from zero here and takes in
        // the call's own allocations, not those of the inputs.
        standin::failAllocation(0);
        // The iterator pair builds a vector of const pointers, as the call expects; a vector of
        // mxArray* doesn't convert to one by itself.
        standin::CallResult result =
            standin::call(plugin, bad.nlhs, std::vector<const mxArray*>(inputs.begin(), inputs.end()));
        EXPECT_EQ(result.errorId, bad.id);
        EXPECT_EQ(standin::countedAllocations(), 0u);
        destroyAll(result, inputs);
    }
}

// A capacity whose blocks the system cannot give ends the call with the
// function's own error before the host is asked (the host's own error names
// no identifier), and nothing is left behind; the host goes on. Not under
// wine, which reserves any size of block it is asked for and so lets the
// call go on to fill it.
#if !defined(_WIN32)
TEST_F(QgroupNumHost, CapacityPastMemoryIsOutOfMemory) {
    // A baseline taken before the inputs exist, so the later comparison adds inputs.size() for the
    // two arrays still alive at that point.
    const size_t held = standin::liveArrays();
    // Both sizes pass the overflow check and fail only when memory is asked for: 1e16 entries of
    // 16 bytes are 1.6e17 bytes, well below 2^64. With just two values to group, the capacity
    // alone causes the failure.
    for (double capacity : {1e13, 1e16}) {
        std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, {5, 5}), makeDouble(capacity)};
        standin::CallResult failed = standin::call(plugin, 5, {inputs[0], inputs[1]});
        EXPECT_FALSE(failed.ok) << capacity;
        EXPECT_EQ(failed.errorId, "qgroupNum:outOfMemory") << capacity;
        EXPECT_NE(failed.errorMessage.find("could not be had"), std::string::npos) << failed.errorMessage;
        EXPECT_EQ(standin::liveBlocks(), 0u) << capacity;
        EXPECT_EQ(standin::liveArrays(), held + inputs.size()) << capacity;
        for (mxArray* input : inputs) mxDestroyArray(input);
    }
    std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, {5, 5}), makeDouble(4)};
    standin::CallResult good = standin::call(plugin, 5, {inputs[0], inputs[1]});
    ASSERT_TRUE(good.ok);
    destroyAll(good, inputs);
    expectNothingLeft(0);
}
#endif

TEST_F(QgroupNumHost, EveryFailedAllocationEndsTheCallCleanly) {
    // Enough distinct values for the table to grow several times.
    std::vector<uint64_t> values;
    // Indexes 0 to 2499 give 2500 distinct words and the last 500 repeat the first ones, so a
    // capacity of 2600 is enough and the call can fail only through an allocation.
    for (uint64_t i = 0; i < 3000; ++i) values.push_back(i % 2500 * 7919);
    std::vector<mxArray*> inputs{makeWords(mxUINT64_CLASS, values), makeDouble(2600)};
    // Taken after the inputs are made, so it already includes them and the loop below can compare
    // with it directly.
    const size_t held = standin::liveArrays();

    standin::failAllocation(0);
    standin::CallResult good = standin::call(plugin, 5, {inputs[0], inputs[1]});
    ASSERT_TRUE(good.ok);
    const GroupColumns expected = columnsOf(good);
    // The undisturbed call sets the range of the loop: each allocation it makes is later failed in
    // turn.
    const uint64_t allocations = standin::countedAllocations();
    // Three blocks, five outputs and the table's own storage, one slot array.
    ASSERT_EQ(allocations, 8u + 1u);
    for (mxArray* output : good.outputs) mxDestroyArray(output);

    // Starts at 1, because 0 stands for no failure. Round n lets n - 1 allocations succeed, so the
    // clean-up is tried with a different set of blocks and arrays already held.
    for (uint64_t n = 1; n <= allocations; ++n) {
        standin::failAllocation(n);
        standin::CallResult failed = standin::call(plugin, 5, {inputs[0], inputs[1]});
        ASSERT_FALSE(failed.ok) << "allocation " << n;
        // An allocation refused by the host carries the host's identifier, unlike the
        // qgroupNum:outOfMemory that the function raises itself for a capacity past memory.
        ASSERT_EQ(failed.errorId, "standin:outOfMemory") << "allocation " << n;
        ASSERT_EQ(standin::liveBlocks(), 0u) << "allocation " << n;
        ASSERT_EQ(standin::liveArrays(), held) << "allocation " << n;
    }
    // And the host goes on, with the same answers as before.
    standin::failAllocation(0);
    standin::CallResult again = standin::call(plugin, 5, {inputs[0], inputs[1]});
    ASSERT_TRUE(again.ok);
    const GroupColumns got = columnsOf(again);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(got.column(k), expected.column(k)) << kGroupColumnNames[k];
    destroyAll(again, inputs);
    expectNothingLeft(0);
}

// Capacity left out is numel(values), which always suffices: the same five
// columns as with that capacity given.
TEST_F(QgroupNumHost, CapacityLeftOutIsTheNumberOfValues) {
    for (const GroupCase& c : groupingCases()) {
        // These cases describe a capacity that was given and fell short; with none given there is
        // nothing to fall short.
        if (c.tooSmall) continue;
        SCOPED_TRACE(c.name);
        std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, c.values, c.rows)};
        standin::CallResult result = standin::call(plugin, 5, {inputs[0]});
        ASSERT_TRUE(result.ok) << result.errorId << ": " << result.errorMessage;
        const GroupColumns got = columnsOf(result);
        // The model is run anew with numel(values) because the expected columns stored in the case
        // belong to the capacity stored there.
        const GroupColumns model = modelGrouping(c.values, c.values.size());
        for (int k = 0; k < 5; ++k) EXPECT_EQ(got.column(k), model.column(k)) << kGroupColumnNames[k];
        EXPECT_EQ(result.console, "");
        destroyAll(result, inputs);
        expectNothingLeft(0);
    }
}

// Errors name what the call received and what to do; a capacity too small
// says how many distinct values there are, counted past it.
TEST_F(QgroupNumHost, ErrorMessagesNameWhatWasReceived) {
    struct Row {
        const char* name;
        std::function<std::vector<mxArray*>()> inputs;
        std::string id;
        // Fragments that must each occur somewhere in the message. They are looked up separately,
        // so text between them, such as a computed size, may vary.
        std::vector<std::string> parts;
    };
    std::vector<uint64_t> twelve;
    // Forty values with 12 distinct ones. The message has to say 12 and not 3, so counting must go
    // on after the capacity of 2 is passed.
    for (uint64_t v = 0; v < 40; ++v) twelve.push_back(v % 12 * 1000003);
    std::vector<uint64_t> manyDistinct;
    // Multiplying by an odd number modulo 2^64 maps different inputs to different words, so all
    // 70000 are distinct. That exceeds 65539, which is the capacity of 3 plus 65536, where the
    // message stops giving an exact count.
    for (uint64_t v = 0; v < 70000; ++v) manyDistinct.push_back(v * 0x9E3779B97F4A7C15u);
    const std::vector<Row> rows = {
        {"TwelveOverTwo",
         [&] {
             return std::vector<mxArray*>{makeWords(mxINT64_CLASS, twelve), makeDouble(2)};
         },
         "qgroupNum:capacityTooSmall",
         {"Values hold 12 distinct values, more than capacity 2; numel(values) always suffices."}},
        {"OneOverZero",
         [&] {
             // Zero is a value like any other here, so two zeros make one group and already exceed
             // a capacity of 0. This row also covers the singular wording.
             return std::vector<mxArray*>{makeWords(mxINT64_CLASS, {0, 0}), makeDouble(0)};
         },
         "qgroupNum:capacityTooSmall",
         {"Values hold 1 distinct value, more than capacity 0"}},
        {"PastTheCount",
         [&] {
             return std::vector<mxArray*>{makeWords(mxUINT64_CLASS, manyDistinct), makeDouble(3)};
         },
         "qgroupNum:capacityTooSmall",
         {"Values hold more than 65539 distinct values, more than capacity 3"}},
        {"ValuesInt32",
         [&] { return std::vector<mxArray*>{mxCreateNumericMatrix_730(2, 3, mxINT32_CLASS, mxREAL)}; },
         "qgroupNum:valuesNotInt64",
         {"got a 2x3 int32 array", "int64(values)"}},
        {"ValuesString",
         [&] {
             return std::vector<mxArray*>{standin::makeStrings(1, 2, {"a", "b"})};
         },
         "qgroupNum:valuesNotInt64",
         {"got a 1x2 string array", "qindexTextRef(values, values, 'quiet')"}},
        {"CapacityRow",
         [&] {
             return std::vector<mxArray*>{makeWords(mxINT64_CLASS, {1}),
                                          mxCreateDoubleMatrix_730(1, 2, mxREAL)};
         },
         "qgroupNum:capacityNotScalar",
         {"got a 1x2 double array"}},
        {"CapacityNaN",
         [&] {
             return std::vector<mxArray*>{makeWords(mxINT64_CLASS, {1}), makeDouble(std::nan(""))};
         },
         "qgroupNum:badCapacity",
         {"got NaN."}},
        {"CapacityMinusTwo",
         [&] {
             // The value is -2.5 so that the message must show the number as received, without
             // rounding it.
             return std::vector<mxArray*>{makeWords(mxINT64_CLASS, {1}), makeDouble(-2.5)};
         },
         "qgroupNum:badCapacity",
         {"got -2.5."}},
        {"CapacityTooLarge",
         [&] {
             // 2^63 is exact as a double and must be printed with all its digits, not in exponent
             // form. The size before EB is left out of the fragments.
             return std::vector<mxArray*>{makeWords(mxINT64_CLASS, {1, 2, 3}),
                                          makeDouble(std::ldexp(1.0, 63))};
         },
         "qgroupNum:capacityTooLarge",
         {"Capacity 9223372036854775808 would take ",
          " EB, more",
          "more than memory can hold; numel(values), here 3, always suffices."}},
        {"NoInputs", [] { return std::vector<mxArray*>{}; }, "qgroupNum:notEnoughInputs", {"got none."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<mxArray*> inputs = row.inputs();
        standin::CallResult result =
            standin::call(plugin, 5, std::vector<const mxArray*>(inputs.begin(), inputs.end()));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.errorId, row.id);
        for (const std::string& part : row.parts)
            EXPECT_NE(result.errorMessage.find(part), std::string::npos)
                << result.errorMessage << "\nlacks: " << part;
        // Runs after failed calls too: the inputs stay the caller's whatever the outcome, and they
        // must be gone before the check for leftovers.
        destroyAll(result, inputs);
        expectNothingLeft(0);
    }
}

}  // namespace
