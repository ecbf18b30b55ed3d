// The lookup of qindexNum without the host: keys and queries are runs of
// 8-byte words, compared as bit patterns. A key word 0 is skipped, and a query
// that is not a key is answered silently.
//
// The caller owns both runs of words, the entry array (one zeroed entry per key
// word) and the answer storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "keytable.h"

// How a duplicate line writes a key's value: as the signed number an int64
// user reads, or as the unsigned word.
enum class WordFormat { Signed, Unsigned };

// Room for any 64-bit word written as a decimal number, sign and NUL included.
constexpr size_t kWordTextSize = 21;

// Writes a word as a decimal number into text; returns text.
inline const char* numWordText(uint64_t word, WordFormat format, char (&text)[kWordTextSize]) {
    const bool negative = format == WordFormat::Signed && (word >> 63) != 0;
    // The magnitude of a negative int64 is its two's complement, which fits
    // the unsigned word even for the most negative value.
    uint64_t magnitude = negative ? ~word + 1 : word;
    char* end = text + kWordTextSize - 1;
    char* digits = end;
    *end = '\0';
    do {
        *--digits = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--digits = '-';
    // Move the number to the front, so the text is text itself.
    memmove(text, digits, static_cast<size_t>(end - digits) + 1);
    return text;
}

// The key pass: enters every nonzero key word in storage order. A zero is
// passed over silently; a repeat prints the duplicate line with its value in
// the given format, and the first occurrence keeps its ordinal.
// console(format, text) prints one console line. The table is a
// KeyTable<NumEntry> of either engine.
template <class Table, class Console>
void numIndexKeys(Table& table, const void* words, size_t keyCount,
                  WordFormat format, Console&& console) {
    keyTableSweep(
        table, keyCount, [words](size_t i) { return wordAt(words, i); },
        [&](size_t, uint64_t word, const auto& probe) {
            if (word != 0 && keyTableAccept(table, probe)) {
                char text[kWordTextSize];
                console(kDuplicateKeyLine, numWordText(word, format, text));
            }
            return true;
        });
}

// The query pass: writes answers[r] for every query word r, the ordinal of
// the equal key or `missing`. Prints nothing; a word 0 is never a key.
template <class Table>
void numAnswerQueries(const Table& table, const void* words,
                             size_t queryCount, double missing, double* answers) {
    keyTableSweep(
        table, queryCount, [words](size_t r) { return wordAt(words, r); },
        [&](size_t r, uint64_t, const auto& probe) {
            const auto* found = keyTableFind(table, probe);
            answers[r] = found ? static_cast<double>(keyTableOrdinal(found)) : missing;
            return true;
        });
}
