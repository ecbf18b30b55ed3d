// The cases of qismember (membercases.txt) as the C++ tests read them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "casetext.h"

// One side of a case: its class as the host names it, its elements as
// numbers (an int64 or uint64 element as its exact word too), or its texts
// (cell: each element; char: the one text), and its rows.
struct MemberSide {
    std::string klass;
    std::vector<double> numbers;
    // Filled only for int64 and uint64, in step with numbers, since a double cannot hold every
    // 64-bit integer exactly.
    std::vector<uint64_t> words;
    std::vector<std::string> texts;
    size_t rows = 1;
    // A char side counts the bytes of its one text, so texts must not be empty there, or at(0)
    // throws.
    size_t count() const { return klass == "cell" ? texts.size() : klass == "char" ? texts.at(0).size() : numbers.size(); }
};

struct MemberCase {
    std::string name;
    MemberSide a;
    MemberSide s;
    bool byRows = false;
    std::vector<double> tf;
    std::vector<double> loc;
};

// The line's first token names the class and decides how the remaining tokens are stored; a class
// other than cell, char, int64 or uint64 has its elements read as doubles.
inline MemberSide memberSideOf(const CaseText& c, const char* keyword, const char* rowsKeyword) {
    const CaseLine* line = c.find(keyword);
    if (!line || line->tokens.empty()) caseTableFault(std::string("no side ") + keyword, c.name);
    MemberSide side;
    side.klass = line->tokens[0].text;
    for (size_t k = 1; k < line->tokens.size(); ++k) {
        const std::string& t = line->tokens[k].text;
        if (side.klass == "cell" || side.klass == "char") {
            side.texts.push_back(t);
        } else if (side.klass == "int64" || side.klass == "uint64") {
            side.words.push_back(caseWord(t, side.klass));
            // Goes through int64_t to keep the sign: the word with all bits set becomes -1, not
            // about 1.8e19.
            side.numbers.push_back(side.klass == "int64" ? static_cast<double>(static_cast<int64_t>(side.words.back()))
                                                         : static_cast<double>(side.words.back()));
        } else {
            side.numbers.push_back(std::strtod(t.c_str(), nullptr));
        }
    }
    // A char line with no text stands for an empty one, so that count() gives 0 instead of
    // throwing.
    if (side.klass == "char" && side.texts.empty()) side.texts.push_back("");
    if (const CaseLine* rows = c.find(rowsKeyword))
        side.rows = static_cast<size_t>(std::strtoul(rows->tokens.at(0).text.c_str(), nullptr, 10));
    return side;
}

// A missing line stops the run, but a line with no tokens gives an empty list; strtod also reads
// NaN.
inline std::vector<double> memberNumbers(const CaseText& c, const char* keyword) {
    std::vector<double> numbers;
    const CaseLine* line = c.find(keyword);
    if (!line) caseTableFault(std::string("no ") + keyword, c.name);
    for (const CaseToken& token : line->tokens) numbers.push_back(std::strtod(token.text.c_str(), nullptr));
    return numbers;
}

inline std::vector<MemberCase> memberCases() {
    static const char kTable[] =
#include "membercases.txt"
        ;
    std::vector<MemberCase> cases;
    for (const CaseText& c : readCaseTable(kTable)) {
        MemberCase m;
        m.name = c.name;
        m.a = memberSideOf(c, "a", "arows");
        m.s = memberSideOf(c, "s", "srows");
        // The line's presence alone sets this; its tokens are not looked at.
        m.byRows = c.find("byrows") != nullptr;
        m.tf = memberNumbers(c, "tf");
        m.loc = memberNumbers(c, "loc");
        cases.push_back(m);
    }
    return cases;
}
