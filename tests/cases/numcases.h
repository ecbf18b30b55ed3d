// Cases of the integer lookup, shared by the core tests, the end-to-end tests
// and the Octave tests, so that every path answers the very same table
// (numcases.txt).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "casetext.h"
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
    std::string name;
    std::vector<uint64_t> keys;
    std::vector<uint64_t> queries;
    std::vector<double> answers;  // kMiss where the answer is NaN
    std::string console;          // every line printed, in order
    WordClass keyClass = WordClass::Int64;
    WordClass queryClass = WordClass::Int64;
    size_t queryRows = 0;  // shape of the queries; 0: one row
};

inline WordClass wordClassNamed(const std::string& name) {
    if (name == "int64") return WordClass::Int64;
    if (name == "uint64") return WordClass::Uint64;
    if (name == "double") return WordClass::Double;
    caseTableFault("an unknown class", name);
}

// The cases of qindexNum, through its core and its plug-in alike
// (numcases.txt).
inline std::vector<NumCase> numLookupCases() {
    static const char kTable[] =
#include "numcases.txt"
        ;
    std::vector<NumCase> cases;
    for (const CaseText& c : readCaseTable(kTable)) {
        const CaseLine* keys = c.find("keys");
        const CaseLine* queries = c.find("queries");
        if (!keys || !queries || keys->tokens.empty() || queries->tokens.empty())
            caseTableFault("no keys or queries with their class", c.name);
        NumCase n;
        n.name = c.name;
        n.keyClass = wordClassNamed(keys->tokens[0].text);
        n.queryClass = wordClassNamed(queries->tokens[0].text);
        n.keys = caseWords(*keys, keys->tokens[0].text, 1);
        n.queries = caseWords(*queries, queries->tokens[0].text, 1);
        n.answers = caseAnswers(c);
        n.console = caseConsole(c);
        n.queryRows = caseRows(c);
        cases.push_back(n);
    }
    return cases;
}
