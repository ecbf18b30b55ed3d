// What every gateway does with the host besides its own logic: raising errors,
// printing console lines and reading the texts of a cell array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hostapi.h"
#include "keytable.h"

// Ends the call with a host error. The message is a fixed text, passed as an
// argument so that nothing in it is read as a format. Raise only where nothing
// with a destructor is alive: the host does not return here.
[[noreturn]] inline void hostFail(const char* id, const char* message) {
    mexErrMsgIdAndTxt(id, "%s", message);
    std::abort();  // unreachable: no host returns from an error
}

// The console sink of the cores: one line through the host's console. Every
// text the gateways hand the cores is NUL-terminated (see HostTextRoom).
struct HostConsole {
    void operator()(const char* format, const char* text) const { mexPrintf(format, text); }
    void operator()(const char* format, TextView text) const { mexPrintf(format, text.data); }
};

// Room for the texts of one call, cut end to end from blocks taken with
// mxMalloc, each block led by a link to the one before. Blocks grow from
// 4 kB to 1 MB, and a text longer than that gets a block of its own. It has
// no destructor, so a host error may end the call while it holds texts; the
// host then releases its blocks. Otherwise the gateway gives them back with
// release() once nothing refers to the texts.
struct HostTextRoom {
    static constexpr size_t kFirstBlock = size_t{1} << 12;
    static constexpr size_t kLargestBlock = size_t{1} << 20;
    struct Block {
        Block* previous;
    };
    Block* last = nullptr;
    size_t lastBytes = 0;
    char* cursor = nullptr;
    size_t room = 0;

    // Room for `bytes` bytes, not initialised; valid until release().
    char* take(size_t bytes) {
        if (bytes > room) grow(bytes);
        char* at = cursor;
        cursor += bytes;
        room -= bytes;
        return at;
    }
    // Gives back the last `bytes` taken.
    void giveBack(size_t bytes) {
        cursor -= bytes;
        room += bytes;
    }
    void release() {
        while (last) {
            Block* previous = last->previous;
            mxFree(last);
            last = previous;
        }
        cursor = nullptr;
        room = 0;
    }

private:
    [[gnu::noinline]] void grow(size_t bytes) {
        size_t blockBytes = lastBytes == 0 ? kFirstBlock : lastBytes * 2;
        if (blockBytes > kLargestBlock) blockBytes = kLargestBlock;
        if (bytes > blockBytes - sizeof(Block)) blockBytes = bytes + sizeof(Block);
        auto* block = static_cast<Block*>(mxMalloc(blockBytes));
        block->previous = last;
        last = block;
        lastBytes = blockBytes;
        cursor = reinterpret_cast<char*>(block + 1);
        room = blockBytes - sizeof(Block);
    }
};

// Writes the leading UTF-16 units of chars that are ASCII and not zero,
// narrowed to bytes, to out, and tells how many there are: all `length` of
// them, or as many as come before the first zero or other unit.
template <class Unit>
inline size_t hostNarrowAscii(const Unit* chars, size_t length, char* out) {
    size_t k = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(Unit) == 2) {
        // Eight units at a time while all eight are 1 to 0x7F.
        const __m128i zero = _mm_setzero_si128();
        const __m128i above = _mm_set1_epi16(0x80);
        for (; k + 8 <= length; k += 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + k));
            const __m128i ascii =
                _mm_and_si128(_mm_cmpgt_epi16(units, zero), _mm_cmplt_epi16(units, above));
            if (_mm_movemask_epi8(ascii) != 0xFFFF) break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(units, units));
        }
    }
#endif
    for (; k < length && chars[k] != 0 && static_cast<uint32_t>(chars[k]) < 0x80; ++k)
        out[k] = static_cast<char>(chars[k]);
    return k;
}

// The texts of a cell array's elements, in linear order: element i's text
// as the host's conversion (mxArrayToString) gives it, or none when the
// element is unset or is not a char array. Each text is written,
// NUL-terminated, into the call's HostTextRoom.
//
// A text is read from the element's characters where the host holds them,
// up to the first zero character, and the host's conversion is asked only
// for the texts it could change: where the host's characters are bytes (GNU
// Octave) the text is those bytes, and where they are UTF-16 units a text of
// ASCII units is those units narrowed to bytes, as every conversion gives
// them. A text with any other unit before its first zero (also a surrogate,
// paired or not) is converted by the host and copied into the room, so that
// every text is exactly the host's conversion of it.
//
// Elements are read in rising order, and each element's record lies
// somewhere in the host's memory, so the record kAhead elements on is asked
// of the cache while this one is read.
struct HostCellTexts {
    static constexpr size_t kAhead = 32;
    const mxArray* cell;
    size_t count;
    HostTextRoom* room;
    TextView operator()(size_t i) const {
        if (i + kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(hostGetCell(cell, i + kAhead));
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        const mxArray* element = hostGetCell(cell, i);
        if (!element) return TextView{nullptr, 0};
        // Only a char array gives its characters; one that gives none (an
        // empty one, say) is left to the host's conversion.
        const mxChar* chars = mxGetChars(element);
        if (!chars) {
            if (mxGetClassID(element) != mxCHAR_CLASS) return TextView{nullptr, 0};
            return converted(element);
        }
        const size_t length = mxGetNumberOfElements(element);
        if (length == 0) return TextView{"", 0};
        // The array holds `length` characters, so `length` + 1 cannot overflow.
        char* text = room->take(length + 1);
        size_t k;
        if constexpr (sizeof(mxChar) == 1) {
            for (k = 0; k < length && chars[k] != 0; ++k) text[k] = chars[k];
        } else {
            k = hostNarrowAscii(chars, length, text);
            if (k < length && chars[k] != 0) {
                room->giveBack(length + 1);
                return converted(element);
            }
        }
        text[k] = '\0';
        room->giveBack(length - k);
        return TextView{text, k};
    }

private:
    // The host's conversion of the element, copied into the room.
    [[gnu::noinline]] TextView converted(const mxArray* element) const {
        char* host = mxArrayToString(element);
        if (!host) return TextView{nullptr, 0};
        const size_t bytes = std::strlen(host);
        char* copy = room->take(bytes + 1);
        std::memcpy(copy, host, bytes + 1);
        mxFree(host);
        return TextView{copy, bytes};
    }
};

// True when an array's data block is a run of 8-byte words the integer
// plug-ins may read as raw patterns: a full, real int64, uint64 or double
// array. Cells, structs, sparse and complex arrays, and every class of
// narrower elements, are not.
inline bool hostHoldsWords(const mxArray* array) {
    const mxClassID classId = mxGetClassID(array);
    return (classId == mxINT64_CLASS || classId == mxUINT64_CLASS ||
            classId == mxDOUBLE_CLASS) &&
           !mxIsSparse(array) && !mxIsComplex(array);
}
