// Fuzzes qindexText's core, whose keys sit in 16-byte fields, against the
// plain model of a text lookup: keys of every length count whole.
#include "textfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzTextLookup<TextEntry>(data, size);
}
