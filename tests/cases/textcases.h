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

// Cases of qindexText's 16-byte key field, for its core and host tests: keys
// up to 15 bytes held whole in the field, and longer keys, which still count
// whole.
inline std::vector<TextCase> qindexTextWidthCases() {
    const std::string s15 = "fifteen-bytes-a";                       // 15 bytes
    const std::string s16 = "sixteen-bytes-ab";                      // 16 bytes
    const std::string s17 = "seventeen-bytes-x";                     // 17 bytes
    const std::string s40 = "forty-bytes-0123456789-0123456789-abcde";  // 39 + 1 below
    const std::string l40 = s40 + "f";
    const std::string p16 = "shared-16-bytes!";  // the first 16 bytes of three keys
    auto notFound = [](const std::string& text) { return "Warn: key " + text + " not found\n"; };
    auto duplicate = [](const std::string& text) { return "Warn: duplicate key " + text + "\n"; };
    return {
        {"FifteenByteKeyIsHeldWhole",
         {T("a"), T(s15)},
         {T(s15), T(s15.substr(0, 14)), T(s15 + "x")},
         {2, kMiss, kMiss},
         notFound(s15.substr(0, 14)) + notFound(s15 + "x")},
        {"KeysOf16And17And40BytesCountWhole",
         {T(s16), T(s17), T(l40)},
         {T(l40), T(s17), T(s16)},
         {3, 2, 1},
         ""},
        {"LongKeysSharingTheirFirst16BytesDiffer",
         {T(p16 + "a"), T(p16 + "b"), T(p16), T(p16 + "a-longer-still-to-40-bytes-in-all")},
         {T(p16 + "b"), T(p16), T(p16 + "a"), T(p16 + "c"),
          T(p16 + "a-longer-still-to-40-bytes-in-all")},
         {2, 3, 1, kMiss, 4},
         notFound(p16 + "c")},
        {"QueryOfALongKeysFirst15Or16BytesMisses",
         {T(l40), T(s17)},
         {T(l40.substr(0, 15)), T(l40.substr(0, 16)), T(s17.substr(0, 16)), T(l40.substr(0, 39)),
          T(l40)},
         {kMiss, kMiss, kMiss, kMiss, 1},
         notFound(l40.substr(0, 15)) + notFound(l40.substr(0, 16)) + notFound(s17.substr(0, 16)) +
             notFound(l40.substr(0, 39))},
        {"ShortKeysBesideLongKeysTheyBegin",
         {T(l40), T(l40.substr(0, 16)), T(l40.substr(0, 15)), T(l40.substr(0, 17))},
         {T(l40.substr(0, 15)), T(l40.substr(0, 16)), T(l40.substr(0, 17)), T(l40)},
         {3, 2, 4, 1},
         ""},
        {"DuplicateLongKeysWarnWhole",
         {T(l40), T(s17), T(l40), T(s16), T(s17), T(s16)},
         {T(s16), T(s17), T(l40)},
         {3, 2, 1},
         duplicate(l40) + duplicate(s17) + duplicate(s16)},
        {"LongKeyRepeatedAfterItsFirst16BytesIsNoDuplicate",
         {T(p16 + "x"), T(p16 + "y"), T(p16 + "x")},
         {T(p16 + "y")},
         {2},
         duplicate(p16 + "x")},
    };
}
