// Numbers written for the user to read, in console lines and error messages:
// a double as the shortest decimal that reads back to the same value, and
// its special values by the names MATLAB and Octave give them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Room for any double written by doubleText, NUL included: a sign, 17
// digits, a point and an exponent of "e-308" take 24 bytes, a NaN with its
// word written out 23.
constexpr size_t kDoubleTextSize = 32;

// Writes a double as a user reads it, exactly enough to tell any two apart,
// into text; returns text.
//  - A finite value: the first of %.15g, %.16g and %.17g that reads back to
//    the same 8 bytes, so 1 is "1", 0.1 is "0.1", -0 is "-0" and 1e300 is
//    "1e+300"; %.17g always does. The point is '.' whatever the locale.
//  - Inf and -Inf.
//  - NaN for the quiet NaN 0x7FF8000000000000 (what NaN gives), -NaN for
//    0xFFF8000000000000 (what 0/0 gives on x86), and NaN(0x...) with its
//    whole word in hexadecimal for any other NaN (Octave's NA, say): the
//    bytes differ, so the keys do too.
inline const char* doubleText(double value, char (&text)[kDoubleTextSize]) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint64_t exponent = uint64_t{0x7FF} << 52;
    if ((bits & exponent) == exponent) {
        const bool negative = (bits >> 63) != 0;
        if ((bits & ~(exponent | uint64_t{1} << 63)) == 0) {
            std::memcpy(text, negative ? "-Inf" : "Inf", negative ? 5 : 4);
        } else if (bits == 0x7FF8000000000000u) {
            std::memcpy(text, "NaN", 4);
        } else if (bits == 0xFFF8000000000000u) {
            std::memcpy(text, "-NaN", 5);
        } else {
            static const char kHex[] = "0123456789abcdef";
            std::memcpy(text, "NaN(0x", 6);
            for (int k = 0; k < 16; ++k) text[6 + k] = kHex[(bits >> (60 - 4 * k)) & 0xF];
            std::memcpy(text + 22, ")", 2);
        }
        return text;
    }
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        // Read back in the same locale as written, so the point agrees.
        const double back = std::strtod(text, nullptr);
        uint64_t backBits;
        std::memcpy(&backBits, &back, sizeof backBits);
        if (backBits == bits) break;
    }
    // A locale's decimal point (',' say, of one byte or more) becomes '.'.
    size_t to = 0;
    bool inPoint = false;
    for (size_t from = 0; text[from] != '\0'; ++from) {
        const char c = text[from];
        const bool plain = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e';
        if (plain) {
            text[to++] = c;
        } else if (!inPoint) {
            text[to++] = '.';
        }
        inPoint = !plain;
    }
    text[to] = '\0';
    return text;
}
