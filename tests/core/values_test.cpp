// The value layer (values/values.h): key words in value order, the domain of
// a call, integers against doubles, rows, and the position views over the one
// table layer, one thread and partitioned, against a model that compares
// values as numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "runs.h"
#include "table/opentable.h"
#include "table/partitions.h"
#include "values/values.h"

namespace {

using values::ValueKind;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Element i of a run, as a number (long double holds every value of every
// kind exactly).
long double numberAt(ValueKind kind, const void* data, size_t i) {
    // Elements lie packed at their kind's own width, so element 3 of an Int16 run starts at byte
    // 6.
    const auto* bytes = static_cast<const unsigned char*>(data) + i * values::valueWidth(kind);
    // The argument serves only to pick the type: its zero is overwritten by the bytes of the
    // element. Copying with memcpy reads the byte buffer without asking for alignment or breaking
    // the aliasing rules.
    auto read = [bytes](auto value) {
        std::memcpy(&value, bytes, sizeof value);
        return static_cast<long double>(value);
    };
    // Each type read here must be as wide as valueWidth says for its kind, or the offset above and
    // the bytes read would disagree. Logical and Char8 are read as one unsigned byte, Char16 as an
    // unsigned 16-bit unit.
    switch (kind) {
        case ValueKind::Double: return read(double{});
        case ValueKind::Single: return read(float{});
        case ValueKind::Int8: return read(int8_t{});
        case ValueKind::Uint8: return read(uint8_t{});
        case ValueKind::Int16: return read(int16_t{});
        case ValueKind::Uint16: return read(uint16_t{});
        case ValueKind::Int32: return read(int32_t{});
        case ValueKind::Uint32: return read(uint32_t{});
        case ValueKind::Int64: return read(int64_t{});
        case ValueKind::Uint64: return read(uint64_t{});
        case ValueKind::Logical: return read(uint8_t{});
        case ValueKind::Char8: return read(uint8_t{});
        case ValueKind::Char16: return read(uint16_t{});
    }
    // Reached only for a kind that none of the cases names.
    return 0;
}

// A run of values of a kind, held as bytes, written from numbers.
struct Elements {
    ValueKind kind;
    // The packed elements in the machine's own byte order; holds count times the kind's width
    // bytes between pushes.
    std::vector<unsigned char> bytes;
    size_t count = 0;

    explicit Elements(ValueKind k) : kind(k) {}
    // Appends one value converted to the kind's type. An integer kind needs a number within its
    // range, since converting a floating number outside the target's range is undefined; NaN and
    // the infinities may go only into Double and Single.
    void push(long double value) {
        const size_t width = values::valueWidth(kind);
        bytes.resize(bytes.size() + width);
        // Taken after the resize, which may move the storage. count still has its old value here,
        // so this is the first of the newly added bytes.
        unsigned char* at = bytes.data() + count * width;
        auto write = [at](auto v) { std::memcpy(at, &v, sizeof v); };
        switch (kind) {
            case ValueKind::Double: write(static_cast<double>(value)); break;
            case ValueKind::Single: write(static_cast<float>(value)); break;
            case ValueKind::Int8: write(static_cast<int8_t>(value)); break;
            case ValueKind::Uint8: write(static_cast<uint8_t>(value)); break;
            case ValueKind::Int16: write(static_cast<int16_t>(value)); break;
            case ValueKind::Uint16: write(static_cast<uint16_t>(value)); break;
            case ValueKind::Int32: write(static_cast<int32_t>(value)); break;
            case ValueKind::Uint32: write(static_cast<uint32_t>(value)); break;
            case ValueKind::Int64: write(static_cast<int64_t>(value)); break;
            case ValueKind::Uint64: write(static_cast<uint64_t>(value)); break;
            // Any number other than zero is stored as 1, so a Logical run holds only 0 and 1.
            case ValueKind::Logical: write(static_cast<uint8_t>(value != 0)); break;
            case ValueKind::Char8: write(static_cast<uint8_t>(value)); break;
            case ValueKind::Char16: write(static_cast<uint16_t>(value)); break;
        }
        ++count;
    }
    // The run points into bytes and owns nothing: it must not be used after a further push, which
    // may move the storage, nor after the Elements is gone. An empty run has a null pointer.
    values::ValueRun run() const { return values::ValueRun{kind, count ? bytes.data() : nullptr, count}; }
    long double at(size_t i) const { return numberAt(kind, bytes.data(), i); }
};

// Element i's key word in a domain, through the layer; false for none.
bool keyOf(const Elements& run, ValueKind domain, size_t i, uint64_t& key) {
    // withValueKeys picks the key view for the run's kind read in the domain and hands it to the
    // lambda, whose answer comes back as the result. The run object is a temporary, but its
    // pointer goes on pointing into bytes. Callers use key only after a true answer.
    return values::withValueKeys(run.kind, domain, run.run().data,
                                 [&](auto keys) { return keys.keyAt(i, key); });
}

// ---- key words ------------------------------------------------------------------

// Each kind's values in rising order, with the values equal to the one before
// them marked: their key words must rise strictly between unequal values and
// agree between equal ones.
struct OrderCase {
    const char* name;
    ValueKind kind;
    std::vector<long double> rising;
    // May be shorter than rising: an element past its end counts as unequal to the one before, so
    // an empty list means that all the values differ.
    std::vector<bool> equalsPrevious;
};

// Only the two floating lists mark an equal pair, 0.0 straight after -0.0: two bit patterns that
// compare equal and so must share one key word. The smallest subnormals stand on either side of
// the zeros, so that a key that merged them with zero would be caught.
std::vector<OrderCase> orderCases() {
    // This is -2^63. The int64 list holds both it and the number one above it, which stay apart
    // only when long double has at least 64 bits of precision; rounded to 53 bits they would be
    // one value and their keys would not rise.
    const long double i64min = -9223372036854775807.0L - 1;
    return {
        {"double", ValueKind::Double,
         {-kInf, -1e308, -1.5, -1, -5e-324, -0.0, 0.0, 5e-324, 1, 1.5, 1e308, kInf},
         {false, false, false, false, false, false, true, false, false, false, false, false}},
        {"single", ValueKind::Single,
         {-kInf, -3.4e38f, -1.5f, -1e-45f, -0.0f, 0.0f, 1e-45f, 0.5f, 3.4e38f, kInf},
         {false, false, false, false, false, true, false, false, false, false}},
        {"int8", ValueKind::Int8, {-128, -127, -1, 0, 1, 126, 127}, {}},
        {"uint8", ValueKind::Uint8, {0, 1, 127, 128, 255}, {}},
        {"int16", ValueKind::Int16, {-32768, -1, 0, 1, 32767}, {}},
        {"uint16", ValueKind::Uint16, {0, 1, 32768, 65535}, {}},
        {"int32", ValueKind::Int32, {-2147483648.0L, -1, 0, 1, 2147483647}, {}},
        {"uint32", ValueKind::Uint32, {0, 1, 2147483648.0L, 4294967295.0L}, {}},
        {"int64", ValueKind::Int64, {i64min, i64min + 1, -1, 0, 1, 9223372036854775807.0L}, {}},
        {"uint64", ValueKind::Uint64, {0, 1, 9223372036854775808.0L, 18446744073709551615.0L}, {}},
        {"logical", ValueKind::Logical, {0, 1}, {}},
        {"char bytes", ValueKind::Char8, {0, 'A', 'a', 255}, {}},
        {"char units", ValueKind::Char16, {0, 'A', 0xE9, 0xD800, 0xFFFF}, {}},
    };
}

// Each list is read in its own kind's domain, and each key is compared with the key just before
// it. As the keys are compared as unsigned words, a negative number must get a smaller word than a
// positive one: for Int8 the key of -1 has to lie below the key of 0.
TEST(ValueKeys, KeyWordsRiseWithTheValuesAndEqualValuesShareOne) {
    for (const OrderCase& c : orderCases()) {
        SCOPED_TRACE(c.name);
        Elements run(c.kind);
        for (long double v : c.rising) run.push(v);
        uint64_t previous = 0;
        for (size_t i = 0; i < run.count; ++i) {
            uint64_t key = 0;
            ASSERT_TRUE(keyOf(run, c.kind, i, key)) << "element " << i;
            const bool equal = i < c.equalsPrevious.size() && c.equalsPrevious[i];
            // The first element has nothing before it, so it is only required to have a key.
            if (i > 0 && equal) {
                EXPECT_EQ(key, previous) << "element " << i;
            } else if (i > 0) {
                EXPECT_GT(key, previous) << "element " << i;
            }
            previous = key;
        }
    }
}

// The negated NaN differs in its sign bit, so that both signs are tried. A NaN without a key can
// never be entered or found, which agrees with NaN being unequal to everything, itself included.
TEST(ValueKeys, NaNHasNoKeyInEitherFloatingKind) {
    for (ValueKind kind : {ValueKind::Double, ValueKind::Single}) {
        Elements run(kind);
        run.push(kNaN);
        run.push(-kNaN);
        uint64_t key = 0;
        EXPECT_FALSE(keyOf(run, kind, 0, key));
        EXPECT_FALSE(keyOf(run, kind, 1, key));
    }
}

TEST(ValueKeys, SingleIsWidenedExactlySoItsKeyIsTheDoubleKey) {
    // The values are chosen for what widening could get wrong: 0.1f is not the double 0.1,
    // 16777217.0f has already been rounded to 16777216 as a float, and 1e-40f is subnormal as a
    // float but normal as a double.
    for (float v : {-3.0f, 0.1f, 16777217.0f, 1e-40f, 3.4e38f}) {
        uint64_t fromSingle = 0;
        uint64_t fromDouble = 0;
        values::ownKey<ValueKind::Single>(v, fromSingle);
        values::doubleKey(static_cast<double>(v), fromDouble);
        EXPECT_EQ(fromSingle, fromDouble) << v;
        // doubleOfKey must undo doubleKey exactly. No zero is among the values, where two doubles
        // share one key and the sign could not be told from it.
        EXPECT_EQ(values::doubleOfKey(fromDouble), static_cast<double>(v));
    }
}

TEST(ValueKeys, SortingByKeyWordSortsRandomDoublesByValue) {
    std::mt19937_64 random(7);
    std::vector<double> numbers;
    for (int k = 0; k < 5000; ++k) {
        // Random bit patterns spread over all signs and exponents, which random numbers from a
        // range would not do.
        uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // A pattern that is a NaN has no key and would also break the ordering that the sorts rely
        // on. It is replaced by a multiple of 1/8 from -125 to 125: a remainder of 0 gives -1000 /
        // 8 = -125. The remainder is made signed before the subtraction, so that it can go below
        // zero.
        if (v != v) v = static_cast<double>(static_cast<int64_t>(random() % 2001) - 1000) / 8;
        numbers.push_back(v);
    }
    std::vector<double> byKey = numbers;
    // The results of doubleKey can be ignored, as the NaNs are gone by now.
    std::sort(byKey.begin(), byKey.end(), [](double x, double y) {
        uint64_t kx = 0;
        uint64_t ky = 0;
        values::doubleKey(x, kx);
        values::doubleKey(y, ky);
        return kx < ky;
    });
    std::vector<double> byValue = numbers;
    std::stable_sort(byValue.begin(), byValue.end());
    // Compared as numbers, so -0 and 0 match in whichever order the two sorts leave them.
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(byKey[i], byValue[i]) << i;
}

// ---- the domain of a call ---------------------------------------------------------

struct DomainCase {
    ValueKind a;
    ValueKind s;
    // Decides which fields count: domain when true, convertTo and side when false. The Double
    // given as the domain of a refused pairing is not checked.
    bool taken;
    ValueKind domain;
    const char* convertTo;  // for a pairing refused
    const char* side;
};

// In the refused rows that have a double on one side, the conversion named is to double and for
// the other side. In the other refused rows it is to a's class and for s: Int8 against Int16 gives
// "int8" and "s".
TEST(ValueDomain, OneClassOrAnIntegerClassAgainstDoubleElseAConversionIsNamed) {
    const std::vector<DomainCase> cases = {
        {ValueKind::Double, ValueKind::Double, true, ValueKind::Double, nullptr, nullptr},
        {ValueKind::Int32, ValueKind::Int32, true, ValueKind::Int32, nullptr, nullptr},
        {ValueKind::Int32, ValueKind::Double, true, ValueKind::Int32, nullptr, nullptr},
        {ValueKind::Double, ValueKind::Uint64, true, ValueKind::Uint64, nullptr, nullptr},
        {ValueKind::Char16, ValueKind::Char16, true, ValueKind::Char16, nullptr, nullptr},
        {ValueKind::Logical, ValueKind::Logical, true, ValueKind::Logical, nullptr, nullptr},
        {ValueKind::Single, ValueKind::Single, true, ValueKind::Single, nullptr, nullptr},
        {ValueKind::Single, ValueKind::Double, false, ValueKind::Double, "double", "a"},
        {ValueKind::Double, ValueKind::Single, false, ValueKind::Double, "double", "s"},
        {ValueKind::Logical, ValueKind::Double, false, ValueKind::Double, "double", "a"},
        {ValueKind::Double, ValueKind::Char16, false, ValueKind::Double, "double", "s"},
        {ValueKind::Int8, ValueKind::Int16, false, ValueKind::Double, "int8", "s"},
        {ValueKind::Int32, ValueKind::Single, false, ValueKind::Double, "int32", "s"},
        {ValueKind::Char8, ValueKind::Uint8, false, ValueKind::Double, "char", "s"},
    };
    for (const DomainCase& c : cases) {
        SCOPED_TRACE(std::string(values::valueClassName(c.a)) + " against " + values::valueClassName(c.s));
        ValueKind domain = ValueKind::Double;
        EXPECT_EQ(values::valueDomain(c.a, c.s, domain), c.taken);
        if (c.taken) {
            EXPECT_EQ(domain, c.domain);
        } else {
            // Asked only for a pairing that valueDomain has refused. The names are then compared
            // as text, not as pointers.
            const values::ValueConversion conversion = values::conversionFor(c.a, c.s);
            EXPECT_STREQ(conversion.className, c.convertTo);
            EXPECT_STREQ(conversion.side, c.side);
        }
    }
}

// A double read in an integer domain: its key word there, or none when it
// is not integral or outside the class's range.
struct IntegralCase {
    ValueKind domain;
    double value;
    // When false, as is not read.
    bool held;
    long double as;  // the integer it equals, when held
};

// The cases stand on both sides of each limit. A double cannot hold 2^63 - 1, so the largest one
// Int64 takes is 2^63 - 1024 = 9223372036854774784, and 2^63 itself is refused; for Uint64 the
// pair is 2^64 - 2048 and 2^64. The value 1e-300 must be refused although cutting off its fraction
// would give 0.
TEST(ValueDomain, ADoubleEqualsAnIntegerOnlyWhenIntegralAndInRange) {
    const std::vector<IntegralCase> cases = {
        {ValueKind::Int8, -128, true, -128},
        {ValueKind::Int8, 127, true, 127},
        {ValueKind::Int8, -129, false, 0},
        {ValueKind::Int8, 128, false, 0},
        {ValueKind::Int8, 1.5, false, 0},
        {ValueKind::Int8, -0.0, true, 0},
        {ValueKind::Int8, kNaN, false, 0},
        {ValueKind::Int8, kInf, false, 0},
        {ValueKind::Uint8, -1, false, 0},
        {ValueKind::Uint8, 255, true, 255},
        {ValueKind::Uint8, 256, false, 0},
        {ValueKind::Int16, -32768.5, false, 0},
        {ValueKind::Uint16, 65535, true, 65535},
        {ValueKind::Int32, 2147483647, true, 2147483647},
        {ValueKind::Int32, 2147483648.0, false, 0},
        {ValueKind::Uint32, 4294967295.0, true, 4294967295.0L},
        {ValueKind::Uint32, 1e-300, false, 0},
        {ValueKind::Int64, -9223372036854775808.0, true, -9223372036854775807.0L - 1},
        {ValueKind::Int64, 9223372036854775808.0, false, 0},
        {ValueKind::Int64, 9223372036854774784.0, true, 9223372036854774784.0L},
        {ValueKind::Uint64, 18446744073709549568.0, true, 18446744073709549568.0L},
        {ValueKind::Uint64, 18446744073709551616.0, false, 0},
        {ValueKind::Uint64, -kInf, false, 0},
    };
    for (const IntegralCase& c : cases) {
        // to_string prints six decimals, so the case 1e-300 shows as 0.000000 in a failure's
        // trace.
        SCOPED_TRACE(std::string(values::valueClassName(c.domain)) + " " + std::to_string(c.value));
        Elements doubles(ValueKind::Double);
        doubles.push(c.value);
        uint64_t key = 0;
        ASSERT_EQ(keyOf(doubles, c.domain, 0, key), c.held);
        if (!c.held) continue;
        // The same integer is stored in the class itself and its key taken there, so the double's
        // key is checked against the word it will really meet in a table: -0.0 read as Int8 must
        // give the key of the integer 0.
        Elements integers(c.domain);
        integers.push(c.as);
        uint64_t own = 0;
        ASSERT_TRUE(keyOf(integers, c.domain, 0, own));
        EXPECT_EQ(key, own);
    }
}

// ---- rows ---------------------------------------------------------------------

TEST(ValueRows, EqualRowsShareAHashAcrossKindsAndARowWithNaNHasNone) {
    // a: 3 x 2 doubles, s: 2 x 2 int32, read in the int32 domain.
    Elements a(ValueKind::Double);
    // Stored column by column: 1, 1.5, -0 is the first column and 2, 2, 7 the second, so the rows
    // are (1, 2), (1.5, 2) and (-0, 7).
    for (long double v : {1.0L, 1.5L, -0.0L, 2.0L, 2.0L, 7.0L}) a.push(v);
    Elements s(ValueKind::Int32);
    // Two columns of two, (0, 1) and (7, 2), so the rows are (0, 7) and (1, 2).
    for (long double v : {0, 1, 7, 2}) s.push(v);
    // Both sides must be read in the same domain, or their key words and hashes could not be
    // compared. The calls are nested because each view has a type of its own, known only inside
    // its lambda.
    values::withValueKeys(ValueKind::Double, ValueKind::Int32, a.run().data, [&](auto aKeys) {
        values::withValueKeys(ValueKind::Int32, ValueKind::Int32, s.run().data, [&](auto sKeys) {
            const auto aRows = values::rowKeysOf(aKeys, 3, 2);
            const auto sRows = values::rowKeysOf(sKeys, 2, 2);
            uint64_t ha = 0;
            uint64_t hs = 0;
            // a's row 0 is (1, 2), s's row 1 is (1, 2).
            ASSERT_TRUE(aRows.rowHash(0, ha));
            ASSERT_TRUE(sRows.rowHash(1, hs));
            EXPECT_EQ(ha, hs);
            EXPECT_TRUE(aRows.sameRow(0, sRows, 1));
            // a's row 2 is (-0, 7), s's row 0 is (0, 7).
            ASSERT_TRUE(aRows.rowHash(2, ha));
            ASSERT_TRUE(sRows.rowHash(0, hs));
            EXPECT_EQ(ha, hs);
            EXPECT_TRUE(aRows.sameRow(2, sRows, 0));
            // The rows (1, 2) and (0, 7) differ. Since unequal rows may share a hash, it is
            // sameRow that must tell them apart, so no hashes are compared here.
            EXPECT_FALSE(aRows.sameRow(0, sRows, 0));
            // a's row 1 holds 1.5, which no int32 equals.
            EXPECT_FALSE(aRows.rowHash(1, ha));
        });
    });
    Elements withNaN(ValueKind::Double);
    // One row of two columns, (1, NaN): a single element without a key leaves the whole row
    // without a hash, even after an element that has one.
    for (double v : {1.0, kNaN}) withNaN.push(v);
    values::withValueKeys(ValueKind::Double, ValueKind::Double, withNaN.run().data, [&](auto keys) {
        uint64_t h = 0;
        EXPECT_FALSE(values::rowKeysOf(keys, 1, 2).rowHash(0, h));
    });
}

TEST(ValueRows, RowsOfNoColumnsAreAllEqual) {
    values::withValueKeys(ValueKind::Double, ValueKind::Double, nullptr, [&](auto keys) {
        const auto rows = values::rowKeysOf(keys, 3, 0);
        // The hashes start out different, so they can only agree if rowHash writes them. The data
        // is null, so no element may be read.
        uint64_t h0 = 1;
        uint64_t h2 = 2;
        ASSERT_TRUE(rows.rowHash(0, h0));
        ASSERT_TRUE(rows.rowHash(2, h2));
        EXPECT_EQ(h0, h2);
        EXPECT_TRUE(rows.sameRow(0, rows, 2));
    });
}

// ---- the position views over the table ----------------------------------------------

// The lowest position of s whose value equals a's value at i, plus 1, or 0:
// a linear scan comparing numbers.
std::vector<double> modelLocations(const Elements& a, const Elements& s) {
    // Starts at 0, the answer for a value not found. A NaN stays there because it equals nothing,
    // while -0 finds 0, both by the plain comparison of numbers.
    std::vector<double> loc(a.count, 0);
    for (size_t i = 0; i < a.count; ++i)
        for (size_t j = 0; j < s.count; ++j)
            if (a.at(i) == s.at(j)) {
                // Positions count from 1, which leaves 0 free for "not found". The scan rises and
                // stops at its first match, so of several equal values the lowest position is
                // given.
                loc[i] = static_cast<double>(j + 1);
                break;
            }
    return loc;
}

// The same by rows of a rows-by-cols matrix.
std::vector<double> modelRowLocations(const Elements& a, size_t aRows, const Elements& s, size_t sRows, size_t cols) {
    std::vector<double> loc(aRows, 0);
    for (size_t i = 0; i < aRows; ++i)
        for (size_t j = 0; j < sRows; ++j) {
            bool same = true;
            // Column c of row i lies at i + c * aRows, each matrix stepping by its own number of
            // rows. With no columns the loop does not run and same stays true, so every row of a
            // matches the first row of s.
            for (size_t c = 0; c < cols && same; ++c) same = a.at(i + c * aRows) == s.at(j + c * sRows);
            if (same) {
                loc[i] = static_cast<double>(j + 1);
                break;
            }
        }
    return loc;
}

// The locations through qismember's run, on `threads` threads taken at
// every size: one table over s's positions on one; on many, one table the
// threads share or (partitioned) the partitioned build left to the same key
// view.
std::vector<double> tableLocations(const Elements& a, const Elements& s, ValueKind domain, unsigned threads,
                                   bool partitioned) {
    // The -1 here and the 2 below are no possible answers, so an element that the run fails to
    // write shows up as a difference.
    std::vector<double> loc(a.count, -1);
    std::vector<uint8_t> tf(a.count, 2);
    runValueMembership(a.run(), s.run(), domain, tf.data(), loc.data(), threads, partitioned);
    // The two outputs must agree with each other: the flag is exactly 1 where a position was found
    // and 0 where not. A flag left at 2 fails either way.
    for (size_t i = 0; i < a.count; ++i) EXPECT_EQ(tf[i], loc[i] != 0) << i;
    return loc;
}

std::vector<double> rowTableLocations(const Elements& a, size_t aRows, const Elements& s, size_t sRows, size_t cols,
                                      ValueKind domain, unsigned threads, bool partitioned) {
    // Sized by rows, not by elements, since there is one answer for each row of a. The start
    // values are again no possible answers.
    std::vector<double> loc(aRows, -1);
    std::vector<uint8_t> tf(aRows, 2);
    runRowMembership(values::ValueMatrix{a.run(), aRows, cols}, values::ValueMatrix{s.run(), sRows, cols}, domain,
                     tf.data(), loc.data(), threads, partitioned);
    return loc;
}

// Random values of a kind from a small range, so that they repeat, with the
// values a kind has at its edges, NaN and -0 among the floating ones.
long double randomValue(ValueKind kind, std::mt19937_64& random) {
    const uint64_t pick = random() % 16;
    const bool floating = kind == ValueKind::Double || kind == ValueKind::Single;
    if (floating && pick == 0) return kNaN;
    if (floating && pick == 1) return -0.0L;
    // A half from 0.5 to 7.5, which no integer equals, so in an integer domain it has no key and
    // must come out as not found.
    if (floating && pick == 2) return 0.5L + static_cast<long double>(random() % 8);
    if (kind == ValueKind::Logical) return random() % 2;
    const bool isSigned = kind == ValueKind::Int8 || kind == ValueKind::Int16 || kind == ValueKind::Int32 ||
                          kind == ValueKind::Int64 || floating;
    // Forty whole numbers: -20 to 19 for the signed and floating kinds, 0 to 39 for the unsigned
    // and character kinds. When a Double run meets an unsigned one, its negative numbers are out
    // of range and the two overlap only from 0 to 19.
    const long double v = static_cast<long double>(random() % 40);
    return isSigned ? v - 20 : v;
}

struct PairCase {
    ValueKind a;
    ValueKind s;
};

// Each pair must be one that valueDomain takes, because the tests below assert this and stop at a
// pair that is refused.
const std::vector<PairCase>& pairCases() {
    static const std::vector<PairCase> cases = {
        {ValueKind::Double, ValueKind::Double}, {ValueKind::Single, ValueKind::Single},
        {ValueKind::Int8, ValueKind::Int8},     {ValueKind::Uint8, ValueKind::Double},
        {ValueKind::Double, ValueKind::Int16},  {ValueKind::Uint16, ValueKind::Uint16},
        {ValueKind::Int32, ValueKind::Double},  {ValueKind::Double, ValueKind::Uint32},
        {ValueKind::Int64, ValueKind::Int64},   {ValueKind::Double, ValueKind::Int64},
        {ValueKind::Uint64, ValueKind::Double}, {ValueKind::Logical, ValueKind::Logical},
        {ValueKind::Char8, ValueKind::Char8},   {ValueKind::Char16, ValueKind::Char16},
    };
    return cases;
}

TEST(ValueTables, LowestPositionOfEveryValueMatchesTheModelOnOneThreadSharedAndPartitioned) {
    std::mt19937_64 random(11);
    for (const PairCase& c : pairCases()) {
        SCOPED_TRACE(std::string(values::valueClassName(c.a)) + " against " + values::valueClassName(c.s));
        ValueKind domain = ValueKind::Double;
        ASSERT_TRUE(values::valueDomain(c.a, c.s, domain));
        // The empty s gives a null run and must answer 0 throughout. With 3000 elements drawn from
        // a few dozen values nearly every one is a repeat, so a table that kept a later position
        // instead of the lowest would be caught.
        for (size_t sCount : {size_t{0}, size_t{1}, size_t{37}, size_t{3000}}) {
            Elements a(c.a);
            Elements s(c.s);
            for (size_t k = 0; k < 500; ++k) a.push(randomValue(c.a, random));
            for (size_t k = 0; k < sCount; ++k) s.push(randomValue(c.s, random));
            const std::vector<double> model = modelLocations(a, s);
            // The same data goes through all four combinations, so a difference comes from the way
            // the table was built and not from the values.
            for (unsigned threads : {1u, 3u})
                for (bool partitioned : {false, true})
                    EXPECT_EQ(tableLocations(a, s, domain, threads, partitioned), model)
                        << sCount << " elements in s, " << threads << " threads, partitioned " << partitioned;
        }
    }
}

TEST(ValueTables, LowestRowOfEveryRowMatchesTheModelOnOneThreadSharedAndPartitioned) {
    std::mt19937_64 random(13);
    for (const PairCase& c : pairCases()) {
        SCOPED_TRACE(std::string(values::valueClassName(c.a)) + " against " + values::valueClassName(c.s));
        ValueKind domain = ValueKind::Double;
        ASSERT_TRUE(values::valueDomain(c.a, c.s, domain));
        // With no columns both runs are empty, yet the row counts still hold: each of the 300 rows
        // of a must be found at row 1 of s.
        for (size_t cols : {size_t{0}, size_t{1}, size_t{2}, size_t{3}}) {
            const size_t aRows = 300;
            const size_t sRows = 900;
            Elements a(c.a);
            Elements s(c.s);
            // Few distinct values a column, so that whole rows repeat.
            auto small = [&](ValueKind kind) {
                const long double v = randomValue(kind, random);
                // fmod keeps the sign and the fraction: -20 becomes -2, 19 becomes 1 and 7.5
                // becomes 1.5. Whole numbers thus fall within -2 to 2. A NaN is passed on as it
                // is, so that some rows still have no key.
                return v != v ? v : std::fmod(v, 3.0L);
            };
            for (size_t k = 0; k < aRows * cols; ++k) a.push(small(c.a));
            for (size_t k = 0; k < sRows * cols; ++k) s.push(small(c.s));
            const std::vector<double> model = modelRowLocations(a, aRows, s, sRows, cols);
            for (unsigned threads : {1u, 4u})
                for (bool partitioned : {false, true})
                    EXPECT_EQ(rowTableLocations(a, aRows, s, sRows, cols, domain, threads, partitioned), model)
                        << cols << " columns, " << threads << " threads, partitioned " << partitioned;
        }
    }
}

TEST(ValueTables, RowsHeldInPlaceAreFoundFromEitherSide) {
    // s: 3 x 2 int32 rows (1 4), (2 5), (1 4); a: 2 x 2 doubles (2 5), (1 4.5).
    const int32_t sData[] = {1, 2, 1, 4, 5, 4};
    // By columns: (2, 1), then (5, 4.5).
    const double aData[] = {2, 1, 5, 4.5};
    // Both views read in the Int32 domain, so a row of doubles and a row of integers with equal
    // numbers get equal keys.
    const auto sRows = values::rowKeysOf(values::ValueKeys<ValueKind::Int32, ValueKind::Int32>{sData}, 3, 2);
    const auto aRows = values::rowKeysOf(values::ValueKeys<ValueKind::Double, ValueKind::Int32>{aData}, 2, 2);
    // The slots start as zeros, and references start at 1, so 0 is never a row. The table works in
    // this memory, which must outlive it.
    std::vector<uint32_t> words(slotCountFor(3), 0);
    using View = values::PositionRows<decltype(sRows), decltype(aRows)>;
    // The order of the two views matters: rowKeyOf's second argument is the side, 0 for sRows and
    // 1 for aRows, and must match the place given here.
    const auto table = values::valueTableOver(View{sRows, aRows}, words.data(), 3);
    std::vector<uint32_t> held;
    for (size_t j = 0; j < 3; ++j) held.push_back(enterRef(table, table.probeFor(values::rowKeyOf(sRows, 0, j)), j + 1));
    // enterRef gives 0 for a row newly entered and otherwise the reference already held. The third
    // row equals the first, so it gives 1 and the first keeps its place.
    EXPECT_EQ(held, (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(findRef(table, table.probeFor(values::rowKeyOf(aRows, 1, 0))), 2u);
    // a's row 1 holds 4.5, which no int32 equals: it has no key.
    EXPECT_FALSE(values::rowKeyOf(aRows, 1, 1).held);
}

// Counted from 1, the texts at 5, 7 and 8 repeat those at 1, 3 and 4 and must not be the ones
// found. The texts with a zero byte are built with an explicit length, as a plain literal would
// end at that byte.
TEST(ValueTables, TextsAreFoundAtTheirLowestPositionByEveryByteAndTheLength) {
    const std::vector<std::string> held = {"a", std::string("a\0b", 3), "", "ab", "a", std::string("a\0", 2),
                                           "", "ab"};
    std::vector<TextView> texts;
    // Each view points into a string of held, which therefore must stay unchanged for as long as
    // the table is used.
    for (const std::string& t : held) texts.push_back(TextView{t.data(), t.size()});
    std::vector<uint32_t> words(slotCountFor(texts.size()), 0);
    const auto table = values::valueTableOver(values::PositionTexts{texts.data()}, words.data(), texts.size());
    // Entered in rising order, so the first of several equal texts is the one that stays; the
    // reference returned for a repeat is not needed here.
    for (size_t j = 0; j < texts.size(); ++j) enterRef(table, table.probeFor(texts[j]), j + 1);
    struct Query {
        std::string text;
        uint32_t loc;
    };
    // The misses are near ones: "A" differs from "a" only in case, and a single zero byte is not
    // the empty text, though both would look empty to code that stops at a zero.
    const std::vector<Query> queries = {{"a", 1},   {std::string("a\0b", 3), 2}, {"", 3},
                                        {"ab", 4},  {std::string("a\0", 2), 6},  {"b", 0},
                                        {"A", 0},   {std::string("\0", 1), 0}};
    for (const Query& q : queries)
        EXPECT_EQ(findRef(table, table.probeFor(TextView{q.text.data(), q.text.size()})), q.loc)
            << "a text of " << q.text.size() << " bytes";
}

}  // namespace
