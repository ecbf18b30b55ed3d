// The MEX host adapter: what a gateway body does with a MEX host (the Linux
// host ABI, GNU Octave's .mex, macOS, MATLAB's own kit) besides its own
// logic: reading its arguments (string arrays through the host's own
// conversions), raising errors, printing console lines, reading the texts of
// a cell array, taking call-scoped memory and making the outputs. MexHost
// is what the bodies (NAME/NAME.h) are written over; the entry point of a
// MEX build, NAME/NAME.cpp, makes one and calls the body.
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

#include "host/arguments.h"
#include "platform/compiler.h"
#include "host/hostapi.h"
#include "table/keytable.h"
#include "host/message.h"
#include "platform/threads.h"
#include "values/values.h"

#if defined(QINDEX_HAVE_SSE2)
#include <emmintrin.h>
#endif

// The console lines of the running call not yet written: a call may print
// a line for every element it reads, and the host's console costs far more
// per write than per character, so lines are gathered here and written a
// batch at a time, in order, through mexPrintf("%s", batch). Plain static
// memory with no destructor, so that a host error unwinds nothing. The batch
// is written out before every host operation of a call that may raise an
// error (hostFail, the host's allocations: hostConsoleFlush is called before
// each) and at the call's end, so a host error neither loses nor reorders a
// line printed before it. Each call starts with an empty batch (MexHost's
// constructor), so that lines a call ended by a host error could not write
// never reach the next call. Only the caller's thread prints.
// A plug-in that prints nothing never names mexPrintf: the batch is
// written through the function its console put there.
struct HostConsoleBatch {
    static constexpr size_t kBytes = size_t{1} << 16;
    char bytes[kBytes + 1];
    size_t used;
    void (*print)(const char* text);
};

inline HostConsoleBatch& hostConsoleBatch() {
    static HostConsoleBatch batch;
    return batch;
}

inline void hostConsoleFlush() {
    HostConsoleBatch& batch = hostConsoleBatch();
    if (batch.used == 0) return;
    batch.bytes[batch.used] = '\0';
    batch.used = 0;
    batch.print(batch.bytes);
}

inline void hostConsolePrint(const char* text) {
    mexPrintf("%s", text);
}

// Writes `length` bytes of console text: through the batch, or, for text
// longer than the batch, in pieces of it. A zero byte in the text would end
// mexPrintf's %s early, so a line shows a text only up to its first zero
// (shownText).
inline void hostConsoleWrite(const char* text, size_t length) {
    HostConsoleBatch& batch = hostConsoleBatch();
    batch.print = hostConsolePrint;
    while (length > 0) {
        if (batch.used == HostConsoleBatch::kBytes) hostConsoleFlush();
        const size_t room = HostConsoleBatch::kBytes - batch.used;
        const size_t piece = length < room ? length : room;
        std::memcpy(batch.bytes + batch.used, text, piece);
        batch.used += piece;
        text += piece;
        length -= piece;
    }
}

// Ends the call with a host error, after the lines printed before it. The
// message is a fixed text, passed as an argument so that nothing in it is
// read as a format. Raise only where nothing with a destructor is alive: the
// host does not return here.
[[noreturn]] inline void hostFail(const char* id, const char* message) {
    hostConsoleFlush();
    mexErrMsgIdAndTxt(id, "%s", message);
    std::abort();  // unreachable: no host returns from an error
}

// Ends the call with NAME:outOfMemory, naming the block of `bytes` bytes the
// host could not give (0: a size past what memory can hold at all).
[[noreturn]] inline void hostFailOutOfMemory(double bytes) {
    MessageText m;
    m.add("Out of memory: ");
    if (bytes <= 0)
        m.add("the call would need more memory than can be addressed.");
    else
        m.add("a block of ").bytes(bytes).add(" could not be had.");
    hostFail(QINDEX_FUNCTION ":outOfMemory", m.text());
}

// Blocks from this size on are asked of the system before the host takes
// them: a host that cannot give a block ends the call with an error of its
// own, which names no identifier, so a block the system cannot give now
// ends it here with NAME:outOfMemory instead. The ask is a malloc given back
// at once, a few microseconds against what filling such a block costs.
constexpr size_t kHostAskedBytes = size_t{1} << 20;

// Checks that `count` elements of `size` bytes can be had, before the host
// is asked for them; fails with NAME:outOfMemory when not.
inline void hostAfford(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) hostFailOutOfMemory(0);
    const size_t bytes = count * size;
    if (bytes < kHostAskedBytes) return;
    void* block = std::malloc(bytes);
    if (!block) hostFailOutOfMemory(static_cast<double>(bytes));
    std::free(block);
}

// The console sink of the cores: one line with the text in place of the
// format's %s, copied into the batch in three pieces; the formats are the
// cores' fixed lines, each split once at its %s. write() writes lines the
// threaded passes formatted already.
struct HostConsole {
    LineFormat lines[2] = {lineFormatOf(kDuplicateKeyLine), lineFormatOf(kKeyNotFoundLine)};

    void operator()(const char* format, const char* text) const { line(format, text, std::strlen(text)); }
    // A text is shown up to its first zero byte (shownText).
    void operator()(const char* format, TextView text) const {
        const TextView shown = shownText(text);
        line(format, shown.data, shown.length);
    }
    void write(const char* bytes, size_t length) const { hostConsoleWrite(bytes, length); }

private:
    void line(const char* format, const char* text, size_t length) const {
        const LineFormat split = format == lines[0].prefix   ? lines[0]
                                 : format == lines[1].prefix ? lines[1]
                                                             : lineFormatOf(format);
        HostConsoleBatch& batch = hostConsoleBatch();
        batch.print = hostConsolePrint;
        const size_t bytes = split.prefixLength + length + split.suffixLength;
        if (bytes <= HostConsoleBatch::kBytes - batch.used) {
            batch.used = static_cast<size_t>(writeLine(batch.bytes + batch.used, split, text, length) - batch.bytes);
            return;
        }
        hostConsoleWrite(split.prefix, split.prefixLength);
        hostConsoleWrite(text, length);
        hostConsoleWrite(split.suffix, split.suffixLength);
    }
};

// Plain call-scoped memory for the passes that take blocks of their own,
// taken and given back on the caller's thread only, where no thread runs.
// take(bytes) never returns null: when there is no block to give it ends the
// call with NAME:outOfMemory (hostAfford), or the host ends it with its own
// error, so no caller checks. Every memory a pass takes from keeps this
// contract.
struct HostScratch {
    void* take(size_t bytes) const {
        hostConsoleFlush();
        hostAfford(bytes, 1);
        return mxMalloc(bytes);
    }
    void give(void* block) const { mxFree(block); }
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
        hostConsoleFlush();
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

// Writes the leading UTF-16 units of chars that are ASCII (0 to 0x7F, a
// zero too), narrowed to bytes, to out, and tells how many there are: all
// `length` of them, or as many as come before the first other unit.
template <class Unit>
inline size_t hostNarrowAscii(const Unit* chars, size_t length, char* out) {
    size_t k = 0;
#if defined(QINDEX_HAVE_SSE2)
    if constexpr (sizeof(Unit) == 2) {
        // Eight units at a time while all eight are below 0x80.
        const __m128i zero = _mm_setzero_si128();
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        for (; k + 8 <= length; k += 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + k));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, high), zero);
            if (_mm_movemask_epi8(ascii) != 0xFFFF) break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(units, units));
        }
    }
#endif
    for (; k < length && static_cast<uint32_t>(chars[k]) < 0x80; ++k) out[k] = static_cast<char>(chars[k]);
    return k;
}

// Writes the UTF-8 form of `length` UTF-16 units to out (room for 3 bytes a
// unit) and returns the bytes written: a pair of halves as its one
// character, a half standing alone as U+FFFD, the replacement character a
// UTF-8 conversion gives it, and every other unit, a zero too, as its
// character.
template <class Unit>
inline size_t hostUtf8OfUnits(const Unit* chars, size_t length, char* out) {
    char* end = out;
    for (size_t k = 0; k < length; ++k) {
        uint32_t c = static_cast<uint32_t>(chars[k]);
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < length && static_cast<uint32_t>(chars[k + 1]) >= 0xDC00 &&
            static_cast<uint32_t>(chars[k + 1]) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(chars[k + 1]) - 0xDC00);
            ++k;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            *end++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *end++ = static_cast<char>(0xC0 | (c >> 6));
            *end++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *end++ = static_cast<char>(0xE0 | (c >> 12));
            *end++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *end++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *end++ = static_cast<char>(0xF0 | (c >> 18));
            *end++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *end++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *end++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return static_cast<size_t>(end - out);
}

// The host's conversion of a char array whose characters it does not hand
// out, copied into the room; none for an array of any other class. The
// host's conversion ends at a zero character, but an array whose
// characters the host does not give cannot be read past one either.
QINDEX_NOINLINE inline TextView hostConvertedText(const mxArray* array, HostTextArena& room) {
    if (mxGetClassID(array) != mxCHAR_CLASS) return TextView{nullptr, 0};
    hostConsoleFlush();
    char* host = hostArrayToText(array);
    if (!host) return TextView{nullptr, 0};
    const size_t bytes = std::strlen(host);
    char* copy = room.take(bytes + 1);
    std::memcpy(copy, host, bytes + 1);
    mxFree(host);
    return TextView{copy, bytes};
}

// The text of `length` UTF-16 units of which some is not ASCII (see
// hostCharsText).
template <class Unit>
QINDEX_NOINLINE TextView hostWideText(const mxArray* array, const Unit* chars, size_t length, HostTextArena& room) {
    bool zero = false;
    for (size_t k = 0; k < length && !zero; ++k) zero = chars[k] == 0;
    if (!zero) return hostConvertedText(array, room);
    // A UTF-16 unit takes at most 3 bytes of UTF-8, a pair 4. The array's
    // `length` units fill 2 * length bytes of the host's memory, so 3 *
    // length + 1 is far below SIZE_MAX.
    char* text = room.take(3 * length + 1);
    const size_t bytes = hostUtf8OfUnits(chars, length, text);
    text[bytes] = '\0';
    room.giveBack(3 * length - bytes);
    return TextView{text, bytes};
}

// The text of a char array of any shape, written, NUL-terminated, into the
// room: all of its characters in column-major order, counted from the
// array's element count (a zero character too), as UTF-8 bytes; none for an
// array of any other class. chars is mxGetChars of the array.
//
// Where the host's characters are bytes (GNU Octave) the text is those
// bytes. Where they are UTF-16 units, a text of ASCII units is those units
// narrowed to bytes, as every conversion gives them; any other text is the
// host's UTF-8 conversion when it holds no zero character, so that a text
// comes out as the host gives it, and else our own conversion of the same
// units (hostUtf8OfUnits), which gives each run between its zeros as the
// host would and keeps the zeros, since the host's ends at the first.
inline TextView hostCharsText(const mxArray* array, const mxChar* chars, HostTextArena& room) {
    if (!chars) return hostConvertedText(array, room);
    const size_t length = mxGetNumberOfElements(array);
    if (length == 0) return TextView{"", 0};
    // The array holds `length` characters, so `length` + 1 cannot overflow.
    char* text = room.take(length + 1);
    if constexpr (sizeof(mxChar) == 1) {
        std::memcpy(text, chars, length);
    } else {
        const size_t ascii = hostNarrowAscii(chars, length, text);
        if (ascii < length) {
            room.giveBack(length + 1);
            return hostWideText(array, chars, length, room);
        }
    }
    text[length] = '\0';
    return TextView{text, length};
}

inline TextView hostCharText(const mxArray* array, HostTextArena& room) {
    return hostCharsText(array, mxGetChars(array), room);
}

// The class of a host array as a body tells classes apart. A class no code
// here names is asked for by name: a MATLAB string array is "string",
// whatever its code.
inline ArgClass hostArgClass(const mxArray* array) {
    switch (mxGetClassID(array)) {
        case mxCELL_CLASS: return ArgClass::Cell;
        case mxSTRUCT_CLASS: return ArgClass::Struct;
        case mxLOGICAL_CLASS: return ArgClass::Logical;
        case mxCHAR_CLASS: return ArgClass::Char;
        case mxDOUBLE_CLASS: return ArgClass::Double;
        case mxSINGLE_CLASS: return ArgClass::Single;
        case mxINT8_CLASS: return ArgClass::Int8;
        case mxUINT8_CLASS: return ArgClass::Uint8;
        case mxINT16_CLASS: return ArgClass::Int16;
        case mxUINT16_CLASS: return ArgClass::Uint16;
        case mxINT32_CLASS: return ArgClass::Int32;
        case mxUINT32_CLASS: return ArgClass::Uint32;
        case mxINT64_CLASS: return ArgClass::Int64;
        case mxUINT64_CLASS: return ArgClass::Uint64;
        case mxFUNCTION_CLASS: return ArgClass::Other;
        default:
            return std::strcmp(mxGetClassName(array), "string") == 0 ? ArgClass::String : ArgClass::Other;
    }
}

// A new array the host's function `name` makes of one array, through
// mexCallMATLAB; the call's, released by the host when the call ends.
inline mxArray* hostConvert(const mxArray* array, const char* name) {
    mxArray* in = const_cast<mxArray*>(array);
    mxArray* out = nullptr;
    mexCallMATLAB(1, &out, 1, &in, name);
    return out;
}

// The texts of a cell array's elements, in linear order: element i's text,
// all of its characters (hostCharText), or none when the element is unset or
// is neither a char array nor a string scalar. Each text is written,
// NUL-terminated, into the call's HostTextArena. An element that is a
// string scalar (MATLAB) has the text of the char array the host's char
// makes of it.
//
// Elements are read in rising order, and each element's record lies
// somewhere in the host's memory, so the record kAhead elements on is
// prefetched while this one is read.
struct HostCellTexts {
    static constexpr size_t kAhead = 32;
    // Every read is a host operation: only the caller's thread reads.
    static constexpr bool kReadsInPlace = false;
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
        return textOf(element);
    }
    // The text of one array read as an element's would be: a char array's
    // characters, or a string scalar's; none for any other class.
    TextView ofArray(const mxArray* array) const { return textOf(array); }

private:
    TextView textOf(const mxArray* element) const {
        // Only a char array gives its characters; one that gives none (an
        // empty one, say) and every other class are left to unread.
        const mxChar* chars = mxGetChars(element);
        if (!chars) return unread(element);
        return hostCharsText(element, chars, *room);
    }

    // The text of an element whose characters the host does not hand out: a
    // char array's by the host's conversion, a string scalar's by the char
    // array the host makes of it; none for any other.
    QINDEX_NOINLINE TextView unread(const mxArray* element) const {
        const ArgClass klass = hostArgClass(element);
        if (klass == ArgClass::Char) return hostConvertedText(element, *room);
        if (klass != ArgClass::String || mxGetNumberOfElements(element) != 1) return TextView{nullptr, 0};
        mxArray* chars = hostConvert(element, "char");
        const TextView text = hostCharText(chars, *room);
        mxDestroyArray(chars);
        return text;
    }
};

// The kind of a numeric, logical or char array's elements (values.h); a
// double for any other class, which no body reads as values.
inline values::ValueKind hostValueKind(const mxArray* array) {
    using values::ValueKind;
    switch (mxGetClassID(array)) {
        case mxSINGLE_CLASS: return ValueKind::Single;
        case mxINT8_CLASS: return ValueKind::Int8;
        case mxUINT8_CLASS: return ValueKind::Uint8;
        case mxINT16_CLASS: return ValueKind::Int16;
        case mxUINT16_CLASS: return ValueKind::Uint16;
        case mxINT32_CLASS: return ValueKind::Int32;
        case mxUINT32_CLASS: return ValueKind::Uint32;
        case mxINT64_CLASS: return ValueKind::Int64;
        case mxUINT64_CLASS: return ValueKind::Uint64;
        case mxLOGICAL_CLASS: return ValueKind::Logical;
        case mxCHAR_CLASS: return sizeof(mxChar) == 1 ? ValueKind::Char8 : ValueKind::Char16;
        default: return ValueKind::Double;
    }
}

// What a gateway body sees of an argument: its class, whether it is sparse
// or complex, and its element count.
inline ArgKind hostArgKind(const mxArray* array) {
    return ArgKind{hostArgClass(array), mxIsSparse(array), mxIsComplex(array), mxGetNumberOfElements(array)};
}

// The call as a gateway body sees it through a MEX host: the argument and
// output slots, the arena of the call's texts, and the cells the texts of
// the first two arguments are read from. Plain data, so that a host error
// may end the call at any point.
struct MexHost {
    int nlhs;
    mxArray** plhs;
    int nrhs;
    const mxArray** prhs;
    HostTextArena texts_{};
    // Set by textCell: the argument itself, or the cell the host's cellstr
    // made of a string array (also in made_, to be released with the texts).
    const mxArray* cells_[2] = {nullptr, nullptr};
    mxArray* made_[2] = {nullptr, nullptr};
    // The threads the call may use, once asked; 0 before.
    mutable unsigned threads_ = 0;

    MexHost(int outputs, mxArray** outputSlots, int inputs, const mxArray** inputSlots)
        : nlhs(outputs), plhs(outputSlots), nrhs(inputs), prhs(inputSlots) {
        hostConsoleBatch().used = 0;
    }

    // The MEX interface documents no check for a pending Ctrl-C: a call runs
    // to its end.
    void stopOnInterrupt() const {}
    // Writes the lines still gathered; the entry point calls it last.
    void finish() const { hostConsoleFlush(); }

    int inputCount() const { return nrhs; }
    int outputCount() const { return nlhs; }
    [[noreturn]] void fail(const char* id, const char* message) const { hostFail(id, message); }

    ArgKind kind(int arg) const { return hostArgKind(prhs[arg]); }
    // An argument's number of dimensions (at least 2).
    size_t ndims(int arg) const { return hostNumberOfDimensions(prhs[arg]); }
    // Writes what an argument is (its size and class) into a message.
    void describe(int arg, MessageText& message) const {
        const mxArray* array = prhs[arg];
        const mwSize* dims = hostDimensions(array);
        message.argument(
            mxGetClassName(array), hostNumberOfDimensions(array), [dims](size_t k) { return dims[k]; },
            mxIsSparse(array), mxIsComplex(array));
    }
    // An argument's k-th dimension.
    size_t dimension(int arg, size_t k) const { return static_cast<size_t>(hostDimensions(prhs[arg])[k]); }

    // Output `slot`, made of the elements of argument `arg` at the 1-based
    // positions at[0 .. count) (whole rows of them with GatherShape::Rows),
    // of the argument's class and in the shape given: numbers, logicals and
    // characters copied, a cell's elements duplicated, and a string array's
    // (read through the cell textCell made of it) made a string array again
    // by the host's string.
    void gathered(int slot, int arg, const double* at, size_t count, const GatherShape& shape) const {
        const bool strings = arg < 2 && made_[arg] != nullptr;
        const mxArray* from = strings ? cells_[arg] : prhs[arg];
        const bool row = shape.form == GatherShape::Row;
        const size_t cols = shape.form == GatherShape::Rows ? shape.cols : 1;
        const size_t stride = shape.form == GatherShape::Rows ? shape.stride : 0;
        const mxClassID klass = mxGetClassID(from);
        hostConsoleFlush();
        // No more elements than the argument holds, so count times cols fits.
        hostAfford(count * cols, klass == mxCELL_CLASS ? sizeof(void*) : mxGetElementSize(from));
        mxArray* out = hostCreateArrayOf(klass, row ? 1 : count, row ? count : cols);
        if (klass == mxCELL_CLASS) {
            for (size_t j = 0; j < cols; ++j)
                for (size_t r = 0; r < count; ++r)
                    hostSetCell(out, r + j * count,
                                mxDuplicateArray(hostGetCell(from, static_cast<size_t>(at[r]) - 1 + j * stride)));
        } else if (count != 0 && cols != 0) {
            gatherElements(mxGetData(from), mxGetData(out), mxGetElementSize(from), at, count, cols, stride);
        }
        if (strings) {
            mxArray* cell = out;
            out = hostConvert(cell, "string");
            mxDestroyArray(cell);
        }
        place(slot, out);
    }

    // Whether argument 0 or 1 can be read as a cell of texts: a cell array,
    // or a string array, which the host's cellstr then makes one of.
    bool textCell(int arg) {
        const mxArray* array = prhs[arg];
        if (mxIsCell(array)) {
            cells_[arg] = array;
        } else if (hostArgClass(array) == ArgClass::String) {
            made_[arg] = hostConvert(array, "cellstr");
            cells_[arg] = made_[arg];
        } else {
            return false;
        }
        return true;
    }
    // The text of an argument that is a char row (or empty) or a string
    // scalar, all its characters (hostCharText), in `option`; false for any
    // other argument.
    bool optionText(int arg, OptionText& option) {
        const mxArray* array = prhs[arg];
        mxArray* made = nullptr;
        const ArgClass klass = hostArgClass(array);
        if (klass == ArgClass::String && mxGetNumberOfElements(array) == 1) {
            made = hostConvert(array, "char");
            array = made;
        } else if (klass != ArgClass::Char || hostNumberOfDimensions(array) != 2 ||
                   hostDimensions(array)[0] > 1) {
            return false;
        }
        const TextView text = hostCharText(array, texts_);
        option.set(text.data ? text.data : "", text.length);
        if (made) mxDestroyArray(made);
        return true;
    }
    // The element count of an argument, or of the cell textCell read it as.
    size_t count(int arg) const {
        return mxGetNumberOfElements(arg < 2 && cells_[arg] ? cells_[arg] : prhs[arg]);
    }
    // The data block of an argument that holds 8-byte words (see holdsWords).
    const void* wordData(int arg) const { return mxGetData(prhs[arg]); }
    double scalar(int arg) const { return mxGetScalar(prhs[arg]); }
    // The texts of the elements of an argument textCell took (see
    // HostCellTexts); valid until releaseTexts().
    HostCellTexts texts(int arg) {
        return HostCellTexts{cells_[arg], mxGetNumberOfElements(cells_[arg]), &texts_};
    }
    // Gives back the texts, and the cells made of string arrays.
    void releaseTexts() {
        texts_.release();
        for (mxArray*& made : made_) {
            if (made) mxDestroyArray(made);
            made = nullptr;
        }
    }
    HostConsole console() const { return HostConsole{}; }
    double nan() const { return mxGetNaN(); }
    HostScratch scratch() const { return HostScratch{}; }
    // The threads the call may use: hostThreadCount(), and no more than the
    // host's own bound (maxNumCompThreads in MATLAB), which is asked once a
    // call, on the caller's thread, before any worker starts, nor than the
    // processors other work leaves free (threadsFree).
    unsigned threads() const {
        if (threads_ == 0) {
            const unsigned most = hostComputeThreads();
            const unsigned count = hostThreadCount();
            threads_ = threadsFree(most != 0 && most < count ? most : count);
        }
        return threads_;
    }

    // count zero-filled records of a kind, call-scoped.
    template <class Record>
    Record* zeroed(size_t count) const {
        hostConsoleFlush();
        hostAfford(count, sizeof(Record));
        return static_cast<Record*>(mxCalloc(count, sizeof(Record)));
    }

    // Output `slot`, a new zero-filled column of `rows` rows, and its data.
    // Every output is made, since the passes may fill it, but only the slots
    // the caller has are set: the host has max(nlhs, 1) of them, and releases
    // an array it was not given when the call ends.
    double* doubleColumn(int slot, size_t rows) const {
        hostConsoleFlush();
        hostAfford(rows, sizeof(double));
        mxArray* column = hostCreateDoubleColumn(rows);
        place(slot, column);
        return mxGetPr(column);
    }
    uint64_t* uint64Column(int slot, size_t rows) const {
        hostConsoleFlush();
        hostAfford(rows, sizeof(uint64_t));
        mxArray* column = hostCreateUint64Column(rows);
        place(slot, column);
        return static_cast<uint64_t*>(mxGetData(column));
    }

    // A uint64 column whose every row the body writes; the host's columns
    // come zero-filled, lazily, so it is the column above.
    uint64_t* uint64ColumnToFill(int slot, size_t rows) const { return uint64Column(slot, rows); }

    // The elements of a numeric, logical or char argument as a run of its
    // kind (values.h), with its rows (its first dimension) and columns (the
    // product of the others); the body checked its class. An empty array's
    // data is null.
    values::ValueMatrix valueMatrix(int arg) const {
        const mxArray* array = prhs[arg];
        const size_t ndims = hostNumberOfDimensions(array);
        const mwSize* dims = hostDimensions(array);
        size_t cols = 1;
        for (size_t k = 1; k < ndims; ++k) cols *= static_cast<size_t>(dims[k]);
        return values::ValueMatrix{
            values::ValueRun{hostValueKind(array), mxGetData(array), mxGetNumberOfElements(array)},
            static_cast<size_t>(dims[0]), cols};
    }
    // The text of a char argument (or a string scalar) as one text, read as
    // a cell's elements are (see HostCellTexts); valid until releaseTexts().
    TextView charText(int arg) { return HostCellTexts{nullptr, 0, &texts_}.ofArray(prhs[arg]); }

    // Output `slot`, a new zero-filled array of the shape of argument `arg`
    // (logicals or doubles), or a column of `rows` logicals, and its data:
    // null for an empty one.
    uint8_t* logicalLike(int slot, int arg) const {
        return static_cast<uint8_t*>(mxGetData(madeLike(slot, arg, true)));
    }
    double* doubleLike(int slot, int arg) const {
        return static_cast<double*>(mxGetData(madeLike(slot, arg, false)));
    }
    uint8_t* logicalColumn(int slot, size_t rows) const {
        hostConsoleFlush();
        hostAfford(rows, 1);
        const mwSize dims[2] = {static_cast<mwSize>(rows), 1};
        mxArray* column = hostCreateLogicalArray(2, dims);
        place(slot, column);
        return static_cast<uint8_t*>(mxGetData(column));
    }

private:
    // The elements at the positions, row after row of a matrix of `stride`
    // rows, copied from `from` into `to`, `width` bytes each.
    static void gatherElements(const void* from, void* to, size_t width, const double* at, size_t count, size_t cols,
                               size_t stride) {
        switch (width) {
            case 1: return gatherAs<uint8_t>(from, to, at, count, cols, stride);
            case 2: return gatherAs<uint16_t>(from, to, at, count, cols, stride);
            case 4: return gatherAs<uint32_t>(from, to, at, count, cols, stride);
            default: return gatherAs<uint64_t>(from, to, at, count, cols, stride);
        }
    }
    template <class Element>
    static void gatherAs(const void* from, void* to, const double* at, size_t count, size_t cols, size_t stride) {
        const auto* source = static_cast<const unsigned char*>(from);
        auto* target = static_cast<unsigned char*>(to);
        for (size_t j = 0; j < cols; ++j)
            for (size_t r = 0; r < count; ++r)
                std::memcpy(target + (r + j * count) * sizeof(Element),
                            source + (static_cast<size_t>(at[r]) - 1 + j * stride) * sizeof(Element),
                            sizeof(Element));
    }
    void place(int slot, mxArray* column) const {
        if (slot < (nlhs > 1 ? nlhs : 1)) plhs[slot] = column;
    }
    mxArray* madeLike(int slot, int arg, bool logical) const {
        hostConsoleFlush();
        hostAfford(mxGetNumberOfElements(prhs[arg]), logical ? 1 : sizeof(double));
        const size_t ndims = hostNumberOfDimensions(prhs[arg]);
        const mwSize* dims = hostDimensions(prhs[arg]);
        mxArray* array = logical ? hostCreateLogicalArray(ndims, dims) : hostCreateDoubleArray(ndims, dims);
        place(slot, array);
        return array;
    }
};

static_assert(QINDEX_TRIVIALLY_DESTRUCTIBLE(MexHost),
              "a host error unwinds nothing: the MEX adapter holds no destructor");
