// qindexTextRef.mexa64, loaded and called as the host does.
#include <gtest/gtest.h>

#include "hostcall.h"

namespace {

class QindexTextRefHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plugin = loadPlugin("qindexTextRef.mexa64"); }
    static void TearDownTestSuite() { standin::unload(&plugin); }
    void TearDown() override { standin::failAllocation(0); }
    static standin::Plugin plugin;
};

standin::Plugin QindexTextRefHost::plugin;

TEST_F(QindexTextRefHost, ReportsItsReleaseAndInterface) {
    EXPECT_TRUE(plugin.reportsRelease);
    EXPECT_EQ(plugin.release, 0x0002020Au);
    EXPECT_EQ(plugin.apiVersion, 0x07300000u);
}

TEST_F(QindexTextRefHost, AnswersEveryCaseWithItsConsoleLines) {
    for (const TextCase& c : textLookupCases()) {
        SCOPED_TRACE(c.name);
        std::vector<mxArray*> inputs{makeCell(c.keys), makeCell(c.queries, c.queryRows)};
        standin::CallResult result = standin::call(plugin, 1, {inputs[0], inputs[1]});
        ASSERT_TRUE(result.ok) << result.errorId << ": " << result.errorMessage;
        ASSERT_EQ(result.outputs.size(), 1u);
        const mxArray* answers = result.outputs[0];
        EXPECT_EQ(mxGetClassID(answers), mxDOUBLE_CLASS);
        EXPECT_EQ(mxGetM(answers), c.answers.size());
        EXPECT_EQ(mxGetN(answers), 1u);
        const std::vector<double> got = doublesOf(answers);
        for (size_t r = 0; r < c.answers.size() && r < got.size(); ++r)
            EXPECT_TRUE(sameAnswer(got[r], c.answers[r])) << "row " << r << ": " << got[r];
        EXPECT_EQ(result.console, c.console);
        destroyAll(result, inputs);
        expectNothingLeft(0);
    }
}

TEST_F(QindexTextRefHost, NoOutputRequestedStillFillsTheOneSlot) {
    std::vector<mxArray*> inputs{makeCell({T("a")}), makeCell({T("a")})};
    standin::CallResult result = standin::call(plugin, 0, {inputs[0], inputs[1]});
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.outputs.size(), 1u);
    EXPECT_EQ(doublesOf(result.outputs[0]), std::vector<double>{1});
    destroyAll(result, inputs);
}

TEST_F(QindexTextRefHost, CallsOutsideTheFormRaiseIdentifiedErrors) {
    auto cellOf = [] { return makeCell({T("a")}); };
    const std::vector<BadCall> calls = {
        {"NoInputs", 1, [] { return std::vector<mxArray*>{}; }, "qindexTextRef:notEnoughInputs"},
        {"OneInput", 1, [&] { return std::vector<mxArray*>{cellOf()}; },
         "qindexTextRef:notEnoughInputs"},
        {"ThreeInputs", 1, [&] { return std::vector<mxArray*>{cellOf(), cellOf(), cellOf()}; },
         "qindexTextRef:tooManyInputs"},
        {"TwoOutputs", 2, [&] { return std::vector<mxArray*>{cellOf(), cellOf()}; },
         "qindexTextRef:tooManyOutputs"},
        {"KeysText", 1, [&] { return std::vector<mxArray*>{mxCreateString("a"), cellOf()}; },
         "qindexTextRef:keysNotCell"},
        {"KeysDouble", 1,
         [&] { return std::vector<mxArray*>{mxCreateDoubleMatrix_730(2, 2, mxREAL), cellOf()}; },
         "qindexTextRef:keysNotCell"},
        {"KeysStruct", 1,
         [&] { return std::vector<mxArray*>{mxCreateStructMatrix(1, 1, 0, nullptr), cellOf()}; },
         "qindexTextRef:keysNotCell"},
        {"QueriesText", 1, [&] { return std::vector<mxArray*>{cellOf(), mxCreateString("a")}; },
         "qindexTextRef:queriesNotCell"},
        {"QueriesLogical", 1,
         [&] { return std::vector<mxArray*>{cellOf(), mxCreateLogicalMatrix(1, 1)}; },
         "qindexTextRef:queriesNotCell"},
    };
    expectBadCallsFail(plugin, calls);
    // The host goes on after every error.
    std::vector<mxArray*> inputs{cellOf(), cellOf()};
    standin::CallResult result = standin::call(plugin, 1, {inputs[0], inputs[1]});
    EXPECT_TRUE(result.ok);
    destroyAll(result, inputs);
}

TEST_F(QindexTextRefHost, EveryFailedAllocationEndsTheCallCleanly) {
    // Enough keys for the table to grow several times.
    std::vector<Element> keys, queries;
    for (int i = 0; i < 3000; ++i) keys.push_back(T("key" + std::to_string(i % 2500)));
    for (int i = 0; i < 100; ++i) queries.push_back(T("key" + std::to_string(i * 23)));
    std::vector<mxArray*> inputs{makeCell(keys), makeCell(queries)};
    // Every key text is an allocation of its own.
    expectEveryFailedAllocationEndsCleanly(plugin, {inputs[0], inputs[1]}, keys.size());
    for (mxArray* input : inputs) mxDestroyArray(input);
    expectNothingLeft(0);
}

}  // namespace
