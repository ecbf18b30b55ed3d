// The outcome of one lookup and the one way two outcomes are compared, for
// the core and host tests, the fuzz targets and the soaks.
#pragma once

#include <string>
#include <vector>

#include "textcases.h"

// The answers of one lookup and every console line it printed.
struct Outcome {
    std::vector<double> answers;
    std::string console;
};

// The first way two outcomes differ, or "" when they agree: answers equal as
// ordinals or both misses, and the console byte for byte.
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
    return "";
}
