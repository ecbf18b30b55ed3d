// What every text lookup .mexa64 (or .mexw64) does alike, loaded and called as
// the host does.
#include "textplugin.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hostcall.h"
#include "textmodel.h"

standin::Plugin TextPluginHost::plugin;

namespace {

// A rows-by-(units/rows) char array of the UTF-16 units, in column-major order.
mxArray* charArrayOf(const std::u16string& units, size_t rows) {
    const mwSize dims[2] = {units.empty() ? 0 : rows, units.empty() ? 0 : units.size() / rows};
    mxArray* array = mxCreateCharArray(2, dims);
    std::copy(units.begin(), units.end(), mxGetChars(array));
    return array;
}

// Each element's text as the host's own conversion gives it.
Texts hostConversions(const mxArray* cell) {
    Texts texts;
    for (size_t i = 0; i < mxGetNumberOfElements(cell); ++i) {
        char* text = mxArrayToString(mxGetCell_730(cell, i));
        texts.items.push_back(text ? std::optional<std::string>(text) : std::nullopt);
        mxFree(text);
    }
    return texts;
}

// Random cells of char arrays built from units that test the reading of
// texts: ASCII, zero, other units of one, two and three UTF-8 bytes, both
// halves of a pair alone, and U+FFFD, which the host gives for a lone half.
// Many elements repeat an earlier one changed so that its text stays the same
// or nearly so: a lone half swapped for another or for U+FFFD, characters
// after a zero, another shape.
class UnitCells {
public:
    explicit UnitCells(unsigned seed) : random_(seed) {}
    mxArray* make(size_t count) {
        mxArray* cell = mxCreateCellMatrix(1, count);
        for (size_t i = 0; i < count; ++i) {
            const unsigned pick = random_() % 12;
            if (pick == 0) continue;  // unset
            if (pick == 1) {
                mxSetCell(cell, i, mxCreateDoubleMatrix_730(1, 1, mxREAL));
                continue;
            }
            std::u16string units = pick < 6 && !made_.empty() ? changed(made_[random_() % made_.size()])
                                                               : fresh();
            made_.push_back(units);
            size_t rows = 1;
            if (units.size() % 2 == 0 && random_() % 3 == 0) rows = 2;
            if (random_() % 4 == 0) rows = units.size();
            mxSetCell(cell, i, charArrayOf(units, rows == 0 ? 1 : rows));
        }
        return cell;
    }

private:
    static constexpr char16_t kUnits[] = {u'a', u'b', u'a', 0, 0x7F, 0x80, 0xE9, 0x65E5,
                                          0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFD};
    char16_t unit() { return kUnits[random_() % (sizeof kUnits / sizeof kUnits[0])]; }
    std::u16string fresh() {
        const size_t length = random_() % 5 == 0 ? 8 + random_() % 12 : random_() % 4;
        std::u16string units;
        for (size_t k = 0; k < length; ++k) units += unit();
        // Now and then a proper pair, one character of four UTF-8 bytes.
        if (random_() % 4 == 0) units.insert(random_() % (units.size() + 1), u"\xD83D\xDE00");
        return units;
    }
    std::u16string changed(std::u16string units) {
        switch (random_() % 3) {
            case 0:
                for (char16_t& u : units)
                    if (u >= 0xD800 && u < 0xE000) u = random_() % 2 ? 0xFFFD : (u ^ 0x0400);
                break;
            case 1:
                units += char16_t{0};
                units += unit();
                break;
            default:
                break;  // the same units, maybe in another shape
        }
        return units;
    }
    std::mt19937 random_;
    std::vector<std::u16string> made_;
};

TEST_P(TextPluginHost, ReportsItsReleaseAndInterface) {
    EXPECT_TRUE(plugin.reportsRelease);
    EXPECT_EQ(plugin.release, expectedRelease(GetParam().release));
    EXPECT_EQ(plugin.apiVersion, 0x07300000u);
}

TEST_P(TextPluginHost, AnswersEveryCaseWithItsConsoleLines) {
    for (const TextCase& c : textLookupCases()) expectTextCase(plugin, c);
}

// The plug-in reads the characters of the host's arrays itself; every answer
// and line must be those of a lookup over the host's conversions of them.
TEST_P(TextPluginHost, TextsAreTheHostsConversionsOfTheCharacters) {
    UnitCells cells(GetParam().release);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<mxArray*> inputs{cells.make(60), cells.make(80)};
        const Outcome expected = modelLookUp(hostConversions(inputs[0]), hostConversions(inputs[1]));
        standin::CallResult result = standin::call(plugin, 1, {inputs[0], inputs[1]});
        ASSERT_TRUE(result.ok) << result.errorId << ": " << result.errorMessage;
        const std::vector<double> got = doublesOf(result.outputs[0]);
        ASSERT_EQ(got.size(), expected.answers.size());
        for (size_t r = 0; r < got.size(); ++r)
            EXPECT_TRUE(sameAnswer(got[r], expected.answers[r])) << "row " << r << ": " << got[r];
        EXPECT_EQ(result.console, expected.console);
        EXPECT_EQ(standin::textsLeftByLastCall(), 0u) << "texts not given back";
        destroyAll(result, inputs);
        expectNothingLeft(0);
    }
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
    // Enough keys for the table to grow several times and for the texts to
    // take several blocks, some of them longer than 16 bytes, and some not
    // ASCII, so that the host converts each of those.
    std::vector<Element> keys, queries;
    for (int i = 0; i < 3000; ++i) keys.push_back(T("key" + std::to_string(i % 2500)));
    for (int i = 0; i < 200; ++i) keys.push_back(T("a-long-key-of-many-bytes-" + std::to_string(i)));
    for (int i = 0; i < 50; ++i) keys.push_back(T("cl\xc3\xa9" + std::to_string(i)));
    for (int i = 0; i < 100; ++i) queries.push_back(T("key" + std::to_string(i * 37)));
    for (int i = 0; i < 20; ++i) queries.push_back(T("a-long-key-of-many-bytes-" + std::to_string(i * 19)));
    for (int i = 0; i < 20; ++i) queries.push_back(T("cl\xc3\xa9" + std::to_string(i * 3)));
    std::vector<mxArray*> inputs{makeCell(keys), makeCell(queries)};
    expectEveryFailedAllocationEndsCleanly(plugin, {inputs[0], inputs[1]}, 70);
    for (mxArray* input : inputs) mxDestroyArray(input);
    expectNothingLeft(0);
}

}  // namespace
