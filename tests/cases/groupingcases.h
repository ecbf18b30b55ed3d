// Cases of the grouping, shared by the core tests, the end-to-end tests and
// the Octave tests, so that every path answers the very same table
// (groupingcases.txt).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "casetext.h"

// The five outputs of one grouping, in output order.
struct GroupColumns {
    std::vector<uint64_t> distinctValues;
    std::vector<uint64_t> firstPositions;
    std::vector<uint64_t> groupNumbers;
    std::vector<uint64_t> groupCounts;
    std::vector<uint64_t> groupedPositions;

    std::vector<uint64_t> column(int k) const {
        const std::vector<uint64_t>* all[] = {&distinctValues, &firstPositions, &groupNumbers,
                                              &groupCounts, &groupedPositions};
        return *all[k];
    }
};

inline const char* const kGroupColumnNames[5] = {"distinctValues", "firstPositions", "groupNumbers",
                                                 "groupCounts", "groupedPositions"};

struct GroupCase {
    std::string name;
    std::vector<uint64_t> values;
    double capacity;         // as the caller passes it
    bool tooSmall;           // more groups than capacity: the call fails
    GroupColumns expected;   // when it does not
    size_t rows = 0;         // shape of the values array; 0: one row
};

// Cases show by name in test reports.
inline void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

// The cases every path through the grouping answers alike.
inline std::vector<GroupCase> groupingCases() {
    static const char kTable[] =
#include "groupingcases.txt"
        ;
    std::vector<GroupCase> cases;
    for (const CaseText& c : readCaseTable(kTable)) {
        const CaseLine* values = c.find("values");
        const CaseLine* capacity = c.find("capacity");
        if (!values || !capacity || capacity->tokens.size() != 1) caseTableFault("no values or capacity", c.name);
        GroupCase g;
        g.name = c.name;
        g.values = caseWords(*values, "uint64", 0);
        g.capacity = std::strtod(capacity->tokens[0].text.c_str(), nullptr);
        g.tooSmall = c.find("toosmall") != nullptr;
        g.rows = caseRows(c);
        if (!g.tooSmall) {
            std::vector<uint64_t>* columns[] = {&g.expected.distinctValues, &g.expected.firstPositions,
                                                &g.expected.groupNumbers, &g.expected.groupCounts,
                                                &g.expected.groupedPositions};
            const char* names[] = {"distinct", "first", "numbers", "counts", "grouped"};
            for (int k = 0; k < 5; ++k) {
                const CaseLine* line = c.find(names[k]);
                if (!line) caseTableFault(std::string("no column ") + names[k], c.name);
                *columns[k] = caseWords(*line, "uint64", 0);
            }
        }
        cases.push_back(g);
    }
    return cases;
}
