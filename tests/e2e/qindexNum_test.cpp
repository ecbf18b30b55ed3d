// qindexNum.mexa64 (or .mexw64), loaded and called as the host does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "hostcall.h"
#include "numcases.h"

namespace {

class QindexNumHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plugin = loadPlugin("qindexNum"); }
    static void TearDownTestSuite() { standin::unload(&plugin); }
    // Disarms a failure that a test may have left set, also when an ASSERT cut it short; the host
    // keeps that setting from one test to the next.
    void TearDown() override { standin::failAllocation(0); }

    // The answers of one good call; the inputs stay the caller's.
    static std::vector<double> answersOf(const mxArray* keys, const mxArray* queries) {
        standin::CallResult result = standin::call(plugin, 1, {keys, queries});
        EXPECT_TRUE(result.ok) << result.errorId << ": " << result.errorMessage;
        // EXPECT_TRUE doesn't stop the function, and a failed call has no output to read. The
        // empty vector then fails the caller's own comparison.
        if (!result.ok) return {};
        // The numbers are copied out before the output array is destroyed on the next line.
        std::vector<double> answers = doublesOf(result.outputs[0]);
        for (mxArray* output : result.outputs) mxDestroyArray(output);
        return answers;
    }

    static standin::Plugin plugin;
};

standin::Plugin QindexNumHost::plugin;

mxClassID classIdOf(WordClass wordClass) {
    switch (wordClass) {
        case WordClass::Int64: return mxINT64_CLASS;
        case WordClass::Uint64: return mxUINT64_CLASS;
        case WordClass::Double: return mxDOUBLE_CLASS;
    }
    // Reached only by a value that is none of the three enumerators; without it the function would
    // end with no result.
    return mxUNKNOWN_CLASS;
}

TEST_F(QindexNumHost, ReportsItsReleaseAndInterface) {
    EXPECT_TRUE(plugin.reportsRelease);
    EXPECT_EQ(plugin.release, expectedRelease(0x0002020Au));
    EXPECT_EQ(plugin.apiVersion, 0x07300000u);
}

TEST_F(QindexNumHost, AnswersEveryCaseWithItsConsoleLines) {
    for (const NumCase& c : numLookupCases()) {
        SCOPED_TRACE(c.name);
        // Keys are given without a row count and queries with the one of the case, so the cases
        // vary the shape of the queries; the shape of the keys has its own test.
        std::vector<mxArray*> inputs{makeWords(classIdOf(c.keyClass), c.keys),
                                     makeWords(classIdOf(c.queryClass), c.queries, c.queryRows)};
        standin::CallResult result = standin::call(plugin, 1, {inputs[0], inputs[1]});
        ASSERT_TRUE(result.ok) << result.errorId << ": " << result.errorMessage;
        ASSERT_EQ(result.outputs.size(), 1u);
        const mxArray* answers = result.outputs[0];
        EXPECT_EQ(mxGetClassID(answers), mxDOUBLE_CLASS);
        EXPECT_FALSE(mxIsComplex(answers));
        // The answers form one column with a row per query, whatever the shape of the queries was.
        EXPECT_EQ(mxGetM(answers), c.answers.size());
        EXPECT_EQ(mxGetN(answers), 1u);
        const std::vector<double> got = doublesOf(answers);
        // Limited by both lengths because the size check above doesn't stop the test; a short
        // result must not be read past its end.
        for (size_t r = 0; r < c.answers.size() && r < got.size(); ++r)
            EXPECT_TRUE(sameAnswer(got[r], c.answers[r])) << "row " << r << ": " << got[r];
        EXPECT_EQ(result.console, c.console);
        destroyAll(result, inputs);
        expectNothingLeft(0);
    }
}

TEST_F(QindexNumHost, KeyShapePlaysNoPart) {
    const std::vector<uint64_t> keys{W(-3), 0, 11, kHigh, 11, 4};
    const std::vector<uint64_t> queries{4, kHigh, 11, W(-3), 0, 12};
    // Zeros and repeats take no number, so W(-3) is 1, 11 is 2, kHigh is 3 and 4 is 4. The queries
    // ask for them in reverse, then for 0, which misses although it stands among the keys, and for
    // 12, which is absent.
    const std::vector<double> expected{4, 3, 2, 1, kMiss, kMiss};
    mxArray* q = makeWords(mxINT64_CLASS, queries, 2);  // a 2-by-3 matrix
    // The same six keys as a row (1-by-6), a column (6-by-1) and a matrix (2-by-3).
    for (size_t rows : {size_t{1}, keys.size(), size_t{2}}) {
        SCOPED_TRACE("keys of " + std::to_string(rows) + " rows");
        mxArray* k = makeWords(mxINT64_CLASS, keys, rows);
        const std::vector<double> got = answersOf(k, q);
        // An ASSERT, because the loop below indexes expected by the length of got.
        ASSERT_EQ(got.size(), expected.size());
        for (size_t r = 0; r < got.size(); ++r)
            EXPECT_TRUE(sameAnswer(got[r], expected[r])) << "row " << r << ": " << got[r];
        mxDestroyArray(k);
    }
    mxDestroyArray(q);
    expectNothingLeft(0);
}

TEST_F(QindexNumHost, NoOutputRequestedStillFillsTheOneSlot) {
    std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, {8}), makeWords(mxINT64_CLASS, {8})};
    // Asking for no output still leaves one slot to fill, so the call must return its answers
    // there.
    standin::CallResult result = standin::call(plugin, 0, {inputs[0], inputs[1]});
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.outputs.size(), 1u);
    EXPECT_EQ(doublesOf(result.outputs[0]), std::vector<double>{1});
    destroyAll(result, inputs);
}

TEST_F(QindexNumHost, CallsOutsideTheFormRaiseIdentifiedErrors) {
    using Maker = std::function<mxArray*()>;
    auto words = [] { return makeWords(mxINT64_CLASS, {1, 2}); };
    // Every array that is not a full real run of 8-byte words.
    const std::vector<std::pair<std::string, Maker>> notWords = {
        {"Int32", [] { return mxCreateNumericMatrix_730(1, 2, mxINT32_CLASS, mxREAL); }},
        {"Uint8", [] { return mxCreateNumericMatrix_730(1, 2, mxUINT8_CLASS, mxREAL); }},
        {"Single", [] { return mxCreateNumericMatrix_730(1, 2, mxSINGLE_CLASS, mxREAL); }},
        {"Char", [] { return mxCreateString("ab"); }},
        {"Logical", [] { return mxCreateLogicalMatrix(1, 2); }},
        {"Cell", [] { return mxCreateCellMatrix(1, 2); }},
        {"Struct", [] { return mxCreateStructMatrix(1, 2, 0, nullptr); }},
        {"Sparse", [] { return mxCreateSparse(2, 2, 2, mxREAL); }},
        {"ComplexDouble", [] { return mxCreateDoubleMatrix_730(1, 2, mxCOMPLEX); }},
        {"ComplexInt64", [] { return mxCreateNumericMatrix_730(1, 2, mxINT64_CLASS, mxCOMPLEX); }},
        {"FunctionHandle", [] { return mxCreateNumericMatrix_730(1, 1, mxFUNCTION_CLASS, mxREAL); }},
        {"String",
         [] {
             return standin::makeStrings(1, 2, {"1", "2"});
         }},
    };
    // The rows also fix the order of the checks. A third input of the wrong kind is a bad option
    // and not one input too many; that error starts with the fourth, even when the third is a
    // valid 'quiet'.
    std::vector<BadCall> calls = {
        {"NoInputs", 1, [] { return std::vector<mxArray*>{}; }, "qindexNum:notEnoughInputs"},
        {"OneInput", 1, [&] { return std::vector<mxArray*>{words()}; }, "qindexNum:notEnoughInputs"},
        {"ThreeInputs", 1,
         [&] {
             return std::vector<mxArray*>{words(), words(), words()};
         },
         "qindexNum:badOption"},
        {"ThreeOutputs", 3,
         [&] {
             return std::vector<mxArray*>{words(), words()};
         },
         "qindexNum:tooManyOutputs"},
        {"FourInputs", 1,
         [&] {
             return std::vector<mxArray*>{words(), words(), mxCreateString("quiet"), words()};
         },
         "qindexNum:tooManyInputs"},
        {"ThirdInputWords", 1,
         [&] {
             return std::vector<mxArray*>{words(), words(), words()};
         },
         "qindexNum:badOption"},
        {"UnknownOption", 1,
         [&] {
             return std::vector<mxArray*>{words(), words(), mxCreateString("silent")};
         },
         "qindexNum:badOption"},
        {"UnknownStringOption", 1,
         [&] {
             // One letter more than the real option: the whole text has to match, not just its
             // beginning.
             return std::vector<mxArray*>{words(), words(), standin::makeStrings(1, 1, {"quiets"})};
         },
         "qindexNum:badOption"},
        // The count is checked before the classes.
        {"OneInt32Input", 1,
         [] { return std::vector<mxArray*>{mxCreateNumericMatrix_730(1, 2, mxINT32_CLASS, mxREAL)}; },
         "qindexNum:notEnoughInputs"},
    };
    for (const auto& [name, make] : notWords) {
        // Copies make into the closure, since the loop variable is gone by the time the calls run.
        // The reference to words is fine, as that lambda lives until the end of the test.
        calls.push_back({"Keys" + name, 1, [&, make = make] { return std::vector<mxArray*>{make(), words()}; },
                         "qindexNum:keysNotInt64"});
        calls.push_back({"Queries" + name, 1,
                         [&, make = make] { return std::vector<mxArray*>{words(), make()}; },
                         "qindexNum:queriesNotInt64"});
        // With both inputs wrong the error must name the keys, which fixes that they are checked
        // before the queries.
        calls.push_back({"Both" + name, 1,
                         [make = make] { return std::vector<mxArray*>{make(), make()}; },
                         "qindexNum:keysNotInt64"});
    }
    expectBadCallsFail(plugin, calls);
    // The host goes on after every error.
    mxArray* k = words();
    // One array serves as both keys and queries, so each word finds itself: 1 and 2.
    EXPECT_EQ(answersOf(k, k), (std::vector<double>{1, 2}));
    mxDestroyArray(k);
    expectNothingLeft(0);
}

TEST_F(QindexNumHost, EveryFailedAllocationEndsTheCallCleanly) {
    // Enough keys for the table to grow several times, with zeros and repeats.
    std::vector<uint64_t> keys, queries;
    // Every tenth key is zero, which makes 300 zeros. The others count down from the largest word
    // and start over at i = 2500, which leaves 2250 distinct nonzero keys and 450 repeats.
    for (uint64_t i = 0; i < 3000; ++i) keys.push_back(i % 10 == 0 ? 0 : W(-1) - i % 2500);
    // Steps of 23 mix hits and misses: where i is a multiple of 10, so is i * 23, and the keys
    // hold a zero in that place. That makes 10 misses among the 100 queries.
    for (uint64_t i = 0; i < 100; ++i) queries.push_back(W(-1) - i * 23);
    std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, keys), makeWords(mxINT64_CLASS, queries)};
    // The one block of the table's slot words and marks, then the answers.
    expectEveryFailedAllocationEndsCleanly(plugin, {inputs[0], inputs[1]}, 1);
    for (mxArray* input : inputs) mxDestroyArray(input);
    expectNothingLeft(0);
}

// The answers, positions and console of one call; the inputs are destroyed.
struct NumAnswered {
    bool ok = false;
    std::string errorId;
    std::string errorMessage;
    std::string console;
    // One vector per output slot, in slot order, copied so that it outlives the arrays of the
    // call.
    std::vector<std::vector<double>> outputs;
};

// Takes over the inputs: they are destroyed before it returns, so the caller must pass fresh
// arrays and not use them again.
NumAnswered callAndRelease(const standin::Plugin& plugin, int nlhs, std::vector<mxArray*> inputs) {
    standin::CallResult result =
        standin::call(plugin, nlhs, std::vector<const mxArray*>(inputs.begin(), inputs.end()));
    NumAnswered out{result.ok, result.errorId, result.errorMessage, result.console, {}};
    for (const mxArray* output : result.outputs) {
        EXPECT_NE(output, nullptr);
        // A null output is left out, so the callers' check on outputs.size() fails as well.
        if (output) out.outputs.push_back(doublesOf(output));
    }
    destroyAll(result, inputs);
    // Expects no array at all to be alive, so a caller must not hold others of its own across this
    // call.
    expectNothingLeft(0);
    return out;
}

TEST_F(QindexNumHost, QuietOptionPrintsNothingAndAnswersAlike) {
    for (const NumCase& c : numLookupCases()) {
        SCOPED_TRACE(c.name);
        // The unary plus turns the lambdas into plain function pointers; without it the three
        // would have different types and could not share one braced list. The makers cover a char
        // option, one in mixed case and a string, each built anew because the call destroys it.
        for (mxArray* (*flag)() :
             {+[] { return mxCreateString("quiet"); }, +[] { return mxCreateString("QuIeT"); },
              +[] { return standin::makeStrings(1, 1, {"Quiet"}); }}) {
            const NumAnswered got =
                callAndRelease(plugin, 1,
                               {makeWords(classIdOf(c.keyClass), c.keys),
                                makeWords(classIdOf(c.queryClass), c.queries, c.queryRows), flag()});
            ASSERT_TRUE(got.ok) << got.errorId << ": " << got.errorMessage;
            // Holds for all cases, also for those whose console text is not empty without the
            // option.
            EXPECT_EQ(got.console, "");
            ASSERT_EQ(got.outputs.size(), 1u);
            expectSameAnswers(got.outputs[0], c.answers);
        }
    }
}

// [ordinals, positions]: a zero key and a repeat before the match set the
// two apart; a miss is NaN in both.
TEST_F(QindexNumHost, PositionsAreWhereTheMatchedKeysFirstStand) {
    for (const NumCase& c : numLookupCases()) {
        SCOPED_TRACE(c.name);
        std::vector<double> firstPlaces;
        std::vector<uint64_t> firsts;
        // Rebuilds the numbering by plain search: a key counts if it is nonzero and not seen
        // before. Keys 0 7 7 0 9 give firsts 7 9 and firstPlaces 2 5, counted from 1.
        for (size_t i = 0; i < c.keys.size(); ++i)
            if (c.keys[i] != 0 && std::find(firsts.begin(), firsts.end(), c.keys[i]) == firsts.end()) {
                firsts.push_back(c.keys[i]);
                firstPlaces.push_back(static_cast<double>(i + 1));
            }
        std::vector<double> positions;
        // An answer is a place counted from 1, hence the minus 1: answer 2 reads firstPlaces[1],
        // which is 5 in the example above. NaN must be sorted out first, because converting it to
        // size_t is undefined.
        for (double answer : c.answers)
            positions.push_back(std::isnan(answer) ? kMiss : firstPlaces[static_cast<size_t>(answer) - 1]);
        const NumAnswered got = callAndRelease(plugin, 2,
                                               {makeWords(classIdOf(c.keyClass), c.keys),
                                                makeWords(classIdOf(c.queryClass), c.queries, c.queryRows)});
        ASSERT_TRUE(got.ok) << got.errorId << ": " << got.errorMessage;
        ASSERT_EQ(got.outputs.size(), 2u);
        expectSameAnswers(got.outputs[0], c.answers);
        expectSameAnswers(got.outputs[1], positions);
        EXPECT_EQ(got.console, c.console);
    }
    // A hand-made case in which both outputs differ: 9 is the second distinct key but stands at
    // position 5, and 7 is the first but stands at 2. Zero misses in both outputs although the
    // keys hold it twice.
    const NumAnswered got = callAndRelease(plugin, 2,
                                           {makeWords(mxINT64_CLASS, {0, 7, 7, 0, 9}),
                                            makeWords(mxINT64_CLASS, {9, 7, 0}), mxCreateString("quiet")});
    // Guards the two reads below, which would go out of range if the call had failed.
    ASSERT_EQ(got.outputs.size(), 2u);
    expectSameAnswers(got.outputs[0], {2, 1, kMiss});
    expectSameAnswers(got.outputs[1], {5, 2, kMiss});
    EXPECT_EQ(got.console, "");
}

// Errors name what the call received and what to do.
TEST_F(QindexNumHost, ErrorMessagesNameWhatWasReceived) {
    struct Row {
        const char* name;
        std::function<std::vector<mxArray*>()> inputs;
        std::string id;
        // Pieces that must all occur in the message, in whatever order and with other text around
        // them.
        std::vector<std::string> parts;
    };
    auto words = [] { return makeWords(mxINT64_CLASS, {1, 2}); };
    const std::vector<Row> rows = {
        {"KeysInt32",
         [&] {
             return std::vector<mxArray*>{mxCreateNumericMatrix_730(1, 2, mxINT32_CLASS, mxREAL), words()};
         },
         "qindexNum:keysNotInt64",
         {"Keys must be a real int64 or uint64 array", "raw 8-byte words", "got a 1x2 int32 array",
          "Convert keys and queries to one class"}},
        {"QueriesSingle",
         [&] {
             // Three rows and one column, so that a message with the two sizes swapped would not
             // match.
             return std::vector<mxArray*>{words(), mxCreateNumericMatrix_730(3, 1, mxSINGLE_CLASS, mxREAL)};
         },
         "qindexNum:queriesNotInt64",
         {"Queries must be", "got a 3x1 single array", "int64(queries)"}},
        {"KeysCell",
         [&] {
             return std::vector<mxArray*>{mxCreateCellMatrix(1, 2), words()};
         },
         "qindexNum:keysNotInt64",
         {"got a 1x2 cell array", "For texts, use qindexTextRef."}},
        {"KeysString",
         [&] {
             return std::vector<mxArray*>{standin::makeStrings(1, 3, {"a", "b", "c"}), words()};
         },
         "qindexNum:keysNotInt64",
         {"got a 1x3 string array", "For texts, use qindexTextRef."}},
        {"KeysComplex",
         [&] {
             // The class alone would be accepted; what makes this array wrong is being complex, so
             // the message has to name that too.
             return std::vector<mxArray*>{mxCreateNumericMatrix_730(1, 2, mxINT64_CLASS, mxCOMPLEX), words()};
         },
         "qindexNum:keysNotInt64",
         {"got a 1x2 complex int64 array"}},
        {"BadOption",
         [&] {
             // The option text looks like a format directive and must come back literally, which
             // fails if the message is formatted a second time with the text inside it.
             return std::vector<mxArray*>{words(), words(), mxCreateString("%s")};
         },
         "qindexNum:badOption",
         {"Unknown option '%s'; the only option is 'quiet'."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The helper also destroys the inputs and looks for leftovers, so every row doubles as a
        // check that the error path releases what it took.
        const NumAnswered got = callAndRelease(plugin, 1, row.inputs());
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.errorId, row.id);
        for (const std::string& part : row.parts)
            EXPECT_NE(got.errorMessage.find(part), std::string::npos)
                << got.errorMessage << "\nlacks: " << part;
    }
}

}  // namespace
