// qunique.mexa64 (or .mexw64), loaded and called as the host does: the case
// table MATLAB's documentation fixes, every class kept in c, texts and
// string arrays, the shapes of c for every input, output counts, errors,
// and every allocation failing in turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hostcall.h"
#include "textcases.h"
#include "uniquecases.h"
#include "uniquemodel.h"

namespace {

// Loads the qunique plugin once, calls it through the standin host and checks its three outputs:
// the distinct values, ia and ic. callUnique runs a call that must succeed, expectColumn checks an
// index output, and the values can then be checked by picking the input's elements at the 1-based
// positions in ia. plugin is public because callUnique, a free function, reaches it. Arrays have
// to be destroyed before expectNothingLeft, whose argument must match what the test still holds.
class QuniqueHost : public ::testing::Test {
public:
    static standin::Plugin plugin;

protected:
    static void SetUpTestSuite() { plugin = loadPlugin("qunique"); }
    static void TearDownTestSuite() { standin::unload(&plugin); }
    void TearDown() override { standin::failAllocation(0); }
};

standin::Plugin QuniqueHost::plugin;

// A rows-by-cols double matrix of the values, given column after column.
mxArray* makeDoubles(const std::vector<double>& x, size_t rows, size_t cols) {
    const mwSize dims[2] = {rows, cols};
    mxArray* array = mxCreateNumericArray(2, dims, mxDOUBLE_CLASS, mxREAL);
    // x must hold rows times cols values. An empty x skips the copy, because data() may then be
    // null; the array still keeps its shape, such as 3-by-0.
    if (!x.empty()) std::memcpy(mxGetData(array), x.data(), x.size() * sizeof(double));
    return array;
}

mxArray* makeText(const char* text) { return mxCreateString(text); }

std::vector<size_t> dimsOf(const mxArray* a) {
    const mwSize* dims = mxGetDimensions_730(a);
    return std::vector<size_t>(dims, dims + mxGetNumberOfDimensions_730(a));
}

// The texts of a cell of char arrays, in linear order.
std::vector<std::string> textsOf(const mxArray* cell) {
    std::vector<std::string> out;
    for (size_t i = 0; i < mxGetNumberOfElements(cell); ++i) {
        // The converted text is a buffer of its own that has to be given back with mxFree. A null
        // result is recorded as a marker text, since a std::string must not be built from a null
        // pointer.
        char* text = mxArrayToUTF8String(mxGetCell_730(cell, i));
        out.push_back(text ? text : "<none>");
        mxFree(text);
    }
    return out;
}

void destroyInputs(const std::vector<mxArray*>& inputs) {
    for (mxArray* input : inputs) mxDestroyArray(input);
}

// One call with three outputs; the caller destroys the outputs.
standin::CallResult callUnique(const std::vector<const mxArray*>& inputs, int nlhs = 3) {
    standin::CallResult result = standin::call(QuniqueHost::plugin, nlhs, inputs);
    // EXPECT records a failed call but still returns its result, so callers assert result.ok
    // themselves before they read an output.
    EXPECT_TRUE(result.ok) << result.errorId << ": " << result.errorMessage;
    EXPECT_EQ(result.console, "");
    return result;
}

void expectColumn(const mxArray* a, const std::vector<double>& want, const char* what) {
    // The assertion on null leaves only this helper, not the test that called it. For an empty
    // want the array still has to be a column, 0-by-1.
    ASSERT_NE(a, nullptr) << what;
    EXPECT_EQ(mxGetClassID(a), mxDOUBLE_CLASS) << what;
    EXPECT_EQ(dimsOf(a), (std::vector<size_t>{want.size(), 1})) << what;
    EXPECT_EQ(doublesOf(a), want) << what;
}

TEST_F(QuniqueHost, ReportsItsReleaseAndInterface) {
    EXPECT_TRUE(plugin.reportsRelease);
    EXPECT_EQ(plugin.release, expectedRelease(0x0002020Au));
    EXPECT_EQ(plugin.apiVersion, 0x07300000u);
}

TEST_F(QuniqueHost, AnswersEveryDocumentedCaseInBothOrders) {
    for (const UniqueCase& c : uniqueCases()) {
        SCOPED_TRACE(c.name);
        const size_t n = c.count();
        mxArray* a = nullptr;
        if (c.klass == "text") {
            a = mxCreateCellMatrix(1, n);
            for (size_t i = 0; i < n; ++i) mxSetCell(a, i, makeText(c.texts[i].c_str()));
        } else if (c.width) {
            std::vector<double> x(n * c.width);
            // Turns the case's access by row and column into column storage: with n = 3, row 1 of
            // column 1, both counted from 0, goes to x[4].
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < c.width; ++j) x[i + j * n] = c.at(i, j);
            a = makeDoubles(x, n, c.width);
        } else {
            const mwSize dims[2] = {1, n};
            a = mxCreateNumericArray(2, dims, c.klass == "int32" ? mxINT32_CLASS : mxDOUBLE_CLASS, mxREAL);
            for (size_t i = 0; i < n; ++i) {
                if (c.klass == "int32")
                    static_cast<int32_t*>(mxGetData(a))[i] = static_cast<int32_t>(c.numbers[i]);
                else
                    static_cast<double*>(mxGetData(a))[i] = c.numbers[i];
            }
        }
        mxArray* rows = makeText("rows");
        mxArray* stable = makeText("stable");
        for (bool isStable : {false, true}) {
            std::vector<const mxArray*> inputs{a};
            if (isStable) inputs.push_back(stable);
            if (c.width) inputs.push_back(rows);
            standin::CallResult result = callUnique(inputs);
            ASSERT_TRUE(result.ok);
            // ia gives 1-based positions in the input, so its length and the input elements it
            // names determine what u must hold; no separate table of values is needed.
            const std::vector<double>& ia = isStable ? c.stableIa : c.sortedIa;
            expectColumn(result.outputs[1], ia, "ia");
            expectColumn(result.outputs[2], isStable ? c.stableIc : c.sortedIc, "ic");
            const mxArray* u = result.outputs[0];
            EXPECT_EQ(mxGetClassID(u), mxGetClassID(a));
            if (c.width) {
                EXPECT_EQ(dimsOf(u), (std::vector<size_t>{ia.size(), c.width}));
                std::vector<double> want;
                // Built column by column, the order in which the matrix u is stored. p - 1 turns
                // the MATLAB position into a C++ index.
                for (size_t j = 0; j < c.width; ++j)
                    for (double p : ia) want.push_back(c.at(static_cast<size_t>(p) - 1, j));
                // NaN differs from itself, so comparing the vectors with == would fail on a
                // correct answer that contains NaN; the predicate takes two NaNs as equal.
                EXPECT_TRUE(std::equal(want.begin(), want.end(), doublesOf(u).begin(), [](double x, double y) {
                    return x == y || (std::isnan(x) && std::isnan(y));
                }));
            } else if (n != 0) {
                // A row input gives a row. Empty inputs skip this check; their shapes are covered
                // by the table of shapes further down.
                EXPECT_EQ(dimsOf(u), (std::vector<size_t>{1, ia.size()}));
            }
            if (c.klass == "text") {
                std::vector<std::string> want;
                for (double p : ia) want.push_back(c.texts[static_cast<size_t>(p) - 1]);
                EXPECT_EQ(textsOf(u), want);
            }
            destroyAll(result, {});
        }
        destroyInputs({a, rows, stable});
        expectNothingLeft(0);
    }
}

TEST_F(QuniqueHost, KeepsTheClassOfEveryNumericLogicalAndCharInput) {
    const mxClassID classes[] = {mxDOUBLE_CLASS, mxSINGLE_CLASS, mxINT8_CLASS,  mxUINT8_CLASS,  mxINT16_CLASS,
                                 mxUINT16_CLASS, mxINT32_CLASS,  mxUINT32_CLASS, mxINT64_CLASS, mxUINT64_CLASS,
                                 mxLOGICAL_CLASS, mxCHAR_CLASS};
    // 3 1 3 2 in every class (logical: 1 0 1 1), as a 2-by-2 matrix.
    const double values[] = {3, 1, 3, 2};
    for (mxClassID klass : classes) {
        SCOPED_TRACE(klass);
        const mwSize dims[2] = {2, 2};
        mxArray* a = klass == mxLOGICAL_CLASS ? mxCreateLogicalMatrix(2, 2)
                     : klass == mxCHAR_CLASS  ? mxCreateCharArray(2, dims)
                                              : mxCreateNumericArray(2, dims, klass, mxREAL);
        const size_t width = mxGetElementSize(a);
        for (size_t i = 0; i < 4; ++i) {
            // Logicals become 1 0 1 1 and chars c a c b, because 96 is added to reach the letters:
            // 3 + 96 = 99 is c. No value is negative, so the conversion to uint64_t below is
            // defined.
            const double v = klass == mxLOGICAL_CLASS ? (values[i] != 1) : values[i] + (klass == mxCHAR_CLASS ? 96 : 0);
            const float f = static_cast<float>(v);
            const uint64_t w = static_cast<uint64_t>(v);
            void* at = static_cast<char*>(mxGetData(a)) + i * width;
            if (klass == mxDOUBLE_CLASS) std::memcpy(at, &v, 8);
            else if (klass == mxSINGLE_CLASS) std::memcpy(at, &f, 4);
            else std::memcpy(at, &w, width);  // little-endian: the low bytes
        }
        standin::CallResult result = callUnique({a});
        ASSERT_TRUE(result.ok);
        const mxArray* u = result.outputs[0];
        EXPECT_EQ(mxGetClassID(u), klass);
        // Sorted, 1 stands at position 2, 2 at position 4, and 3 first at position 1. For
        // logicals, 0 is at 2 and 1 first at 1, so only two values remain.
        const std::vector<double> ia = klass == mxLOGICAL_CLASS ? std::vector<double>{2, 1} : std::vector<double>{2, 4, 1};
        expectColumn(result.outputs[1], ia, "ia");
        EXPECT_EQ(dimsOf(u), (std::vector<size_t>{ia.size(), 1}));
        // Compares the raw bytes of each kept element with those of the input element at the
        // position in ia, so one check fits all twelve classes.
        for (size_t r = 0; r < ia.size(); ++r)
            EXPECT_EQ(std::memcmp(static_cast<char*>(mxGetData(u)) + r * width,
                                  static_cast<char*>(mxGetData(a)) + (static_cast<size_t>(ia[r]) - 1) * width, width),
                      0);
        destroyAll(result, {a});
        expectNothingLeft(0);
    }
}

TEST_F(QuniqueHost, TextsStayCellsAndStringArraysStayStrings) {
    const std::vector<std::string> texts = {"b", "a", "b", "", "\xc3\xa9"};
    mxArray* cell = mxCreateCellMatrix(5, 1);
    for (size_t i = 0; i < texts.size(); ++i) mxSetCell(cell, i, makeText(texts[i].c_str()));
    mxArray* strings = standin::makeStrings(1, 5, texts);
    // The capital S also checks that option names are accepted in either case.
    mxArray* stable = makeText("Stable");
    {
        standin::CallResult result = callUnique({cell});
        ASSERT_TRUE(result.ok);
        EXPECT_TRUE(mxIsCell(result.outputs[0]));
        EXPECT_EQ(dimsOf(result.outputs[0]), (std::vector<size_t>{4, 1}));
        EXPECT_EQ(textsOf(result.outputs[0]), (std::vector<std::string>{"", "a", "b", "\xc3\xa9"}));
        // Sorted, the texts are the empty one, a, b and the two-byte UTF-8 one, first found at 4,
        // 2, 1 and 5. ic then maps each input to its place in that list: b, a, b and the empty
        // text give 3, 2, 3 and 1.
        expectColumn(result.outputs[1], {4, 2, 1, 5}, "ia");
        expectColumn(result.outputs[2], {3, 2, 3, 1, 4}, "ic");
        destroyAll(result, {});
    }
    {
        standin::CallResult result = callUnique({strings, stable});
        ASSERT_TRUE(result.ok);
        EXPECT_STREQ(mxGetClassName(result.outputs[0]), "string");
        EXPECT_EQ(dimsOf(result.outputs[0]), (std::vector<size_t>{1, 4}));
        // In order of first appearance the list is b, a, the empty text and the UTF-8 one, so ia
        // rises, and the second b points back to 1 in ic.
        expectColumn(result.outputs[1], {1, 2, 4, 5}, "ia");
        expectColumn(result.outputs[2], {1, 2, 1, 3, 4}, "ic");
        EXPECT_EQ(standin::textsLeftByLastCall(), 0u) << "texts not given back";
        destroyAll(result, {});
    }
    destroyInputs({cell, strings, stable});
    expectNothingLeft(0);
}

TEST_F(QuniqueHost, ShapesCAsMatlabDoesForEveryInputShape) {
    struct Row {
        size_t rows, cols;
        bool byRows;
        std::vector<size_t> c;
    };
    // The input alternates 0 and 1 in storage order, so 1-by-4 has two distinct values and gives
    // 1-by-2, while a 2-by-2 matrix gives a column. By rows, the 2-by-2 input is (0, 0) and (1, 1)
    // and keeps both, and three rows without columns are all equal and leave one, 1-by-0.
    const std::vector<Row> table = {
        {1, 4, false, {1, 2}}, {4, 1, false, {2, 1}}, {2, 2, false, {2, 1}}, {0, 0, false, {0, 1}},
        {1, 0, false, {1, 0}}, {0, 1, false, {0, 1}}, {0, 3, false, {0, 1}}, {0, 3, true, {0, 3}},
        {0, 0, true, {0, 0}},  {3, 0, true, {1, 0}},  {2, 2, true, {2, 2}},  {1, 4, true, {1, 4}},
    };
    mxArray* rows = makeText("rows");
    for (const Row& row : table) {
        SCOPED_TRACE(::testing::Message() << row.rows << "x" << row.cols << (row.byRows ? " rows" : ""));
        std::vector<double> x(row.rows * row.cols);
        for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i % 2);
        mxArray* a = makeDoubles(x, row.rows, row.cols);
        standin::CallResult result = callUnique(row.byRows ? std::vector<const mxArray*>{a, rows}
                                                           : std::vector<const mxArray*>{a});
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(dimsOf(result.outputs[0]), row.c);
        EXPECT_EQ(mxGetN(result.outputs[1]), 1u);
        EXPECT_EQ(mxGetN(result.outputs[2]), 1u);
        destroyAll(result, {a});
    }
    mxDestroyArray(rows);
    expectNothingLeft(0);
}

TEST_F(QuniqueHost, FewerOutputsFillOnlyTheSlotsTheCallerHas) {
    mxArray* a = makeDoubles({3, 1, 3}, 1, 3);
    for (int nlhs : {0, 1, 2, 3}) {
        SCOPED_TRACE(nlhs);
        standin::CallResult result = callUnique({a}, nlhs);
        ASSERT_TRUE(result.ok);
        // MATLAB gives a MEX function one output slot even when none is requested, so nlhs 0 is
        // checked against one output.
        ASSERT_EQ(result.outputs.size(), static_cast<size_t>(std::max(nlhs, 1)));
        EXPECT_EQ(doublesOf(result.outputs[0]), (std::vector<double>{1, 3}));
        if (nlhs >= 2) {
            EXPECT_EQ(doublesOf(result.outputs[1]), (std::vector<double>{2, 1}));
        }
        destroyAll(result, {});
        // The 1 stands for a, which the test still holds.
        expectNothingLeft(1);
    }
    mxDestroyArray(a);
}

TEST_F(QuniqueHost, ManyRandomValuesMatchTheModelInBothOrders) {
    std::mt19937_64 random(29);
    const size_t n = 200000;  // past the threaded passes' threshold
    std::vector<double> x(n);
    for (double& v : x) {
        const uint64_t r = random();
        // About one draw in fifty is NaN; the rest are multiples of 1/8 from 0.125 to 624.875,
        // which a double holds exactly. Only 4900 such values exist, so 200000 draws repeat them
        // often.
        v = r % 50 == 0 ? std::nan("") : static_cast<double>(r % 5000) / 8;
    }
    mxArray* a = makeDoubles(x, n, 1);
    mxArray* stable = makeText("stable");
    for (bool isStable : {false, true}) {
        SCOPED_TRACE(isStable);
        const UniqueAnswer want = uniqueModel(x, n, 1, isStable);
        standin::CallResult result =
            callUnique(isStable ? std::vector<const mxArray*>{a, stable} : std::vector<const mxArray*>{a});
        ASSERT_TRUE(result.ok);
        // ia and ic hold positions and never NaN, so plain vector equality works here even though
        // x contains NaN.
        EXPECT_EQ(doublesOf(result.outputs[1]), want.ia);
        EXPECT_EQ(doublesOf(result.outputs[2]), want.ic);
        destroyAll(result, {});
    }
    destroyInputs({a, stable});
    expectNothingLeft(0);
}

TEST_F(QuniqueHost, BadCallsRaiseTheirIdentifiers) {
    auto doubles = [] { return makeDoubles({1, 2}, 1, 2); };
    // In the conflicting pair, sorted and STABLE differ in case, so both must be recognised before
    // the conflict can be reported. Rows of texts share their identifier with rows of a
    // three-dimensional array.
    expectBadCallsFail(plugin, {
        {"no input", 1, [] { return std::vector<mxArray*>{}; }, "qunique:notEnoughInputs"},
        {"four inputs", 1, [&] { return std::vector<mxArray*>{doubles(), makeText("rows"), makeText("stable"), makeText("rows")}; },
         "qunique:tooManyInputs"},
        {"four outputs", 4, [&] { return std::vector<mxArray*>{doubles()}; }, "qunique:tooManyOutputs"},
        {"unknown option", 1, [&] { return std::vector<mxArray*>{doubles(), makeText("last")}; }, "qunique:badOption"},
        {"option no text", 1, [&] { return std::vector<mxArray*>{doubles(), makeDouble(1)}; }, "qunique:badOption"},
        {"both orders", 1, [&] { return std::vector<mxArray*>{doubles(), makeText("sorted"), makeText("STABLE")}; },
         "qunique:conflictingOptions"},
        {"struct", 1, [] { return std::vector<mxArray*>{mxCreateStructMatrix(1, 1, 0, nullptr)}; },
         "qunique:unsupportedClass"},
        {"sparse", 1, [] { return std::vector<mxArray*>{mxCreateSparse(2, 2, 1, mxREAL)}; },
         "qunique:unsupportedClass"},
        {"complex", 1, [] { return std::vector<mxArray*>{mxCreateDoubleMatrix_730(1, 2, mxCOMPLEX)}; },
         "qunique:unsupportedClass"},
        {"rows of three dimensions", 1,
         [] {
             const mwSize dims[3] = {2, 2, 2};
             return std::vector<mxArray*>{mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL), makeText("rows")};
         },
         "qunique:rowsNotMatrix"},
        {"rows of texts", 1, [] { return std::vector<mxArray*>{makeCell({T("a")}), makeText("rows")}; },
         "qunique:rowsNotMatrix"},
        {"cell with a number", 1, [] { return std::vector<mxArray*>{makeCell({T("a"), kNotText})}; },
         "qunique:cellNotTexts"},
        {"cell with an unset element", 1, [] { return std::vector<mxArray*>{makeCell({kUnset, T("a")})}; },
         "qunique:cellNotTexts"},
    });
}

TEST_F(QuniqueHost, TwoToThe32ElementsAreAnError) {
    // 2^32 logicals: the host's block is taken lazily, and the call fails
    // before it reads one. Not under wine, whose heap commits a block whole.
#if defined(_WIN32)
    GTEST_SKIP() << "a 4 GB block is committed whole under wine";
#endif
    mxArray* a = mxCreateLogicalMatrix(size_t{1} << 16, size_t{1} << 16);
    // Called directly rather than through callUnique, which would record the expected error as a
    // test failure.
    standin::CallResult result = standin::call(plugin, 3, {a});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorId, "qunique:tooManyElements");
    destroyAll(result, {a});
    expectNothingLeft(0);
}

TEST_F(QuniqueHost, EveryFailedAllocationEndsCleanly) {
    std::vector<double> x(3000);
    // 7919 is coprime to 500, so each run of 500 indexes yields every value from 0 to 499 once, in
    // mixed order; the 3000 elements hold each value six times.
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>((i * 7919) % 500);
    mxArray* a = makeDoubles(x, 1, x.size());
    expectEveryFailedAllocationEndsCleanly(plugin, {a}, 2);
    mxDestroyArray(a);
    // Texts: c is a cell, so each failing call is checked for what it left.
    mxArray* cell = makeCell({T("b"), T("a"), T("b"), T("c")});
    const size_t held = standin::liveArrays();
    standin::failAllocation(0);
    standin::CallResult good = standin::call(plugin, 3, {cell});
    ASSERT_TRUE(good.ok);
    // The good call's count sets how many failures to force. Its outputs are destroyed before the
    // loop, or they would raise the live count above held on each pass.
    const uint64_t allocations = standin::countedAllocations();
    destroyAll(good, {});
    for (uint64_t nth = 1; nth <= allocations; ++nth) {
        standin::failAllocation(nth);
        standin::CallResult failed = standin::call(plugin, 3, {cell});
        ASSERT_FALSE(failed.ok) << "allocation " << nth;
        ASSERT_EQ(failed.errorId, "standin:outOfMemory") << "allocation " << nth;
        ASSERT_EQ(standin::liveBlocks(), 0u) << "allocation " << nth;
        ASSERT_EQ(standin::liveArrays(), held) << "allocation " << nth;
    }
    standin::failAllocation(0);
    mxDestroyArray(cell);
    expectNothingLeft(0);
}

}  // namespace
