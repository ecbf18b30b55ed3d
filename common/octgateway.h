// What every native Octave gateway (NAMEOct.cpp, built as NAME.oct) does with
// Octave besides its own logic: raising errors, printing console lines,
// reading the texts of a cell array in place, reading 64-bit words, and the
// call's own memory for the entry array and the key table.
//
// An Octave error is a C++ exception, so everything a call takes is owned by
// an object whose destructor gives it back: an error anywhere in the call
// leaves nothing allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <octave/oct.h>

#include "keytable.h"

#ifndef QINDEX_FUNCTION
#error "QINDEX_FUNCTION names the plug-in"
#endif

// Ends the call with an Octave error. The message is a fixed text, passed as
// an argument so that nothing in it is read as a format, and it starts with
// the function's name, as Octave writes it for the .mex build.
[[noreturn]] inline void octFail(const char* id, const char* message) {
    error_with_id(id, "%s: %s", QINDEX_FUNCTION, message);
}

// The console sink of the cores: one line with the text in place of the
// format's %s. A call may print a line for every element it reads, and
// Octave's console costs far more per write than per character, so the lines
// are gathered and written a batch at a time, in order: whenever the batch
// grows past kBatch bytes, and when the console goes out of scope at the
// end of the call, or when an error ends it. Nothing else prints during
// a pass, so the order of lines on the console is the order of the calls.
// The formats are the cores' fixed lines, each with one %s.
class OctConsole {
public:
    OctConsole() = default;
    OctConsole(const OctConsole&) = delete;
    OctConsole& operator=(const OctConsole&) = delete;
    ~OctConsole() { flush(); }

    void operator()(const char* format, const char* text) {
        line(format, text, std::strlen(text));
    }
    void operator()(const char* format, TextView text) { line(format, text.data, text.length); }

    // Writes the gathered lines to Octave's console.
    void flush() {
        if (lines_.empty()) return;
        octave_stdout.write(lines_.data(), static_cast<std::streamsize>(lines_.size()));
        lines_.clear();
    }

private:
    static constexpr size_t kBatch = size_t{1} << 16;

    void line(const char* format, const char* text, size_t length) {
        const char* at = std::strstr(format, "%s");
        lines_.append(format, static_cast<size_t>(at - format));
        lines_.append(text, length);
        lines_.append(at + 2);
        if (lines_.size() > kBatch) flush();
    }

    std::string lines_;
};

// The texts of a cell array's elements, in linear order, read where Octave
// holds them. An element that is a char array of any shape has the text of
// its characters in column-major order up to the first zero character; any
// other element has none. That is the text the .mex build gets from
// mxArrayToString, without its copy: Octave's characters are bytes.
struct OctCellTexts {
    const Cell& cell;
    TextView operator()(size_t i) const {
        const octave_base_value* element = cell.xelem(static_cast<octave_idx_type>(i)).internal_rep();
        if (!element->is_string()) return TextView{nullptr, 0};
        // The element's own characters, where the cell holds them for the
        // call: neither the array nor its dimensions are copied.
        const char* data = static_cast<const char*>(element->mex_get_data());
        const size_t count = static_cast<size_t>(element->numel());
        if (count == 0) return TextView{"", 0};
        // A char array held some other way: its characters through a shared
        // copy of the array, which stay the cell's for the call.
        if (!data) data = element->char_array_value().data();
        const void* zero = std::memchr(data, 0, count);
        const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : count;
        return TextView{data, length};
    }
};

// True when an array's elements are a run of 8-byte words the integer
// plug-ins may read as raw patterns: a full, real int64, uint64 or double
// array (a range or diagonal matrix counts as the full array it stands for).
// Cells, structs, sparse and complex arrays, and every narrower class, are not.
inline bool octHoldsWords(const octave_value& array) {
    return (array.is_int64_type() || array.is_uint64_type() || array.is_double_type()) &&
           !array.issparse() && !array.iscomplex();
}

// The 8-byte words of an array that octHoldsWords accepts, in linear order.
// Holds the array's data for the call; an array stored another way (a scalar,
// a range) is made full first, as the .mex build's host does.
class OctWords {
public:
    explicit OctWords(const octave_value& array) {
        if (array.is_int64_type()) {
            signed_ = array.int64_array_value();
            data_ = signed_.data();
            count_ = static_cast<size_t>(signed_.numel());
        } else if (array.is_uint64_type()) {
            unsigned_ = array.uint64_array_value();
            data_ = unsigned_.data();
            count_ = static_cast<size_t>(unsigned_.numel());
        } else {
            doubles_ = array.array_value();
            data_ = doubles_.data();
            count_ = static_cast<size_t>(doubles_.numel());
        }
    }
    const void* data() const { return data_; }
    size_t count() const { return count_; }

private:
    int64NDArray signed_;
    uint64NDArray unsigned_;
    NDArray doubles_;
    const void* data_ = nullptr;
    size_t count_ = 0;
};

// The writable words of a uint64 output column made by the gateway.
inline uint64_t* octWordsOf(uint64NDArray& column) {
    static_assert(sizeof(octave_uint64) == sizeof(uint64_t), "octave_uint64 is one word");
    return reinterpret_cast<uint64_t*>(column.fortran_vec());
}

// The memory of one call: the entry array and the work arrays it takes, and
// every block of the key table's own storage, which keyTableAlloc takes from
// the call that is running. The destructor frees whatever is still held, so a
// call ended by an error, even inside the key table, leaves nothing behind.
// A failed allocation raises NAME:outOfMemory.
class OctCallMemory {
public:
    OctCallMemory();
    ~OctCallMemory();
    OctCallMemory(const OctCallMemory&) = delete;
    OctCallMemory& operator=(const OctCallMemory&) = delete;

    // count zero-filled elements of size bytes, held until the call ends.
    void* zeroed(size_t count, size_t size);

    // A block of bytes, and its release; for the key table's storage.
    void* take(size_t bytes);
    void give(void* block);

private:
    struct Block;
    void* hold(Block* block);  // links a new block in; null stays null
    Block* blocks_ = nullptr;
    OctCallMemory* outer_;
};

// Asks the system for huge pages under the whole 2 MB pages of a block the
// call is about to fill (an output Octave made, say); only advice.
void octAdviseHugePages(void* data, size_t bytes);

// A lookup's answer column of `rows` rows, with huge pages asked for under it
// before it is filled.
inline ColumnVector octAnswerColumn(size_t rows) {
    ColumnVector answers(static_cast<octave_idx_type>(rows));
    octAdviseHugePages(answers.fortran_vec(), rows * sizeof(double));
    return answers;
}

// Zero-filled slots of an entry kind, held by the call's memory.
template <class Entry>
Entry* octEntryArray(OctCallMemory& memory, size_t count) {
    return static_cast<Entry*>(memory.zeroed(count, sizeof(Entry)));
}
