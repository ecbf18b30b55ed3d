// What every text lookup .mexa64 does alike, loaded and called as the host does.
#include "textplugin.h"

#include <gtest/gtest.h>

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

TEST_P(TextPluginHost, CallsOutsideTheFormRaiseIdentifiedErrors) {
    auto cellOf = [] { return makeCell({T("a")}); };
    const std::vector<BadCall> calls = {
        {"NoInputs", 1, [] { return std::vector<mxArray*>{}; }, id("notEnoughInputs")},
        {"OneInput", 1, [&] { return std::vector<mxArray*>{cellOf()}; }, id("notEnoughInputs")},
        {"ThreeInputs", 1, [&] { return std::vector<mxArray*>{cellOf(), cellOf(), cellOf()}; },
         id("tooManyInputs")},
        {"TwoOutputs", 2, [&] { return std::vector<mxArray*>{cellOf(), cellOf()}; },
         id("tooManyOutputs")},
        {"KeysText", 1, [&] { return std::vector<mxArray*>{mxCreateString("a"), cellOf()}; },
         id("keysNotCell")},
        {"KeysDouble", 1,
         [&] { return std::vector<mxArray*>{mxCreateDoubleMatrix_730(2, 2, mxREAL), cellOf()}; },
         id("keysNotCell")},
        {"KeysStruct", 1,
         [&] { return std::vector<mxArray*>{mxCreateStructMatrix(1, 1, 0, nullptr), cellOf()}; },
         id("keysNotCell")},
        {"QueriesText", 1, [&] { return std::vector<mxArray*>{cellOf(), mxCreateString("a")}; },
         id("queriesNotCell")},
        {"QueriesLogical", 1,
         [&] { return std::vector<mxArray*>{cellOf(), mxCreateLogicalMatrix(1, 1)}; },
         id("queriesNotCell")},
    };
    expectBadCallsFail(plugin, calls);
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
    for (int i = 0; i < 100; ++i) queries.push_back(T("key" + std::to_string(i * 37)));
    for (int i = 0; i < 20; ++i) queries.push_back(T("a-long-key-of-many-bytes-" + std::to_string(i * 19)));
    std::vector<mxArray*> inputs{makeCell(keys), makeCell(queries)};
    expectEveryFailedAllocationEndsCleanly(plugin, {inputs[0], inputs[1]}, keys.size());
    for (mxArray* input : inputs) mxDestroyArray(input);
    expectNothingLeft(0);
}

}  // namespace
