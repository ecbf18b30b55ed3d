// Cases of qindexText's 16-byte key field, shared by its core tests and its
// end-to-end tests: keys up to 15 bytes held whole in the field, and longer
// keys, which still count whole.
#pragma once

#include <string>
#include <vector>

#include "textcases.h"

// Builds a fixed table of text lookups around key lengths of 15, 16 and 17 bytes, each with its
// keys, queries, expected answers and expected console text. Sample texts of known length come
// first, and the cases cut or extend them with substr and +, so those lengths must stay exact. An
// answer is the key's 1-based place among the distinct keys, or kMiss. Each miss adds one warning
// to the console text, in query order.
inline std::vector<TextCase> fixedTextCases() {
    const std::string s15 = "fifteen-bytes-a";                       // 15 bytes
    const std::string s16 = "sixteen-bytes-ab";                      // 16 bytes
    const std::string s17 = "seventeen-bytes-x";                     // 17 bytes
    const std::string s40 = "forty-bytes-0123456789-0123456789-abcde";  // 39 + 1 below
    // Its first 39 bytes are queried as a miss, so the last byte alone tells the two apart.
    const std::string l40 = s40 + "f";
    const std::string p16 = "shared-16-bytes!";  // the first 16 bytes of three keys
    auto notFound = [](const std::string& text) { return "Warn: key " + text + " not found\n"; };
    auto duplicate = [](const std::string& text) { return "Warn: duplicate key " + text + "\n"; };
    // A repeated key takes no ordinal: in DuplicateLongKeysWarnWhole s16 first stands fourth,
    // after a second l40, yet answers 3. The warnings there follow the order of the repeats: l40,
    // s17, s16.
    return {
        {"FifteenByteKeyIsHeldWhole",
         {T("a"), T(s15)},
         {T(s15), T(s15.substr(0, 14)), T(s15 + "x")},
         {2, kMiss, kMiss},
         notFound(s15.substr(0, 14)) + notFound(s15 + "x")},
        {"KeysOf16And17And40BytesCountWhole",
         {T(s16), T(s17), T(l40)},
         {T(l40), T(s17), T(s16)},
         {3, 2, 1},
         ""},
        {"LongKeysSharingTheirFirst16BytesDiffer",
         {T(p16 + "a"), T(p16 + "b"), T(p16), T(p16 + "a-longer-still-to-40-bytes-in-all")},
         {T(p16 + "b"), T(p16), T(p16 + "a"), T(p16 + "c"),
          T(p16 + "a-longer-still-to-40-bytes-in-all")},
         {2, 3, 1, kMiss, 4},
         notFound(p16 + "c")},
        {"QueryOfALongKeysFirst15Or16BytesMisses",
         {T(l40), T(s17)},
         {T(l40.substr(0, 15)), T(l40.substr(0, 16)), T(s17.substr(0, 16)), T(l40.substr(0, 39)),
          T(l40)},
         {kMiss, kMiss, kMiss, kMiss, 1},
         notFound(l40.substr(0, 15)) + notFound(l40.substr(0, 16)) + notFound(s17.substr(0, 16)) +
             notFound(l40.substr(0, 39))},
        {"ShortKeysBesideLongKeysTheyBegin",
         {T(l40), T(l40.substr(0, 16)), T(l40.substr(0, 15)), T(l40.substr(0, 17))},
         {T(l40.substr(0, 15)), T(l40.substr(0, 16)), T(l40.substr(0, 17)), T(l40)},
         {3, 2, 4, 1},
         ""},
        {"DuplicateLongKeysWarnWhole",
         {T(l40), T(s17), T(l40), T(s16), T(s17), T(s16)},
         {T(s16), T(s17), T(l40)},
         {3, 2, 1},
         duplicate(l40) + duplicate(s17) + duplicate(s16)},
        {"LongKeyRepeatedAfterItsFirst16BytesIsNoDuplicate",
         {T(p16 + "x"), T(p16 + "y"), T(p16 + "x")},
         {T(p16 + "y")},
         {2},
         duplicate(p16 + "x")},
    };
}
