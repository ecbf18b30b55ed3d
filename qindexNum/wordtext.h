// How qindexNum's duplicate line writes a key's value: its 8-byte word as a
// signed or unsigned number, or as the double whose bytes it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/numbertext.h"

// How a duplicate line writes a key's value: as the signed number an int64
// user reads, as the unsigned word of a uint64, or as the double whose
// bytes the word holds (see doubleText).
enum class WordFormat { Signed, Unsigned, Double };

// Room for any 64-bit word written as a number, sign and NUL included.
constexpr size_t kWordTextSize = kDoubleTextSize;
static_assert(kWordTextSize >= 21, "room for every 64-bit integer in decimal");

// Writes a word as a number into text; returns text.
inline const char* numWordText(uint64_t word, WordFormat format, char (&text)[kWordTextSize]) {
    if (format == WordFormat::Double) {
        double value;
        memcpy(&value, &word, sizeof value);
        return doubleText(value, text);
    }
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

// The length of a word written as a number in the given format.
inline size_t numWordLength(uint64_t word, WordFormat format) {
    char text[kWordTextSize];
    return strlen(numWordText(word, format, text));
}
