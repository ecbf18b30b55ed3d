// What the key table and the cores share besides the table itself: keys as
// the cores see them (texts and 8-byte words), the console lines, and the
// hooks through which a table takes its own storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/threads.h"

// The console lines of the lookups, always printed with the key's text as the
// argument, never as the format.
constexpr const char kDuplicateKeyLine[] = "Warn: duplicate key %s\n";
constexpr const char kKeyNotFoundLine[] = "Warn: key %s not found\n";

// A console line's format split once at its %s, so that a line is copied
// in three pieces instead of formatted.
struct LineFormat {
    const char* prefix;
    size_t prefixLength;
    const char* suffix;
    size_t suffixLength;
};

inline LineFormat lineFormatOf(const char* format) {
    const char* at = format;
    while (at[0] != '%' || at[1] != 's') ++at;
    return LineFormat{format, static_cast<size_t>(at - format), at + 2, strlen(at + 2)};
}

// Writes one line with text in place of the %s at out; returns its end. The
// text is written as given: a text's line takes shownText of it.
inline char* writeLine(char* out, const LineFormat& format, const char* text, size_t length) {
    memcpy(out, format.prefix, format.prefixLength);
    out += format.prefixLength;
    if (length) memcpy(out, text, length);
    out += length;
    memcpy(out, format.suffix, format.suffixLength);
    return out + format.suffixLength;
}

// A text as the lookups see it: all of its `length` bytes, a zero byte among
// them too, so that ['a' 0 'b'] and 'a' are two texts. data is null for an
// element without text. Texts need not be NUL-terminated where they lie.
struct TextView {
    const char* data;
    size_t length;
};

// The part of a text a console line shows: its bytes up to its first zero
// byte. A console takes lines as C strings (mexPrintf's %s), so a zero would
// end the line there and swallow every line after it; every build and every
// path that formats or counts a line's bytes shows this part alone.
inline TextView shownText(TextView text) {
    size_t shown = 0;
    while (shown < text.length && text.data[shown] != 0) ++shown;
    return TextView{text.data, shown};
}

// The view of a NUL-terminated text, or of none for null.
inline TextView textView(const char* text) {
    return TextView{text, text ? strlen(text) : 0};
}

// The i-th 8-byte word of a run. The run may be the host's data block of any
// 8-byte class, so the word is copied out rather than read through a
// uint64_t pointer.
inline uint64_t wordAt(const void* words, size_t i) {
    uint64_t word;
    memcpy(&word, static_cast<const unsigned char*>(words) + i * sizeof word, sizeof word);
    return word;
}

// The table's own storage (its hash array, never the entries) comes from
// keyTableAlloc, which whoever links the table provides: the plug-ins take
// call-scoped host memory, so that a call ended by the host leaves nothing
// behind. keyTableAlloc returns null when it has no block to give, and the
// table then raises a host error (keyTableOutOfMemory) instead of ending the
// host's process.
void* keyTableAlloc(size_t bytes);
void keyTableFree(void* block, size_t bytes);
[[noreturn]] void keyTableOutOfMemory();

// Clears memory the way the platform's C library does: macOS has bzero.
#if defined(__APPLE__)
#define QINDEX_ZERO(block, bytes) bzero((block), (bytes))
#else
#define QINDEX_ZERO(block, bytes) memset((block), 0, (bytes))
#endif

// Clears `bytes` at `data` a MiB at a time, as a sweep goes, looking at
// callStopped between two pieces: whether it cleared them all. A large
// table's clear runs for a good part of a second, most of it the system's
// first touch of the pages.
inline bool clearUnlessStopped(void* data, size_t bytes) {
    constexpr size_t kPiece = kStopStride * 16;
    auto* at = static_cast<unsigned char*>(data);
    for (size_t from = 0; from < bytes; from += kPiece) {
        if (callStopped()) return false;
        QINDEX_ZERO(at + from, bytes - from < kPiece ? bytes - from : kPiece);
    }
    return true;
}

// Clears `bytes` at `data` as a phase of a team's region: a piece of 256 KiB
// a block, claimed by whichever thread is free.
inline void clearOnTeam(Team& team, void* data, size_t bytes) {
    constexpr size_t kPiece = size_t{1} << 18;
    auto* at = static_cast<unsigned char*>(data);
    team.forEach((bytes + kPiece - 1) / kPiece, [&](size_t k) {
        const size_t from = k * kPiece;
        QINDEX_ZERO(at + from, bytes - from < kPiece ? bytes - from : kPiece);
    });
}
