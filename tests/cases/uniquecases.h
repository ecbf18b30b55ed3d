// Cases of qunique that MATLAB's documentation fixes, shared by the core
// tests, the end-to-end tests and the Octave tests (uniquecases.txt).
#pragma once

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "casetext.h"

struct UniqueCase {
    std::string name;
    std::string klass;                 // double, int32 or text
    std::vector<double> numbers;       // the elements of a double or int32 input
    std::vector<std::string> texts;    // the elements of a text input
    size_t width = 0;                  // 0: a row vector; else the columns of each row
    std::vector<double> sortedIa, sortedIc, stableIa, stableIc;

    // The rows of a matrix input (width given), else the elements.
    size_t count() const {
        const size_t all = klass == "text" ? texts.size() : numbers.size();
        return width ? all / width : all;
    }
    // Element (i, j) of a matrix input, its elements given row after row.
    double at(size_t i, size_t j) const { return numbers[i * width + j]; }
};

inline void PrintTo(const UniqueCase& c, std::ostream* os) { *os << c.name; }

inline std::vector<double> caseNumbers(const CaseLine* line, size_t first) {
    std::vector<double> out;
    if (!line) return out;
    for (size_t k = first; k < line->tokens.size(); ++k) out.push_back(std::strtod(line->tokens[k].text.c_str(), nullptr));
    return out;
}

inline std::vector<UniqueCase> uniqueCases() {
    static const char kTable[] =
#include "uniquecases.txt"
        ;
    std::vector<UniqueCase> cases;
    for (const CaseText& c : readCaseTable(kTable)) {
        const CaseLine* input = c.find("input");
        if (!input || input->tokens.empty()) caseTableFault("no input", c.name);
        UniqueCase u;
        u.name = c.name;
        u.klass = input->tokens[0].text;
        if (u.klass == "text") {
            for (size_t k = 1; k < input->tokens.size(); ++k) u.texts.push_back(input->tokens[k].text);
        } else {
            u.numbers = caseNumbers(input, 1);
        }
        if (const CaseLine* width = c.find("width")) u.width = std::strtoul(width->tokens.at(0).text.c_str(), nullptr, 10);
        const char* names[] = {"sortedia", "sortedic", "stableia", "stableic"};
        std::vector<double>* columns[] = {&u.sortedIa, &u.sortedIc, &u.stableIa, &u.stableIc};
        for (int k = 0; k < 4; ++k) {
            const CaseLine* line = c.find(names[k]);
            if (!line) caseTableFault(std::string("no ") + names[k], c.name);
            *columns[k] = caseNumbers(line, 0);
        }
        cases.push_back(u);
    }
    return cases;
}
