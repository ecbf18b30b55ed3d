// Cases of the integer lookup, shared by the core tests and the end-to-end
// tests so that both paths answer the very same table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "textcases.h"  // kMiss and sameAnswer: answers compare alike in every lookup

// The class of a run of words as the host holds it; it decides how a
// duplicate line writes the value (signed for int64, unsigned for uint64,
// as the double it is for double).
enum class WordClass { Int64, Uint64, Double };

// The word of a signed value, and of a double.
inline uint64_t W(int64_t value) { return static_cast<uint64_t>(value); }
inline uint64_t D(double value) {
    uint64_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

constexpr uint64_t kHigh = uint64_t{1} << 63;
constexpr uint64_t kAllOnes = ~uint64_t{0};

struct NumCase {
    const char* name;
    std::vector<uint64_t> keys;
    std::vector<uint64_t> queries;
    std::vector<double> answers;  // kMiss where the answer is NaN
    std::string console;          // every line printed, in order
    WordClass keyClass = WordClass::Int64;
    WordClass queryClass = WordClass::Int64;
    size_t queryRows = 0;  // shape of the queries; 0: one row
};

// The cases of qindexNum, through its core and its plug-in alike.
inline std::vector<NumCase> numLookupCases() {
    const uint64_t twoTo32Plus1 = (uint64_t{1} << 32) + 1;
    return {
        {"RepeatsWarnInKeyOrderAndZeroIsSkipped",
         {5, 0, 7, 5, 7, 7},
         {7, 0, 5, 9},
         {2, kMiss, 1, kMiss},
         "Warn: duplicate key 5\nWarn: duplicate key 7\nWarn: duplicate key 7\n"},
        {"LeadingZerosTakeNoOrdinal", {0, 0, 42}, {42}, {1}, ""},
        {"RepeatTakesNoOrdinal", {3, 3, 8}, {8, 3}, {2, 1}, "Warn: duplicate key 3\n"},
        {"EmptyKeysMissEveryQuery", {}, {1, 0, 5}, {kMiss, kMiss, kMiss}, ""},
        {"ZerosOnlyActLikeNoKeys", {0, 0, 0}, {0, 1}, {kMiss, kMiss}, ""},
        {"EmptyQueriesStillReportRepeats", {4, 4}, {}, {}, "Warn: duplicate key 4\n"},
        {"RepeatedQueriesAnswerAlike", {9}, {9, 1, 9}, {1, kMiss, 1}, ""},
        {"NegativeInt64KeysPrintSigned",
         {W(-5), W(-1), W(INT64_MIN), W(-5), W(INT64_MIN)},
         {W(INT64_MIN), W(-5), 5, W(-1)},
         {3, 1, kMiss, 2},
         "Warn: duplicate key -5\nWarn: duplicate key -9223372036854775808\n"},
        {"HighUint64KeysPrintUnsigned",
         {kHigh, kAllOnes, kHigh},
         {kAllOnes, kHigh, kHigh - 1},
         {2, 1, kMiss},
         "Warn: duplicate key 9223372036854775808\n",
         WordClass::Uint64,
         WordClass::Uint64},
        {"Uint64KeysPrintTheWordUnsigned",
         {W(-5), W(-5)},
         {W(-5)},
         {1},
         "Warn: duplicate key 18446744073709551611\n",
         WordClass::Uint64,
         WordClass::Uint64},
        {"AllEightBytesCompare", {1, twoTo32Plus1}, {twoTo32Plus1, 1, uint64_t{1} << 32}, {2, 1, kMiss}, ""},
        {"SignednessPlaysNoPart", {W(-1), 3}, {kAllOnes, 3}, {1, 2}, "", WordClass::Int64, WordClass::Uint64},
        {"DoubleKeysAreTheirWords",
         {D(0.0), D(-0.0), D(1.0), D(1.0)},
         {D(-0.0), D(0.0), D(1.0), D(2.0)},
         {1, kMiss, 2, kMiss},
         "Warn: duplicate key 1\n",
         WordClass::Double,
         WordClass::Double},
        {"DoubleKeysPrintAsTheValuesTheyHold",
         {D(-0.0), D(2.5), D(-0.0), D(2.5), D(1e300), D(1e300), D(0.1), D(0.1), D(1.0 / 3), D(1.0 / 3)},
         {D(2.5), D(0.1), D(1e300)},
         {2, 4, 3},
         "Warn: duplicate key -0\nWarn: duplicate key 2.5\nWarn: duplicate key 1e+300\n"
         "Warn: duplicate key 0.1\nWarn: duplicate key 0.3333333333333333\n",
         WordClass::Double,
         WordClass::Double},
        {"DoubleSpecialValuesAreNamedApart",
         {0x7FF8000000000000u, 0xFFF8000000000000u, 0x7FF8000000000001u, 0x7FF0000000000000u,
          0xFFF0000000000000u, 0x7FF8000000000000u, 0xFFF8000000000000u, 0x7FF8000000000001u,
          0x7FF0000000000000u, 0xFFF0000000000000u},
         {0xFFF8000000000000u, 0x7FF8000000000001u, 0x7FF8000000000000u, 0xFFF0000000000000u},
         {2, 3, 1, 5},
         "Warn: duplicate key NaN\nWarn: duplicate key -NaN\nWarn: duplicate key NaN(0x7ff8000000000001)\n"
         "Warn: duplicate key Inf\nWarn: duplicate key -Inf\n",
         WordClass::Double,
         WordClass::Double},
        {"MixedClassesCompareTheirWords",
         {D(1.0), 5, W(-1)},
         {D(1.0), 5, W(-1), 1},
         {1, 2, 3, kMiss},
         "",
         WordClass::Double,
         WordClass::Int64},
        {"MatrixQueriesAnswerInColumnMajorOrder",
         {10, 20, 30, 40, 50, 60},
         {60, 50, 40, 30, 20, 10},
         {6, 5, 4, 3, 2, 1},
         "",
         WordClass::Int64,
         WordClass::Int64,
         2},
    };
}
