// The text of a host error: one or two short sentences a user can act on,
// naming what the call received and what to do. A message is written into a
// fixed buffer on the stack, so it takes no memory and leaves nothing to
// release when the error ends the call, and it is always handed to the host
// as the argument of "%s" (the adapters' fail), so a text of the user's in
// it is never read as a format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/numbertext.h"

class MessageText {
public:
    // The most bytes a message holds; what goes past them is cut.
    static constexpr size_t kRoom = 512;
    // The most bytes of a user's text a message quotes.
    static constexpr size_t kMostQuoted = 40;

    MessageText() { text_[0] = '\0'; }

    const char* text() const { return text_; }

    MessageText& add(const char* text) { return add(text, std::strlen(text)); }

    MessageText& add(const char* text, size_t length) {
        const size_t room = kRoom - 1 - length_;
        const size_t taken = length < room ? length : room;
        std::memcpy(text_ + length_, text, taken);
        length_ += taken;
        text_[length_] = '\0';
        return *this;
    }

    MessageText& number(uint64_t value) {
        char digits[21];
        char* at = digits + sizeof digits;
        do {
            *--at = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        return add(at, static_cast<size_t>(digits + sizeof digits - at));
    }

    MessageText& number(double value) {
        char text[kDoubleTextSize];
        return add(doubleText(value, text));
    }

    // A text of the user's between single quotes; one longer than
    // kMostQuoted bytes is cut there, before a UTF-8 character that would
    // not fit whole, and "..." follows.
    MessageText& quoted(const char* text, size_t length) {
        add("'");
        if (length <= kMostQuoted) return add(text, length).add("'");
        size_t cut = kMostQuoted;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        return add(text, cut).add("...'");
    }

    // An amount of memory as a user reads it: "96 bytes" below a kilobyte,
    // else three figures at most in the largest unit of 1000 that leaves
    // one, and the bytes exactly where they fit in 64 bits: "1.5 MB
    // (1500000 bytes)", "18.4 EB (18446744073709551615 bytes)", "1.2 ZB".
    MessageText& bytes(double count) {
        static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
        if (count < 1000) return number(static_cast<uint64_t>(count)).add(" bytes");
        const double exact = count;
        size_t unit = 0;
        count /= 1000;
        while (count >= 999.95 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
            count /= 1000;
            ++unit;
        }
        // Tenths below 100, whole units above.
        if (count < 99.95) {
            const uint64_t tenths = static_cast<uint64_t>(count * 10 + 0.5);
            number(tenths / 10).add(".").number(tenths % 10);
        } else {
            number(static_cast<uint64_t>(count + 0.5));
        }
        add(" ").add(kUnits[unit]);
        if (exact < 18446744073709551616.0) add(" (").number(static_cast<uint64_t>(exact)).add(" bytes)");
        return *this;
    }

    // What an argument is, as "a 2x5 char array", "an 8x1 sparse double
    // array" or "a 1x1 function_handle": its size, sparse and complex when it
    // is, its class name. dimAt(k) gives its k-th dimension of ndims.
    template <class DimAt>
    MessageText& argument(const char* className, size_t ndims, DimAt&& dimAt, bool sparse, bool complex) {
        char size[96];
        size_t length = 0;
        for (size_t k = 0; k < ndims; ++k) {
            uint64_t dim = static_cast<uint64_t>(dimAt(k));
            char digits[21];
            char* at = digits + sizeof digits;
            do {
                *--at = static_cast<char>('0' + dim % 10);
                dim /= 10;
            } while (dim != 0);
            const size_t count = static_cast<size_t>(digits + sizeof digits - at);
            // An array of very many dimensions is named by its first ones.
            if (length + count + 5 > sizeof size) {
                std::memcpy(size + length, "x...", 4);
                length += 4;
                break;
            }
            if (k > 0) size[length++] = 'x';
            std::memcpy(size + length, at, count);
            length += count;
        }
        add(startsWithVowelSound(size, length) ? "an " : "a ").add(size, length).add(" ");
        if (sparse) add("sparse ");
        if (complex) add("complex ");
        add(className);
        return std::strcmp(className, "function_handle") == 0 ? *this : add(" array");
    }

private:
    // Whether a number said aloud begins with a vowel: eight, eleven and
    // eighteen, and every number whose first group of three digits (or
    // fewer) does (eight hundred, eleven thousand, eighty million).
    static bool startsWithVowelSound(const char* digits, size_t length) {
        size_t count = 0;
        while (count < length && digits[count] >= '0' && digits[count] <= '9') ++count;
        if (count == 0) return false;
        const size_t group = count % 3 == 0 ? 3 : count % 3;
        if (digits[0] == '8') return true;
        return group == 2 && digits[0] == '1' && (digits[1] == '1' || digits[1] == '8');
    }

    char text_[kRoom];
    size_t length_ = 0;
};
