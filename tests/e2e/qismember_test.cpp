// qismember.mexa64 (or .mexw64), loaded and called as the host does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "hostcall.h"
#include "membercases.h"

namespace {

// Loads the qismember plugin once for the suite and calls it through the standin host, checking
// answers, shapes, error identifiers and what a call leaves behind. Tests build mx arrays, pass
// them to callWith and compare the Answer it copies out with a fixed table or with a model
// computed here. The loaded plugin is the state these tests share, next to the host's own
// counters. TearDown switches forced allocation failure off, so a test that stopped early on an
// ASSERT cannot make the next one fail.
class QismemberHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plugin = loadPlugin("qismember"); }
    static void TearDownTestSuite() { standin::unload(&plugin); }
    void TearDown() override { standin::failAllocation(0); }
    static standin::Plugin plugin;
};

standin::Plugin QismemberHost::plugin;

// The class code and element size of a class name.
struct ClassInfo {
    const char* name;
    mxClassID id;
    size_t width;
};

// The table is a function-local static, built on the first call and kept until exit, so the
// references that classNamed hands out stay valid across tests.
const std::vector<ClassInfo>& numericClasses() {
    static const std::vector<ClassInfo> classes = {
        {"double", mxDOUBLE_CLASS, 8}, {"single", mxSINGLE_CLASS, 4}, {"int8", mxINT8_CLASS, 1},
        {"uint8", mxUINT8_CLASS, 1},   {"int16", mxINT16_CLASS, 2},   {"uint16", mxUINT16_CLASS, 2},
        {"int32", mxINT32_CLASS, 4},   {"uint32", mxUINT32_CLASS, 4}, {"int64", mxINT64_CLASS, 8},
        {"uint64", mxUINT64_CLASS, 8}, {"logical", mxLOGICAL_CLASS, 1}, {"char", mxCHAR_CLASS, 2},
    };
    return classes;
}

// An unknown name fails the test without stopping it, since fatal ASSERT macros work only in
// functions returning void. The first entry, double, is returned so the caller still gets a valid
// reference.
const ClassInfo& classNamed(const std::string& name) {
    for (const ClassInfo& c : numericClasses())
        if (name == c.name) return c;
    ADD_FAILURE() << "no class " << name;
    return numericClasses()[0];
}

// Writes a number into an element of a class.
void putNumber(void* data, const ClassInfo& c, size_t i, double value, uint64_t word, bool exactWord) {
    unsigned char* at = static_cast<unsigned char*>(data) + i * c.width;
    // The number of bytes copied is the size of the type passed in, so the cases below cast first:
    // a value left as double would write 8 bytes and overrun the neighbours of a narrower element.
    auto put = [at](auto v) { std::memcpy(at, &v, sizeof v); };
    switch (c.id) {
        case mxDOUBLE_CLASS: put(value); break;
        case mxSINGLE_CLASS: put(static_cast<float>(value)); break;
        case mxINT8_CLASS: put(static_cast<int8_t>(value)); break;
        case mxUINT8_CLASS: put(static_cast<uint8_t>(value)); break;
        case mxINT16_CLASS: put(static_cast<int16_t>(value)); break;
        case mxUINT16_CLASS: put(static_cast<uint16_t>(value)); break;
        case mxINT32_CLASS: put(static_cast<int32_t>(value)); break;
        case mxUINT32_CLASS: put(static_cast<uint32_t>(value)); break;
        // A double holds all integers exactly only up to 2^53; 2^53 + 1 would be stored as 2^53.
        // The word carries the 64 bits unrounded for such values. Without it the number goes
        // through int64_t first, because converting a negative double straight to uint64_t is
        // undefined; -1 becomes the word with all 64 bits set.
        case mxINT64_CLASS: put(exactWord ? word : static_cast<uint64_t>(static_cast<int64_t>(value))); break;
        case mxUINT64_CLASS: put(exactWord ? word : static_cast<uint64_t>(value)); break;
        case mxLOGICAL_CLASS: put(static_cast<uint8_t>(value != 0)); break;
        case mxCHAR_CLASS: put(static_cast<char16_t>(value)); break;
        default: break;
    }
}

// A rows-by-(count / rows) array of a class holding the numbers.
mxArray* makeNumbers(const ClassInfo& c, const std::vector<double>& numbers, size_t rows,
                     const std::vector<uint64_t>& words = {}) {
    // No numbers give a 0-by-0 array whatever rows was, and the test on rows below keeps the
    // division from running with zero. Otherwise rows must divide the count, because the loop
    // writes every number: 6 numbers with rows 2 make a 2-by-3 array, filled column after column.
    if (numbers.empty()) rows = 0;
    const mwSize dims[2] = {rows, rows ? numbers.size() / rows : 0};
    mxArray* array = c.id == mxLOGICAL_CLASS ? mxCreateLogicalArray_730(2, dims)
                                             : mxCreateNumericArray_730(2, dims, c.id, mxREAL);
    for (size_t i = 0; i < numbers.size(); ++i)
        putNumber(mxGetData(array), c, i, numbers[i], i < words.size() ? words[i] : 0, i < words.size());
    return array;
}

// Builds one side of a table case; the caller must destroy the array. A cell takes all the texts,
// a char side takes just the first and throws from at() if there is none, and other class names go
// to the numeric path.
mxArray* makeSide(const MemberSide& side) {
    if (side.klass == "cell") {
        std::vector<Element> elements;
        for (const std::string& t : side.texts) elements.push_back(Element{Element::Text, t});
        return makeCell(elements);
    }
    if (side.klass == "char") return mxCreateString(side.texts.at(0).c_str());
    return makeNumbers(classNamed(side.klass), side.numbers, side.rows, side.words);
}

std::vector<double> logicalsOf(const mxArray* array) {
    const auto* data = static_cast<const uint8_t*>(mxGetData(array));
    std::vector<double> out;
    for (size_t i = 0; i < mxGetNumberOfElements(array); ++i) out.push_back(data[i]);
    return out;
}

std::vector<size_t> dimsOf(const mxArray* array) {
    const mwSize* dims = mxGetDimensions_730(array);
    return std::vector<size_t>(dims, dims + mxGetNumberOfDimensions_730(array));
}

// Plain copies of what a call returned, so they outlive the output arrays. A failed call leaves
// the vectors empty and sets id; a call with fewer than two outputs leaves loc and locDims empty.
struct Answer {
    bool ok = false;
    std::string id;
    std::vector<double> tf;
    std::vector<double> loc;
    std::vector<size_t> tfDims;
    std::vector<size_t> locDims;
};

// One call with two outputs; the inputs stay the caller's, and the call
// must leave nothing behind.
Answer callWith(const standin::Plugin& plugin, const std::vector<const mxArray*>& inputs, int nlhs = 2) {
    const size_t held = standin::liveArrays();
    standin::CallResult result = standin::call(plugin, nlhs, inputs);
    Answer answer;
    answer.ok = result.ok;
    answer.id = result.errorId;
    EXPECT_EQ(result.console, "");
    if (result.ok) {
        EXPECT_EQ(mxGetClassID(result.outputs[0]), mxLOGICAL_CLASS);
        answer.tf = logicalsOf(result.outputs[0]);
        answer.tfDims = dimsOf(result.outputs[0]);
        if (nlhs >= 2) {
            EXPECT_EQ(mxGetClassID(result.outputs[1]), mxDOUBLE_CLASS);
            answer.loc = doublesOf(result.outputs[1]);
            answer.locDims = dimsOf(result.outputs[1]);
        }
    }
    // The outputs have to go before the counts are taken, or they would count as arrays the call
    // left behind.
    for (mxArray* output : result.outputs) mxDestroyArray(output);
    EXPECT_EQ(standin::liveBlocks(), 0u);
    EXPECT_EQ(standin::liveArrays(), held);
    return answer;
}

TEST_F(QismemberHost, ReportsItsReleaseAndInterface) {
    EXPECT_TRUE(plugin.reportsRelease);
    EXPECT_EQ(plugin.release, expectedRelease(0x0002020Au));
    EXPECT_EQ(plugin.apiVersion, 0x07300000u);
}

TEST_F(QismemberHost, AnswersEveryCaseAsMatlabDoes) {
    for (const MemberCase& c : memberCases()) {
        SCOPED_TRACE(c.name);
        std::vector<mxArray*> inputs{makeSide(c.a), makeSide(c.s)};
        if (c.byRows) inputs.push_back(mxCreateString("rows"));
        for (int nlhs : {1, 2}) {
            const Answer answer = callWith(plugin, std::vector<const mxArray*>(inputs.begin(), inputs.end()), nlhs);
            ASSERT_TRUE(answer.ok) << answer.id;
            EXPECT_EQ(answer.tf, c.tf);
            if (nlhs == 2) {
                EXPECT_EQ(answer.loc, c.loc);
            }
        }
        for (mxArray* input : inputs) mxDestroyArray(input);
    }
}

TEST_F(QismemberHost, AnswersHaveTheShapeOfAOrOneRowPerRow) {
    struct ShapeCase {
        const char* name;
        std::vector<size_t> dims;
        bool byRows;
        std::vector<size_t> answerDims;
    };
    // The values of a stay at the zeros the array is created with, because only dimensions are
    // compared. With rows, each row gives one answer, so 3-by-2 becomes 3-by-1 and 0-by-2 becomes
    // 0-by-1; a has two columns there to match the 2-by-2 s.
    const std::vector<ShapeCase> cases = {
        {"3-D", {2, 3, 2}, false, {2, 3, 2}}, {"column", {4, 1}, false, {4, 1}},
        {"0x3", {0, 3}, false, {0, 3}},       {"1x0", {1, 0}, false, {1, 0}},
        {"rows of 3x2", {3, 2}, true, {3, 1}}, {"rows of 0x2", {0, 2}, true, {0, 1}},
    };
    mxArray* s = makeNumbers(classNamed("double"), {1, 2, 3, 4}, 2);
    mxArray* rows = mxCreateString("rows");
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        mxArray* a = mxCreateNumericArray_730(c.dims.size(), c.dims.data(), mxDOUBLE_CLASS, mxREAL);
        std::vector<const mxArray*> inputs{a, s};
        if (c.byRows) inputs.push_back(rows);
        const Answer answer = callWith(plugin, inputs);
        ASSERT_TRUE(answer.ok) << answer.id;
        EXPECT_EQ(answer.tfDims, c.answerDims);
        EXPECT_EQ(answer.locDims, c.answerDims);
        mxDestroyArray(a);
    }
    mxDestroyArray(s);
    mxDestroyArray(rows);
}

// The lowest index of every value of s, by value as a long double; NaN none.
std::vector<double> modelLoc(const std::vector<long double>& a, const std::vector<long double>& s) {
    std::map<long double, double> first;
    // Walking s from the back lets a lower index overwrite a higher one. For s = 3 1 3 the key 3
    // first gets 3 and at last 1, which is the answer wanted. -0.0 and 0.0 are equal under the
    // map's ordering, so they share one key.
    for (size_t j = s.size(); j-- > 0;)
        if (s[j] == s[j]) first[s[j]] = static_cast<double>(j + 1);
    std::vector<double> loc;
    for (long double v : a) {
        // NaN must not reach the map: it is neither less nor greater than any key, so find would
        // take it for a match. The test v == v is false for NaN alone and sends it to the
        // not-found branch, answered by 0.
        const auto found = v == v ? first.find(v) : first.end();
        loc.push_back(found == first.end() ? 0 : found->second);
    }
    return loc;
}

// Random values of a class from a small pool, read back as the class holds
// them.
std::vector<long double> randomValues(const ClassInfo& c, size_t count, std::mt19937_64& random,
                                      std::vector<double>& numbers) {
    std::vector<long double> held;
    const bool floating = c.id == mxDOUBLE_CLASS || c.id == mxSINGLE_CLASS;
    const bool isSigned = floating || c.id == mxINT8_CLASS || c.id == mxINT16_CLASS || c.id == mxINT32_CLASS ||
                          c.id == mxINT64_CLASS;
    for (size_t k = 0; k < count; ++k) {
        // The pool of at most 3000 whole numbers is far smaller than the largest s, which forces
        // duplicates and so tests the lowest-index rule. Signed classes get -1500 to 1499, wider
        // unsigned ones and char 0 to 2999.
        double v = static_cast<double>(random() % 3000);
        if (isSigned) v -= 1500;
        if (c.id == mxLOGICAL_CLASS) v = static_cast<double>(random() % 2);
        // fmod keeps the sign, so this brings the value into -99 to 99, or 0 to 99 for uint8;
        // -1234 becomes -34. Both fit in 8 bits, where an unreduced value could make putNumber's
        // cast undefined.
        if (c.id == mxINT8_CLASS || c.id == mxUINT8_CLASS) v = std::fmod(v, 100);
        // About one floating value in ten is changed, half of those to NaN and half to a number
        // ending in .5, which has no equal in an integer class. The next line adds some -0.0,
        // which has to match an ordinary 0.
        if (floating && random() % 10 == 0) v = random() % 2 ? NAN : v + 0.5;
        if (floating && random() % 50 == 0) v = -0.0;
        numbers.push_back(v);
        held.push_back(c.id == mxSINGLE_CLASS ? static_cast<long double>(static_cast<float>(v)) : v);
    }
    return held;
}

// Sets OMP_NUM_THREADS for the calls of a scope and puts it back after.
class Threads {
public:
    // Copies the old value before set runs, because a later change to the environment may
    // overwrite what getenv points to. had_ keeps an unset variable apart from one set to an empty
    // text, so the destructor can remove it again.
    explicit Threads(const char* count) {
        const char* was = std::getenv("OMP_NUM_THREADS");
        had_ = was != nullptr;
        if (had_) saved_ = was;
        set(count);
    }
    ~Threads() { set(had_ ? saved_.c_str() : nullptr); }

private:
    static void set(const char* value) {
#if defined(_WIN32)
        // On Windows, _putenv with nothing after the equals sign removes the variable, so a null
        // value needs no branch of its own.
        _putenv(("OMP_NUM_THREADS=" + std::string(value ? value : "")).c_str());
#else
        if (value) setenv("OMP_NUM_THREADS", value, 1);
        else unsetenv("OMP_NUM_THREADS");
#endif
    }
    bool had_ = false;
    std::string saved_;
};

TEST_F(QismemberHost, EveryClassPairingMatchesAModelOnOneThreadAndMany) {
    std::mt19937_64 random(5);
    struct Pairing {
        const char* a;
        const char* s;
    };
    std::vector<Pairing> pairings;
    // Twelve classes against themselves, then six integer classes against double in both
    // directions, make 24 pairings. Mixes such as int8 with int16 or single with double are errors
    // and are tested as such further down.
    for (const ClassInfo& c : numericClasses()) pairings.push_back({c.name, c.name});
    for (const char* integer : {"int8", "uint16", "int32", "uint32", "int64", "uint64"}) {
        pairings.push_back({integer, "double"});
        pairings.push_back({"double", integer});
    }
    for (const Pairing& p : pairings) {
        for (size_t sCount : {size_t{1}, size_t{700}, size_t{1} << 18}) {
            SCOPED_TRACE(std::string(p.a) + " against " + p.s + ", " + std::to_string(sCount));
            std::vector<double> aNumbers;
            std::vector<double> sNumbers;
            const std::vector<long double> a = randomValues(classNamed(p.a), sCount / 2 + 40000, random, aNumbers);
            const std::vector<long double> s = randomValues(classNamed(p.s), sCount, random, sNumbers);
            mxArray* aArray = makeNumbers(classNamed(p.a), aNumbers, 1);
            mxArray* sArray = makeNumbers(classNamed(p.s), sNumbers, 1);
            const std::vector<double> loc = modelLoc(a, s);
            // One model answer serves both settings: the thread count may change how the work is
            // split, but no position in the result.
            for (const char* threads : {"1", "4"}) {
                Threads setting(threads);
                const Answer answer = callWith(plugin, {aArray, sArray});
                ASSERT_TRUE(answer.ok) << answer.id;
                EXPECT_EQ(answer.loc, loc) << threads << " threads";
                for (size_t i = 0; i < loc.size() && i < answer.tf.size(); ++i)
                    ASSERT_EQ(answer.tf[i], loc[i] != 0 ? 1.0 : 0.0) << i;
            }
            mxDestroyArray(aArray);
            mxDestroyArray(sArray);
        }
    }
}

TEST_F(QismemberHost, RowsAndTextsMatchAModelOnOneThreadAndMany) {
    std::mt19937_64 random(9);
    const size_t aRows = 50000;
    const size_t sRows = size_t{1} << 18;
    std::vector<double> aNumbers(aRows * 2);
    std::vector<double> sNumbers(sRows * 2);
    for (double& v : aNumbers) v = static_cast<double>(random() % 600);
    // Entries from 600 values make 360000 possible pairs against 262144 rows of s, which leaves
    // room for both found and missing rows. The NaNs go only into s; a has none, which is why the
    // lookup below needs no NaN test.
    for (double& v : sNumbers) v = random() % 100 == 0 ? NAN : static_cast<double>(random() % 600);
    std::map<std::pair<double, double>, double> firstRow;
    // Arrays are stored column after column, so row j is made of elements j and j + sRows. A row
    // with NaN in either column equals no row and stays out of the map; going backwards keeps the
    // lowest row number of equal rows.
    for (size_t j = sRows; j-- > 0;)
        if (sNumbers[j] == sNumbers[j] && sNumbers[j + sRows] == sNumbers[j + sRows])
            firstRow[{sNumbers[j], sNumbers[j + sRows]}] = static_cast<double>(j + 1);
    std::vector<double> rowLoc;
    for (size_t i = 0; i < aRows; ++i) {
        const auto found = firstRow.find({aNumbers[i], aNumbers[i + aRows]});
        rowLoc.push_back(found == firstRow.end() ? 0 : found->second);
    }
    std::vector<std::string> aTexts;
    std::vector<std::string> sTexts;
    for (size_t i = 0; i < aRows; ++i) aTexts.push_back("k" + std::to_string(random() % 300000));
    for (size_t j = 0; j < sRows; ++j) sTexts.push_back("k" + std::to_string(random() % 300000));
    std::map<std::string, double> firstText;
    for (size_t j = sTexts.size(); j-- > 0;) firstText[sTexts[j]] = static_cast<double>(j + 1);
    std::vector<double> textLoc;
    for (const std::string& t : aTexts) textLoc.push_back(firstText.count(t) ? firstText[t] : 0);

    mxArray* a = makeNumbers(classNamed("double"), aNumbers, aRows);
    mxArray* s = makeNumbers(classNamed("double"), sNumbers, sRows);
    mxArray* rows = mxCreateString("rows");
    mxArray* aCell = mxCreateCellMatrix(1, aTexts.size());
    // mxSetCell hands each text over to the cell, so destroying aCell at the end frees them too.
    // The other side is a string array, so this call also matches one form of text against the
    // other.
    for (size_t i = 0; i < aTexts.size(); ++i) mxSetCell(aCell, i, mxCreateString(aTexts[i].c_str()));
    mxArray* sStrings = standin::makeStrings(sTexts.size(), 1, sTexts);
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        Threads setting(threads);
        const Answer byRows = callWith(plugin, {a, s, rows});
        ASSERT_TRUE(byRows.ok) << byRows.id;
        EXPECT_EQ(byRows.loc, rowLoc);
        const Answer byText = callWith(plugin, {aCell, sStrings});
        ASSERT_TRUE(byText.ok) << byText.id;
        EXPECT_EQ(byText.loc, textLoc);
    }
    for (mxArray* array : {a, s, rows, aCell, sStrings}) mxDestroyArray(array);
}

TEST_F(QismemberHost, StringArraysAreTexts) {
    mxArray* a = standin::makeStrings(1, 3, {"fig", "kiwi", ""});
    mxArray* s = standin::makeStrings(2, 1, {"", "fig"});
    mxArray* chars = mxCreateString("kiwi");
    const Answer both = callWith(plugin, {a, s});
    ASSERT_TRUE(both.ok) << both.id;
    // fig is the second text of s, kiwi is absent, and the empty text counts as a value like any
    // other and is found first.
    EXPECT_EQ(both.loc, (std::vector<double>{2, 0, 1}));
    EXPECT_EQ(both.tfDims, (std::vector<size_t>{1, 3}));
    const Answer row = callWith(plugin, {chars, a});
    ASSERT_TRUE(row.ok) << row.id;
    // A char row is one text, not four characters: kiwi gives a single position, 2, in the string
    // array.
    EXPECT_EQ(row.loc, (std::vector<double>{2}));
    for (mxArray* array : {a, s, chars}) mxDestroyArray(array);
}

TEST_F(QismemberHost, NoOutputRequestedStillFillsTheOneSlot) {
    mxArray* a = makeNumbers(classNamed("double"), {1, 2}, 1);
    const Answer answer = callWith(plugin, {a, a}, 0);
    ASSERT_TRUE(answer.ok) << answer.id;
    EXPECT_EQ(answer.tf, (std::vector<double>{1, 1}));
    mxDestroyArray(a);
}

TEST_F(QismemberHost, CallsOutsideTheFormRaiseIdentifiedErrors) {
    // These helpers return functions, not arrays, so nothing is created while the table is built.
    // d12 named twice in a case yields two separate arrays, and each can be destroyed on its own.
    auto numbers = [](const char* klass, std::vector<double> v, size_t rows = 1) {
        return [klass, v, rows] { return makeNumbers(classNamed(klass), v, rows); };
    };
    auto text = [](const char* t) { return [t] { return mxCreateString(t); }; };
    auto cell = [](std::vector<Element> e) { return [e] { return makeCell(e); }; };
    using Maker = std::function<mxArray*()>;
    auto call = [](const char* name, int nlhs, std::vector<Maker> makers, const char* id) {
        return BadCall{name, nlhs,
                       [makers] {
                           std::vector<mxArray*> inputs;
                           for (const Maker& make : makers) inputs.push_back(make());
                           return inputs;
                       },
                       id};
    };
    const Maker d12 = numbers("double", {1, 2});
    // Some cases turn on shape rather than class. The numbers 97 to 100 in two rows make a 2-by-2
    // char matrix, which is not taken as a text, and the last case sets two columns against three.
    const std::vector<BadCall> calls = {
        call("one input", 1, {d12}, "qismember:notEnoughInputs"),
        call("four inputs", 1, {d12, d12, text("rows"), text("rows")}, "qismember:tooManyInputs"),
        call("three outputs", 3, {d12, d12}, "qismember:tooManyOutputs"),
        call("option stable", 1, {d12, d12, text("stable")}, "qismember:badOption"),
        call("option a number", 1, {d12, d12, d12}, "qismember:badOption"),
        call("a struct", 1, {[] { return mxCreateStructMatrix(1, 1, 0, nullptr); }, d12},
             "qismember:unsupportedClass"),
        call("a sparse s", 1, {d12, [] { return mxCreateSparse(2, 2, 1, mxREAL); }}, "qismember:sparseOrComplex"),
        call("a complex a", 1, {[] { return mxCreateDoubleMatrix_730(1, 2, mxCOMPLEX); }, d12},
             "qismember:sparseOrComplex"),
        call("single against double", 1, {numbers("single", {1}), d12}, "qismember:classMismatch"),
        call("int8 against int16", 1, {numbers("int8", {1}), numbers("int16", {1})}, "qismember:classMismatch"),
        call("logical against double", 1, {numbers("logical", {1}), d12}, "qismember:classMismatch"),
        call("char against double", 1, {text("ab"), d12}, "qismember:classMismatch"),
        call("texts against numbers", 1, {cell({{Element::Text, "a"}}), d12}, "qismember:classMismatch"),
        call("char matrix against texts", 1, {numbers("char", {97, 98, 99, 100}, 2), cell({{Element::Text, "a"}})},
             "qismember:classMismatch"),
        call("a cell holding a number", 1, {cell({{Element::Text, "a"}, {Element::NotText, ""}}), text("a")},
             "qismember:cellNotTexts"),
        call("rows of texts", 1, {cell({{Element::Text, "a"}}), cell({{Element::Text, "a"}}), text("rows")},
             "qismember:rowsOfTexts"),
        call("rows of a 3-D array", 1,
             {[] {
                  const mwSize dims[3] = {1, 2, 2};
                  return mxCreateNumericArray_730(3, dims, mxDOUBLE_CLASS, mxREAL);
              },
              d12, text("rows")},
             "qismember:rowsNotMatrix"),
        call("rows of unequal columns", 1, {d12, numbers("double", {1, 2, 3}), text("rows")},
             "qismember:columnsDiffer"),
    };
    expectBadCallsFail(plugin, calls);
}

TEST_F(QismemberHost, EveryFailedAllocationEndsTheCallCleanly) {
    struct Form {
        const char* name;
        std::function<std::vector<mxArray*>()> inputs;
    };
    const std::vector<Form> forms = {
        {"values", [] { return std::vector<mxArray*>{makeNumbers(classNamed("int32"), {1, 2, 3}, 1),
                                                     makeNumbers(classNamed("double"), {3, 1, 3}, 1)}; }},
        {"rows", [] { return std::vector<mxArray*>{makeNumbers(classNamed("double"), {1, 2, 3, 4}, 2),
                                                   makeNumbers(classNamed("double"), {3, 1, 4, 2}, 2),
                                                   mxCreateString("rows")}; }},
        {"texts", [] { return std::vector<mxArray*>{makeCell({{Element::Text, "fig"}, {Element::Text, "kiwi"}}),
                                                    standin::makeStrings(1, 2, {"kiwi", "fig"})}; }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        std::vector<mxArray*> inputs = form.inputs();
        const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
        const size_t held = standin::liveArrays();
        standin::failAllocation(0);
        const Answer good = callWith(plugin, in);
        ASSERT_TRUE(good.ok) << good.id;
        const uint64_t allocations = standin::countedAllocations();
        ASSERT_GT(allocations, 2u);
        // Fails the first allocation, then the second, up to the number the good call made, so the
        // failure path of each one is taken. After each the host must report its own out-of-memory
        // error, with no block left and no array beyond the inputs.
        for (uint64_t n = 1; n <= allocations; ++n) {
            standin::failAllocation(n);
            standin::CallResult failed = standin::call(plugin, 2, in);
            ASSERT_FALSE(failed.ok) << "allocation " << n;
            ASSERT_EQ(failed.errorId, "standin:outOfMemory") << "allocation " << n;
            ASSERT_EQ(standin::liveBlocks(), 0u) << "allocation " << n;
            ASSERT_EQ(standin::liveArrays(), held) << "allocation " << n;
        }
        // Forced failure has to be off before the call is repeated. The same positions as before
        // the loop show that the failed calls left no state behind that changes a later answer.
        standin::failAllocation(0);
        const Answer again = callWith(plugin, in);
        EXPECT_EQ(again.loc, good.loc);
        for (mxArray* input : inputs) mxDestroyArray(input);
    }
}

// 2^32 logicals on either side: the host's block is taken lazily, and the
// call fails before it reads one. Not under wine, whose heap commits a block
// whole.
TEST_F(QismemberHost, TwoToThe32ElementsOnEitherSideAreAnError) {
#if defined(_WIN32)
    GTEST_SKIP() << "a 4 GB block is committed whole under wine";
#endif
    // 65536 by 65536 is 4294967296 elements, one more than an unsigned 32-bit number can hold. The
    // huge array is tried on each side, since an error for one would not prove the other.
    mxArray* huge = mxCreateLogicalMatrix(size_t{1} << 16, size_t{1} << 16);
    mxArray* one = mxCreateLogicalMatrix(1, 1);
    for (const auto& inputs : {std::vector<const mxArray*>{huge, one}, std::vector<const mxArray*>{one, huge}}) {
        const Answer answer = callWith(plugin, inputs);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.id, "qismember:tooManyElements");
    }
    mxDestroyArray(huge);
    mxDestroyArray(one);
}

}  // namespace
