// Fuzzes qindexTextRef's core, whose entries refer to their key texts,
// against the plain model of a text lookup.
#include "textfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzTextLookup<TextRefEntry>(data, size);
}
