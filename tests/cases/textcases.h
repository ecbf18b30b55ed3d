// Cases of the text lookups, shared by the core tests, the end-to-end tests
// and the Octave tests, so that every path answers the very same table
// (textcases.txt, textwidthcases.txt).
#pragma once

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "casetext.h"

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
    std::string name;
    std::vector<Element> keys;
    std::vector<Element> queries;
    std::vector<double> answers;  // kMiss where the answer is NaN
    std::string console;          // every line printed, in order
    size_t queryRows = 0;         // shape of the queries cell; 0: one row
};

// A failing case shows its name, not its bytes.
inline void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// The elements of a line of keys or queries: a text, or unset or number.
inline std::vector<Element> caseElements(const CaseText& c, const char* keyword) {
    const CaseLine* line = c.find(keyword);
    if (!line) caseTableFault(std::string("no ") + keyword, c.name);
    std::vector<Element> elements;
    for (const CaseToken& token : line->tokens) {
        if (token.quoted)
            elements.push_back(T(token.text));
        else if (token.text == "unset")
            elements.push_back(kUnset);
        else if (token.text == "number")
            elements.push_back(kNotText);
        else
            caseTableFault("an element neither text, unset nor number", c.name);
    }
    return elements;
}

inline std::vector<TextCase> textCasesOf(const char* table) {
    std::vector<TextCase> cases;
    for (const CaseText& c : readCaseTable(table))
        cases.push_back(TextCase{c.name, caseElements(c, "keys"), caseElements(c, "queries"), caseAnswers(c),
                                 caseConsole(c), caseRows(c)});
    return cases;
}

// The cases every text lookup answers alike (textcases.txt).
inline std::vector<TextCase> textLookupCases() {
    static const char kTable[] =
#include "textcases.txt"
        ;
    return textCasesOf(kTable);
}

// Answers compare equal when both miss or both hold the same ordinal.
inline bool sameAnswer(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Cases of qindexText's 16-byte key field, for its core and host tests: keys
// up to 15 bytes held whole in the field, and longer keys, which still count
// whole (textwidthcases.txt).
inline std::vector<TextCase> qindexTextWidthCases() {
    static const char kTable[] =
#include "textwidthcases.txt"
        ;
    return textCasesOf(kTable);
}
