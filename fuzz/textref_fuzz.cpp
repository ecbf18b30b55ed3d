// Fuzzes qindexTextRef's core against the plain model of a text lookup.
#include "textfuzz.h"
#include "textlookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzTextLookup<TextRefEntry>(
        data, size,
        [](auto& table, size_t count, const auto& textAt, auto& console) {
            textIndexKeys(table, count, textAt, console);
        },
        [](const auto& table, size_t count, const auto& textAt, double missing, double* answers,
           auto& console) { textAnswerQueries(table, count, textAt, missing, answers, console); });
}
