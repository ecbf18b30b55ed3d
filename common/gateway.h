// The MEX host adapter: what a gateway body does with a MEX host (the Linux
// host ABI, GNU Octave's .mex, macOS, MATLAB's own kit) besides its own
// logic: reading its arguments, raising errors, printing console lines,
// reading the texts of a cell array, taking call-scoped memory and making the
// outputs. MexHost is what the bodies (NAME/NAME.h) are written over; the
// entry point of a MEX build, NAME/NAME.cpp, makes one and calls the body.
//
// A host error ends the call without unwinding anything in the plug-in (the
// host may be built by another compiler), so nothing here has a destructor:
// every block the call takes is call-scoped host memory, released by the host
// when the call ends, however it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "arguments.h"
#include "compiler.h"
#include "hostapi.h"
#include "keytable.h"

#if defined(QINDEX_HAVE_SSE2)
#include <emmintrin.h>
#endif

// Ends the call with a host error. The message is a fixed text, passed as an
// argument so that nothing in it is read as a format. Raise only where nothing
// with a destructor is alive: the host does not return here.
[[noreturn]] inline void hostFail(const char* id, const char* message) {
    mexErrMsgIdAndTxt(id, "%s", message);
    std::abort();  // unreachable: no host returns from an error
}

// The console sink of the cores: one line through the host's console. Every
// text the gateways hand the cores is NUL-terminated (see HostTextArena).
struct HostConsole {
    void operator()(const char* format, const char* text) const { mexPrintf(format, text); }
    void operator()(const char* format, TextView text) const { mexPrintf(format, text.data); }
};

// An arena for the texts of one call, cut end to end from blocks taken with
// mxMalloc, each block led by a link to the one before. Blocks grow from
// 4 kB to 1 MB, and a text longer than that gets a block of its own. It has
// no destructor, so a host error may end the call while it holds texts; the
// host then releases its blocks. Otherwise the gateway gives them back with
// release() once nothing refers to the texts.
struct HostTextArena {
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
    QINDEX_NOINLINE void grow(size_t bytes) {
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
#if defined(QINDEX_HAVE_SSE2)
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
// NUL-terminated, into the call's HostTextArena.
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
// somewhere in the host's memory, so the record kAhead elements on is
// prefetched while this one is read.
struct HostCellTexts {
    static constexpr size_t kAhead = 32;
    const mxArray* cell;
    size_t count;
    HostTextArena* room;
    TextView operator()(size_t i) const {
        if (i + kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(hostGetCell(cell, i + kAhead));
            QINDEX_PREFETCH(ahead);
            QINDEX_PREFETCH(ahead + 64);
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
    QINDEX_NOINLINE TextView converted(const mxArray* element) const {
        char* host = mxArrayToString(element);
        if (!host) return TextView{nullptr, 0};
        const size_t bytes = std::strlen(host);
        char* copy = room->take(bytes + 1);
        std::memcpy(copy, host, bytes + 1);
        mxFree(host);
        return TextView{copy, bytes};
    }
};

// What a gateway body sees of an argument: its class, whether it is sparse
// or complex, and its element count.
inline ArgKind hostArgKind(const mxArray* array) {
    ArgClass klass;
    switch (mxGetClassID(array)) {
        case mxCELL_CLASS: klass = ArgClass::Cell; break;
        case mxSTRUCT_CLASS: klass = ArgClass::Struct; break;
        case mxLOGICAL_CLASS: klass = ArgClass::Logical; break;
        case mxCHAR_CLASS: klass = ArgClass::Char; break;
        case mxDOUBLE_CLASS: klass = ArgClass::Double; break;
        case mxSINGLE_CLASS: klass = ArgClass::Single; break;
        case mxINT8_CLASS: klass = ArgClass::Int8; break;
        case mxUINT8_CLASS: klass = ArgClass::Uint8; break;
        case mxINT16_CLASS: klass = ArgClass::Int16; break;
        case mxUINT16_CLASS: klass = ArgClass::Uint16; break;
        case mxINT32_CLASS: klass = ArgClass::Int32; break;
        case mxUINT32_CLASS: klass = ArgClass::Uint32; break;
        case mxINT64_CLASS: klass = ArgClass::Int64; break;
        case mxUINT64_CLASS: klass = ArgClass::Uint64; break;
        default: klass = ArgClass::Other; break;
    }
    return ArgKind{klass, mxIsSparse(array), mxIsComplex(array), mxGetNumberOfElements(array)};
}

// The call as a gateway body sees it through a MEX host: the argument and
// output slots, and the arena of the call's texts. Plain data, so that a host
// error may end the call at any point.
struct MexHost {
    int nlhs;
    mxArray** plhs;
    int nrhs;
    const mxArray** prhs;
    HostTextArena texts_{};

    int inputCount() const { return nrhs; }
    int outputCount() const { return nlhs; }
    [[noreturn]] void fail(const char* id, const char* message) const { hostFail(id, message); }

    bool isCell(int arg) const { return mxIsCell(prhs[arg]); }
    ArgKind kind(int arg) const { return hostArgKind(prhs[arg]); }
    size_t count(int arg) const { return mxGetNumberOfElements(prhs[arg]); }
    // The data block of an argument that holds 8-byte words (see holdsWords).
    const void* wordData(int arg) const { return mxGetData(prhs[arg]); }
    double scalar(int arg) const { return mxGetScalar(prhs[arg]); }
    // The texts of a cell argument's elements (see HostCellTexts); valid until
    // releaseTexts().
    HostCellTexts texts(int arg) {
        return HostCellTexts{prhs[arg], mxGetNumberOfElements(prhs[arg]), &texts_};
    }
    void releaseTexts() { texts_.release(); }
    HostConsole console() const { return HostConsole{}; }
    double nan() const { return mxGetNaN(); }

    // count zero-filled records of a kind, call-scoped.
    template <class Record>
    Record* zeroed(size_t count) const {
        return static_cast<Record*>(mxCalloc(count, sizeof(Record)));
    }

    // Output `slot`, a new zero-filled column of `rows` rows, and its data.
    // Every output is made, since the passes may fill it, but only the slots
    // the caller has are set: the host has max(nlhs, 1) of them, and releases
    // an array it was not given when the call ends.
    double* doubleColumn(int slot, size_t rows) const {
        mxArray* column = hostCreateDoubleColumn(rows);
        place(slot, column);
        return mxGetPr(column);
    }
    uint64_t* uint64Column(int slot, size_t rows) const {
        mxArray* column = hostCreateUint64Column(rows);
        place(slot, column);
        return static_cast<uint64_t*>(mxGetData(column));
    }

private:
    void place(int slot, mxArray* column) const {
        if (slot < (nlhs > 1 ? nlhs : 1)) plhs[slot] = column;
    }
};

static_assert(QINDEX_TRIVIALLY_DESTRUCTIBLE(MexHost),
              "a host error unwinds nothing: the MEX adapter holds no destructor");
