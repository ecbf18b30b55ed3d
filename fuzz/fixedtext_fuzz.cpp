// Fuzzes qindexText's core, whose keys sit in 16-byte fields, against the
// plain model of a text lookup: keys of every length count whole.
#include "textlookup.h"
#include "textfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzTextLookup<TextEntry>(
        data, size,
        [](auto& table, size_t count, const auto& textAt, auto& console) {
            textIndexKeys(table, count, textAt, console);
        },
        [](const auto& table, size_t count, const auto& textAt, double missing, double* answers,
           auto& console) { textAnswerQueries(table, count, textAt, missing, answers, console); });
}
