// What every text lookup .mexa64 (or .mexw64) does alike, loaded and called as
// the host does.
#include "textplugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// Each element's text as the host's own conversion to UTF-8 gives it, all of
// it: the host's conversion ends at a zero character, so a text holding one
// is the conversions of the runs between its zeros, joined by zero bytes.
Texts hostConversions(const mxArray* cell) {
    Texts texts;
    for (size_t i = 0; i < mxGetNumberOfElements(cell); ++i) {
        const mxArray* element = mxGetCell_730(cell, i);
        char* text = mxArrayToUTF8String(element);
        if (!text) {
            texts.items.push_back(std::nullopt);
            continue;
        }
        mxFree(text);
        const std::u16string units(mxGetChars(element), mxGetNumberOfElements(element));
        std::string whole;
        for (size_t from = 0;;) {
            const size_t zero = std::min(units.find(char16_t{0}, from), units.size());
            mxArray* run = charArrayOf(units.substr(from, zero - from), 1);
            char* converted = mxArrayToUTF8String(run);
            whole += converted;
            mxFree(converted);
            mxDestroyArray(run);
            if (zero == units.size()) break;
            whole += '\0';
            from = zero + 1;
        }
        texts.items.push_back(whole);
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
// and line must be those of a lookup over the host's UTF-8 conversions of
// them.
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
        {"ThreeInputs", 1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(), cellOf()};
         },
         id("badOption")},
        {"ThreeOutputs", 3,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf()};
         },
         id("tooManyOutputs")},
        {"FourInputs", 1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(), mxCreateString("quiet"), cellOf()};
         },
         id("tooManyInputs")},
        {"ThirdInputNumber", 1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(), makeDouble(1)};
         },
         id("badOption")},
        {"UnknownOption", 1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(), mxCreateString("loud")};
         },
         id("badOption")},
        {"OptionPrefix", 1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(), mxCreateString("quie")};
         },
         id("badOption")},
        {"OptionFollowedByZero", 1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(), charRowOf(std::string("quiet\0", 6))};
         },
         id("badOption")},
        {"EmptyOption", 1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(), mxCreateString("")};
         },
         id("badOption")},
        {"OptionOfTwoRows", 1,
         [&] {
             const mwSize dims[2] = {2, 5};
             return std::vector<mxArray*>{cellOf(), cellOf(), mxCreateCharArray(2, dims)};
         },
         id("badOption")},
        {"OptionStringOfTwo", 1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(), standin::makeStrings(1, 2, {"quiet", "quiet"})};
         },
         id("badOption")},
        {"UnknownStringOption", 1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(), standin::makeStrings(1, 1, {"loud"})};
         },
         id("badOption")},
        {"KeysText", 1,
         [&] {
             return std::vector<mxArray*>{mxCreateString("a"), cellOf()};
         },
         id("keysNotCell")},
        {"KeysDouble", 1,
         [&] {
             return std::vector<mxArray*>{mxCreateDoubleMatrix_730(2, 2, mxREAL), cellOf()};
         },
         id("keysNotCell")},
        {"KeysStruct", 1,
         [&] {
             return std::vector<mxArray*>{mxCreateStructMatrix(1, 1, 0, nullptr), cellOf()};
         },
         id("keysNotCell")},
        {"QueriesText", 1,
         [&] {
             return std::vector<mxArray*>{cellOf(), mxCreateString("a")};
         },
         id("queriesNotCell")},
        {"QueriesLogical", 1,
         [&] {
             return std::vector<mxArray*>{cellOf(), mxCreateLogicalMatrix(1, 1)};
         },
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

// One call's result, kept so that it can be checked after the inputs are gone.
struct Answered {
    bool ok = false;
    std::string errorId;
    std::string errorMessage;
    std::string console;
    std::vector<std::vector<double>> outputs;
};

// Calls the plug-in with the inputs, which it then destroys, and checks that
// the call left nothing behind: no block, no array, no text.
Answered callAndRelease(const standin::Plugin& plugin, int nlhs, std::vector<mxArray*> inputs) {
    standin::CallResult result =
        standin::call(plugin, nlhs, std::vector<const mxArray*>(inputs.begin(), inputs.end()));
    Answered out;
    out.ok = result.ok;
    out.errorId = result.errorId;
    out.errorMessage = result.errorMessage;
    out.console = result.console;
    for (const mxArray* output : result.outputs) {
        EXPECT_NE(output, nullptr);
        if (!output) continue;
        EXPECT_EQ(mxGetClassID(output), mxDOUBLE_CLASS);
        EXPECT_EQ(mxGetN(output), 1u);
        out.outputs.push_back(doublesOf(output));
    }
    EXPECT_EQ(standin::textsLeftByLastCall(), 0u) << "texts not given back";
    destroyAll(result, inputs);
    expectNothingLeft(0);
    return out;
}

TEST_P(TextPluginHost, QuietOptionPrintsNothingAndAnswersAlike) {
    for (const TextCase& c : textLookupCases()) {
        SCOPED_TRACE(c.name);
        for (const char* option : {"quiet", "QUIET", "Quiet", "string"}) {
            SCOPED_TRACE(option);
            mxArray* flag = std::string(option) == "string" ? standin::makeStrings(1, 1, {"qUiEt"})
                                                            : mxCreateString(option);
            const Answered quiet =
                callAndRelease(plugin, 1, {makeCell(c.keys), makeCell(c.queries, c.queryRows), flag});
            ASSERT_TRUE(quiet.ok) << quiet.errorId << ": " << quiet.errorMessage;
            EXPECT_EQ(quiet.console, "");
            ASSERT_EQ(quiet.outputs.size(), 1u);
            expectSameAnswers(quiet.outputs[0], c.answers);
        }
    }
}

// [ordinals, positions]: each matched key's first position among the key
// elements, NaN for a miss; the ordinals and lines as with one output.
TEST_P(TextPluginHost, PositionsAreWhereTheMatchedKeysFirstStand) {
    for (const TextCase& c : textLookupCases()) {
        SCOPED_TRACE(c.name);
        const Outcome model = modelLookUp(textsOf(c.keys), textsOf(c.queries));
        const Answered both = callAndRelease(plugin, 2, {makeCell(c.keys), makeCell(c.queries, c.queryRows)});
        ASSERT_TRUE(both.ok) << both.errorId << ": " << both.errorMessage;
        ASSERT_EQ(both.outputs.size(), 2u);
        expectSameAnswers(both.outputs[0], c.answers);
        expectSameAnswers(both.outputs[1], model.positions);
        EXPECT_EQ(both.console, c.console);
    }
    // The example of the help: ordinal 4 at position 5.
    const Answered example = callAndRelease(
        plugin, 2,
        {makeCell({T("C003"), T("C001"), T("C002"), T("C001"), T("C004")}), makeCell({T("C004")})});
    ASSERT_EQ(example.outputs.size(), 2u);
    EXPECT_EQ(example.outputs[0], std::vector<double>{4});
    EXPECT_EQ(example.outputs[1], std::vector<double>{5});
    // And with the option: positions, and no line.
    const Answered quiet = callAndRelease(
        plugin, 2,
        {makeCell({T("x"), kNotText, T("x"), T("y")}), makeCell({T("y"), T("z")}), mxCreateString("quiet")});
    ASSERT_EQ(quiet.outputs.size(), 2u);
    expectSameAnswers(quiet.outputs[0], {2, kMiss});
    expectSameAnswers(quiet.outputs[1], {4, kMiss});
    EXPECT_EQ(quiet.console, "");
}

// Random cells of every kind of unit, with positions, against the model
// over the host's UTF-8 conversions.
TEST_P(TextPluginHost, RandomPositionsMatchTheModel) {
    UnitCells cells(GetParam().release + 1);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        mxArray* keys = cells.make(70);
        mxArray* queries = cells.make(90);
        const Outcome expected = modelLookUp(hostConversions(keys), hostConversions(queries));
        const Answered got = callAndRelease(plugin, 2, {keys, queries});
        ASSERT_EQ(got.outputs.size(), 2u);
        expectSameAnswers(got.outputs[0], expected.answers);
        expectSameAnswers(got.outputs[1], expected.positions);
        EXPECT_EQ(got.console, expected.console);
    }
}

// This host's code page has ASCII alone, so its mxArrayToString makes "?"
// of every other unit; the plug-in's texts are UTF-8, so keys that page
// would merge stay apart, and the lines name them whole.
TEST_P(TextPluginHost, NonAsciiTextsTheCodePageWouldMergeStayApart) {
    const std::vector<Element> keys{T("cl\xc3\xa9"), T("cl\xc3\xa8"), T("\xe6\x97\xa5"), T("\xe6\x9c\x88"),
                                    T("cl\xc3\xa9")};
    mxArray* check = makeCell(keys);
    char* merged = mxArrayToString(mxGetCell_730(check, 0));
    EXPECT_STREQ(merged, "cl?");
    mxFree(merged);
    mxDestroyArray(check);
    const Answered got = callAndRelease(
        plugin, 1,
        {makeCell(keys), makeCell({T("cl\xc3\xa8"), T("\xe6\x9c\x88"), T("cl?"), T("\xe6\x97\xa5")})});
    ASSERT_TRUE(got.ok);
    expectSameAnswers(got.outputs[0], {2, 4, kMiss, 3});
    EXPECT_EQ(got.console, "Warn: duplicate key cl\xc3\xa9\nWarn: key cl? not found\n");
}

// String arrays, and string scalars among a cell's elements, answer as the
// cells of the same texts; the cells the host made of them go with the call.
TEST_P(TextPluginHost, StringArraysAnswerAsCellsOfTheirTexts) {
    const std::vector<std::string> keyTexts{"apple", "pear", "apple", "", "caf\xc3\xa9"};
    const std::vector<std::string> queryTexts{"caf\xc3\xa9", "apple", "kiwi", "", "pear", "fig"};
    std::vector<Element> keys, queries;
    for (const std::string& t : keyTexts) keys.push_back(T(t));
    for (const std::string& t : queryTexts) queries.push_back(T(t));
    const Answered asCells = callAndRelease(plugin, 2, {makeCell(keys), makeCell(queries, 2)});
    ASSERT_TRUE(asCells.ok);
    ASSERT_EQ(asCells.outputs.size(), 2u);

    // Keys, queries or both as string arrays, of any shape.
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE("form " + std::to_string(form));
        mxArray* k = form != 1 ? standin::makeStrings(keyTexts.size(), 1, keyTexts) : makeCell(keys);
        mxArray* q = form != 0 ? standin::makeStrings(2, 3, queryTexts) : makeCell(queries, 2);
        const Answered got = callAndRelease(plugin, 2, {k, q});
        ASSERT_TRUE(got.ok) << got.errorId << ": " << got.errorMessage;
        EXPECT_EQ(got.console, asCells.console);
        ASSERT_EQ(got.outputs.size(), 2u);
        expectSameAnswers(got.outputs[0], asCells.outputs[0]);
        expectSameAnswers(got.outputs[1], asCells.outputs[1]);
    }

    // A string scalar in a cell is its text; a string array of two has none.
    mxArray* k = makeCell({T("a"), kUnset, T("b")});
    mxSetCell(k, 1, standin::makeStrings(1, 1, {"s"}));
    mxArray* q = makeCell({T("s"), T("a"), kUnset, T("b")});
    mxSetCell(q, 2, standin::makeStrings(1, 2, {"a", "b"}));
    const Answered mixed = callAndRelease(plugin, 2, {k, q});
    ASSERT_TRUE(mixed.ok) << mixed.errorId << ": " << mixed.errorMessage;
    expectSameAnswers(mixed.outputs[0], {2, 1, kMiss, 3});
    expectSameAnswers(mixed.outputs[1], {2, 1, kMiss, 3});
    EXPECT_EQ(mixed.console, "");

    // An empty string array is no keys.
    const Answered empty = callAndRelease(plugin, 1, {standin::makeStrings(0, 0, {}), makeCell({T("a")})});
    ASSERT_TRUE(empty.ok);
    expectSameAnswers(empty.outputs[0], {kMiss});
    EXPECT_EQ(empty.console, "Warn: key a not found\n");
}

TEST_P(TextPluginHost, EveryFailedAllocationOfStringArraysEndsTheCallCleanly) {
    std::vector<std::string> keys, queries;
    for (int i = 0; i < 300; ++i) keys.push_back("key" + std::to_string(i % 250));
    for (int i = 0; i < 40; ++i) queries.push_back("key" + std::to_string(i * 7));
    mxArray* cell = makeCell({T("key3"), kUnset, T("x")});
    mxSetCell(cell, 1, standin::makeStrings(1, 1, {"key4"}));
    std::vector<mxArray*> inputs{standin::makeStrings(1, keys.size(), keys), cell};
    expectEveryFailedAllocationEndsCleanly(plugin, {inputs[0], inputs[1]}, 5);
    inputs.push_back(standin::makeStrings(queries.size(), 1, queries));
    expectEveryFailedAllocationEndsCleanly(plugin, {inputs[0], inputs[2]}, 5);
    for (mxArray* input : inputs) mxDestroyArray(input);
    expectNothingLeft(0);
}

// Errors name what the call received and what to do, with user texts as
// they are (a % among them is no format).
TEST_P(TextPluginHost, ErrorMessagesNameWhatWasReceived) {
    struct Row {
        const char* name;
        int nlhs;
        std::function<std::vector<mxArray*>()> inputs;
        std::string id;
        std::vector<std::string> parts;  // each must be in the message
    };
    auto cellOf = [] { return makeCell({T("a")}); };
    const mwSize charDims[2] = {2, 5};
    const std::vector<Row> rows = {
        {"KeysCharMatrix",
         1,
         [&] {
             return std::vector<mxArray*>{mxCreateCharArray(2, charDims), cellOf()};
         },
         id("keysNotCell"),
         {"Keys must be a cell array of texts", "got a 2x5 char array", "Use cellstr(keys)."}},
        {"QueriesChar",
         1,
         [&] {
             return std::vector<mxArray*>{cellOf(), mxCreateString("abc")};
         },
         id("queriesNotCell"),
         {"got a 1x3 char array", "Use cellstr(queries)."}},
        {"KeysEightRows",
         1,
         [&] {
             return std::vector<mxArray*>{mxCreateDoubleMatrix_730(8, 1, mxREAL), cellOf()};
         },
         id("keysNotCell"),
         {"got an 8x1 double array."}},
        {"KeysSparse",
         1,
         [&] {
             return std::vector<mxArray*>{mxCreateSparse(3, 3, 1, mxREAL), cellOf()};
         },
         id("keysNotCell"),
         {"got a 3x3 sparse double array."}},
        {"KeysHandle",
         1,
         [&] {
             return std::vector<mxArray*>{mxCreateNumericMatrix_730(1, 1, mxFUNCTION_CLASS, mxREAL),
                                          cellOf()};
         },
         id("keysNotCell"),
         {"got a 1x1 function_handle."}},
        {"UnknownOption",
         1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(), mxCreateString("100%s%n")};
         },
         id("badOption"),
         {"Unknown option '100%s%n'", "the only option is 'quiet'"}},
        {"LongOption",
         1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(),
                                          mxCreateString(std::string(39, 'x').append("\xc3\xa9zz").c_str())};
         },
         id("badOption"),
         {"'" + std::string(39, 'x') + "...'"}},
        {"ThirdCell",
         1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(), cellOf()};
         },
         id("badOption"),
         {"The third input must be the option 'quiet'; got a 1x1 cell array."}},
        {"FourInputs",
         1,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf(), cellOf(), cellOf()};
         },
         id("tooManyInputs"),
         {"got 4."}},
        {"ThreeOutputs",
         3,
         [&] {
             return std::vector<mxArray*>{cellOf(), cellOf()};
         },
         id("tooManyOutputs"),
         {"At most two outputs", "3 were asked for."}},
        {"OneInput", 1, [&] { return std::vector<mxArray*>{cellOf()}; }, id("notEnoughInputs"), {"got 1."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Answered got = callAndRelease(plugin, row.nlhs, row.inputs());
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.errorId, row.id);
        for (const std::string& part : row.parts)
            EXPECT_NE(got.errorMessage.find(part), std::string::npos)
                << got.errorMessage << "\nlacks: " << part;
        EXPECT_EQ(got.console, "");
    }
}

}  // namespace
