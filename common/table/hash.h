// One hash per key kind, and the compares of text bytes every table shares.
//
//   hashWord   an 8-byte word: a multiply-xorshift finalizer, whose every
//              output bit depends on every input bit, so that both the high
//              bits (the home slot) and the low bits (the tag) are good.
//   hashText   a text's bytes: 8 at a time, each multiplied in and rotated,
//              the tail read as a short word, the length mixed in, then
//              hashWord over the whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "table/keys.h"

inline uint64_t hashWord(uint64_t word) {
    word ^= word >> 30;
    word *= 0xBF58476D1CE4E5B9u;
    word ^= word >> 27;
    word *= 0x94D049BB133111EBu;
    word ^= word >> 31;
    return word;
}

// The last `tail` bytes of a text of `length` bytes (0 < tail < 8), as
// memcpy copies them into a zero word: read with loads of fixed size, which
// every compiler makes plain moves, where a copy of a varying size is a call.
// A text of 8 bytes or more gives them from its last 8, shifted; a shorter
// one from its first and last 4, or from its first, middle and last byte.
inline uint64_t tailWord(const char* data, size_t length, size_t tail) {
#if defined(QINDEX_BIG_ENDIAN)
    uint64_t word = 0;
    memcpy(&word, data + length - tail, tail);
    return word;
#else
    const auto* bytes = reinterpret_cast<const unsigned char*>(data + length - tail);
    if (length >= 8) {
        uint64_t last;
        memcpy(&last, data + length - 8, sizeof last);
        return last >> (8 * (8 - tail));
    }
    if (tail >= 4) {
        uint32_t first;
        uint32_t last;
        memcpy(&first, bytes, sizeof first);
        memcpy(&last, bytes + tail - 4, sizeof last);
        return first | (uint64_t{last} >> (8 * (8 - tail))) << 32;
    }
    return uint64_t{bytes[0]} | uint64_t{bytes[tail / 2]} << (8 * (tail / 2)) |
           uint64_t{bytes[tail - 1]} << (8 * (tail - 1));
#endif
}

inline uint64_t hashText(const char* data, size_t length) {
    uint64_t h = 0x9E3779B97F4A7C15u ^ (length * 0xC2B2AE3D27D4EB4Fu);
    size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        uint64_t word;
        memcpy(&word, data + at, sizeof word);
        h ^= word * 0x87C37B91114253D5u;
        h = ((h << 31) | (h >> 33)) * 0x4CF5AD432745937Fu;
    }
    if (at < length) {
        const uint64_t word = tailWord(data, length, length - at);
        h ^= word * 0x87C37B91114253D5u;
        h = ((h << 31) | (h >> 33)) * 0x4CF5AD432745937Fu;
    }
    return hashWord(h);
}

// Whether `length` bytes at a and at b are the same, for a length of
// sizeof(Word) to twice that: the first and the last Word of each, which
// overlap for a shorter length.
template <class Word>
inline bool sameEnds(const char* a, const char* b, size_t length) {
    Word a0, a1, b0, b1;
    memcpy(&a0, a, sizeof a0);
    memcpy(&b0, b, sizeof b0);
    memcpy(&a1, a + length - sizeof a1, sizeof a1);
    memcpy(&b1, b + length - sizeof b1, sizeof b1);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether `length` bytes at a and at b are the same: a text of at most 16
// bytes in two loads a side, of fixed size, a longer one by memcmp.
inline bool sameBytes(const char* a, const char* b, size_t length) {
    if (length > 16) return memcmp(a, b, length) == 0;
    if (length >= 8) return sameEnds<uint64_t>(a, b, length);
    if (length >= 4) return sameEnds<uint32_t>(a, b, length);
    for (size_t k = 0; k < length; ++k)
        if (a[k] != b[k]) return false;
    return true;
}

// Whether two texts are equal: the same length and the same bytes.
inline bool sameText(TextView a, TextView b) {
    return a.length == b.length && sameBytes(a.data, b.data, a.length);
}
