// What every text lookup .mexa64 does alike, loaded and called as the host does.
#include "textplugin.h"

#include <gtest/gtest.h>

#include <functional>

#include "hostcall.h"

standin::Plugin TextPluginHost::plugin;

namespace {

TEST_P(TextPluginHost, ReportsItsReleaseAndInterface) {
    EXPECT_TRUE(plugin.reportsRelease);
    EXPECT_EQ(plugin.release, GetParam().release);
    EXPECT_EQ(plugin.apiVersion, 0x07300000u);
}

TEST_P(TextPluginHost, AnswersEveryCaseWithItsConsoleLines) {
    for (const TextCase& c : textLookupCases()) expectTextCase(plugin, c);
}

TEST_P(TextPluginHost, NoOutputRequestedStillFillsTheOneSlot) {
    std::vector<mxArray*> inputs{makeCell({T("a")}), makeCell({T("a")})};
    standin::CallResult result = standin::call(plugin, 0, {inputs[0], inputs[1]});
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.outputs.size(), 1u);
    EXPECT_EQ(doublesOf(result.outputs[0]), std::vector<double>{1});
    destroyAll(result, inputs);
}

struct BadCall {
    const char* name;
    int nlhs;
    std::function<std::vector<mxArray*>()> inputs;
    const char* reason;  // the identifier after "name:"
};

TEST_P(TextPluginHost, CallsOutsideTheFormRaiseIdentifiedErrors) {
    auto cellOf = [] { return makeCell({T("a")}); };
    const std::vector<BadCall> calls = {
        {"NoInputs", 1, [] { return std::vector<mxArray*>{}; }, "notEnoughInputs"},
        {"OneInput", 1, [&] { return std::vector<mxArray*>{cellOf()}; }, "notEnoughInputs"},
        {"ThreeInputs", 1, [&] { return std::vector<mxArray*>{cellOf(), cellOf(), cellOf()}; },
         "tooManyInputs"},
        {"TwoOutputs", 2, [&] { return std::vector<mxArray*>{cellOf(), cellOf()}; },
         "tooManyOutputs"},
        {"KeysText", 1, [&] { return std::vector<mxArray*>{mxCreateString("a"), cellOf()}; },
         "keysNotCell"},
        {"KeysDouble", 1,
         [&] { return std::vector<mxArray*>{mxCreateDoubleMatrix_730(2, 2, mxREAL), cellOf()}; },
         "keysNotCell"},
        {"KeysStruct", 1,
         [&] { return std::vector<mxArray*>{mxCreateStructMatrix(1, 1, 0, nullptr), cellOf()}; },
         "keysNotCell"},
        {"QueriesText", 1, [&] { return std::vector<mxArray*>{cellOf(), mxCreateString("a")}; },
         "queriesNotCell"},
        {"QueriesLogical", 1,
         [&] { return std::vector<mxArray*>{cellOf(), mxCreateLogicalMatrix(1, 1)}; },
         "queriesNotCell"},
    };
    for (const BadCall& bad : calls) {
        SCOPED_TRACE(bad.name);
        std::vector<mxArray*> inputs = bad.inputs();
        standin::CallResult result =
            standin::call(plugin, bad.nlhs, std::vector<const mxArray*>(inputs.begin(), inputs.end()));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.errorId, id(bad.reason));
        EXPECT_FALSE(result.errorMessage.empty());
        EXPECT_EQ(result.console, "");
        destroyAll(result, inputs);
        expectNothingLeft(0);
    }
    // The host goes on after every error.
    std::vector<mxArray*> inputs{cellOf(), cellOf()};
    standin::CallResult result = standin::call(plugin, 1, {inputs[0], inputs[1]});
    EXPECT_TRUE(result.ok);
    destroyAll(result, inputs);
}

TEST_P(TextPluginHost, EveryFailedAllocationEndsTheCallCleanly) {
    // Enough keys for the table to grow several times, some of them longer
    // than 16 bytes.
    std::vector<Element> keys, queries;
    for (int i = 0; i < 3000; ++i) keys.push_back(T("key" + std::to_string(i % 2500)));
    for (int i = 0; i < 200; ++i) keys.push_back(T("a-long-key-of-many-bytes-" + std::to_string(i)));
    for (int i = 0; i < 100; ++i) queries.push_back(T("key" + std::to_string(i * 23)));
    for (int i = 0; i < 20; ++i) queries.push_back(T("a-long-key-of-many-bytes-" + std::to_string(i * 9)));
    std::vector<mxArray*> inputs{makeCell(keys), makeCell(queries)};
    const size_t held = standin::liveArrays();

    standin::failAllocation(0);
    standin::CallResult good = standin::call(plugin, 1, {inputs[0], inputs[1]});
    ASSERT_TRUE(good.ok);
    const std::vector<double> expected = doublesOf(good.outputs[0]);
    const uint64_t allocations = standin::countedAllocations();
    ASSERT_GT(allocations, keys.size());
    mxDestroyArray(good.outputs[0]);

    for (uint64_t n = 1; n <= allocations; ++n) {
        standin::failAllocation(n);
        standin::CallResult failed = standin::call(plugin, 1, {inputs[0], inputs[1]});
        ASSERT_FALSE(failed.ok) << "allocation " << n;
        ASSERT_EQ(failed.errorId, "standin:outOfMemory") << "allocation " << n;
        ASSERT_EQ(standin::liveBlocks(), 0u) << "allocation " << n;
        ASSERT_EQ(standin::liveArrays(), held) << "allocation " << n;
    }
    // And the host goes on, with the same answers as before.
    standin::failAllocation(0);
    standin::CallResult again = standin::call(plugin, 1, {inputs[0], inputs[1]});
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(doublesOf(again.outputs[0]), expected);
    destroyAll(again, inputs);
    expectNothingLeft(0);
}

}  // namespace
