// The outcome of one lookup and the one way two outcomes are compared, for
// the core and host tests, the fuzz targets and the soaks.
#pragma once

#include <string>
#include <vector>

#include "textcases.h"

// The answers of one lookup, every console line it printed, and when asked
// for, the position among the keys of the key each query matched.
struct Outcome {
    std::vector<double> answers;
    std::string console;
    std::vector<double> positions;
};

// The first way two outcomes differ, or "" when they agree: answers equal as
// ordinals or both misses, the console byte for byte, and the positions alike
// where both outcomes have them.
inline std::string outcomeDifference(const Outcome& got, const Outcome& want) {
    if (got.answers.size() != want.answers.size())
        return std::to_string(got.answers.size()) + " answers instead of " +
               std::to_string(want.answers.size());
    for (size_t r = 0; r < want.answers.size(); ++r)
        if (!sameAnswer(got.answers[r], want.answers[r]))
            return "row " + std::to_string(r) + ": " + std::to_string(got.answers[r]) +
                   " instead of " + std::to_string(want.answers[r]);
    if (got.console != want.console)
        return "console:\n" + got.console + "instead of:\n" + want.console;
    if (!got.positions.empty() && !want.positions.empty()) {
        if (got.positions.size() != want.positions.size()) return "positions of another length";
        for (size_t r = 0; r < want.positions.size(); ++r)
            if (!sameAnswer(got.positions[r], want.positions[r]))
                return "position " + std::to_string(r) + ": " + std::to_string(got.positions[r]) +
                       " instead of " + std::to_string(want.positions[r]);
    }
    return "";
}
