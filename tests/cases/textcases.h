// Cases of the text lookups, shared by the core tests and the end-to-end tests
// so that both paths answer the very same table.
#pragma once

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

// One element of a keys or queries cell array.
struct Element {
    enum Kind { Text, Unset, NotText } kind;  // NotText: an array with no text (a number)
    std::string text;
};

inline Element T(std::string text) { return Element{Element::Text, std::move(text)}; }
inline const Element kUnset{Element::Unset, ""};
inline const Element kNotText{Element::NotText, ""};
inline const double kMiss = NAN;

struct TextCase {
    const char* name;
    std::vector<Element> keys;
    std::vector<Element> queries;
    std::vector<double> answers;  // kMiss where the answer is NaN
    std::string console;          // every line printed, in order
    size_t queryRows = 0;         // shape of the queries cell; 0: one row
};

// A failing case shows its name, not its bytes.
inline void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// The cases every text lookup answers alike.
inline std::vector<TextCase> textLookupCases() {
    const std::string long40(40, 'w');
    const std::string long40b = std::string(39, 'w') + "v";
    return {
        {"RepeatedKeyWarnsAndMissWarns",
         {T("apple"), T("pear"), T("apple"), T("fig")},
         {T("fig"), T("apple"), T("kiwi")},
         {3, 1, kMiss},
         "Warn: duplicate key apple\nWarn: key kiwi not found\n"},
        {"OrdinalsCountAcceptedKeys",
         {T("x"), T("y"), T("x"), T("z")},
         {T("z"), T("y"), T("x")},
         {3, 2, 1},
         "Warn: duplicate key x\n"},
        {"KeyThriceWarnsTwiceKeepsFirstOrdinal",
         {T("p"), T("k"), T("k"), T("k")},
         {T("k")},
         {2},
         "Warn: duplicate key k\nWarn: duplicate key k\n"},
        {"ElementWithoutTextTakesNoOrdinal",
         {T("a"), kUnset, T("b"), kNotText, T("c")},
         {T("c"), T("b"), T("a")},
         {3, 2, 1},
         ""},
        {"ElementWithoutTextAfterRepeatIsNoRepeat",
         {T("a"), T("a"), kUnset, kNotText, T("b")},
         {T("b"), T("a")},
         {2, 1},
         "Warn: duplicate key a\n"},
        {"SkippedFirstElementLeavesOrdinalOne",
         {kUnset, T("x")},
         {T("x")},
         {1},
         ""},
        {"EmptyKeysMissEveryText",
         {},
         {T("x"), kUnset, T("y")},
         {kMiss, kMiss, kMiss},
         "Warn: key x not found\nWarn: key y not found\n"},
        {"KeysWithoutTextMissEveryText",
         {kUnset, kNotText},
         {T("x")},
         {kMiss},
         "Warn: key x not found\n"},
        {"EmptyQueriesStillReportRepeats",
         {T("d"), T("d")},
         {},
         {},
         "Warn: duplicate key d\n"},
        {"QueryWithoutTextIsSilentMiss",
         {T("a")},
         {kUnset, T("a"), kNotText, T("a")},
         {kMiss, 1, kMiss, 1},
         ""},
        {"MatrixQueriesAnswerInColumnMajorOrder",
         {T("d"), T("c"), T("b"), T("a")},
         {T("a"), T("b"), T("c"), T("d")},
         {4, 3, 2, 1},
         "",
         2},
        {"LetterCaseCounts",
         {T("Apple"), T("apple")},
         {T("apple"), T("APPLE"), T("Apple")},
         {2, kMiss, 1},
         "Warn: key APPLE not found\n"},
        {"EmptyTextIsAKey",
         {T(""), T("x"), T("")},
         {T(""), T("x")},
         {1, 2},
         "Warn: duplicate key \n"},
        {"PrefixesAreDistinctKeys",
         {T("ab"), T("abc"), T("abcd"), T("abcde")},
         {T("abcde"), T("ab"), T("a")},
         {4, 1, kMiss},
         "Warn: key a not found\n"},
        {"SpacesCount",
         {T("Key"), T("key"), T("key ")},
         {T("key "), T(" key")},
         {3, kMiss},
         "Warn: key  key not found\n"},
        {"RepeatedQueryAnswersAlike",
         {T("a")},
         {T("a"), T("m"), T("a"), T("m")},
         {1, kMiss, 1, kMiss},
         "Warn: key m not found\nWarn: key m not found\n"},
        {"PercentSignsAreText",
         {T("%s%n"), T("100%")},
         {T("100%"), T("%d")},
         {2, kMiss},
         "Warn: key %d not found\n"},
        {"NonAsciiTexts",
         {T("caf\xc3\xa9"), T("\xe6\x97\xa5\xe6\x9c\xac"), T("cafe")},
         {T("\xe6\x97\xa5\xe6\x9c\xac"), T("caf\xc3\xa9"), T("caf\xc3\xa8")},
         {2, 1, kMiss},
         "Warn: key caf\xc3\xa8 not found\n"},
        {"LongKeysCountWhole",
         {T(long40), T(long40b), T(long40)},
         {T(long40b), T(long40), T(long40.substr(0, 16)), T(long40 + "w")},
         {2, 1, kMiss, kMiss},
         "Warn: duplicate key " + long40 + "\nWarn: key " + long40.substr(0, 16) +
             " not found\nWarn: key " + long40 + "w not found\n"},
    };
}

// Answers compare equal when both miss or both hold the same ordinal.
inline bool sameAnswer(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}
