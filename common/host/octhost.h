// The native Octave host adapter: what a gateway body does with Octave's own
// C++ interface (the NAME.oct builds) besides its own logic: reading its
// arguments, raising errors, printing console lines, reading the texts of a
// cell array in place, reading 64-bit words, the call's own memory for the
// entry array and the key table, and making the outputs. OctHost is what the
// bodies (NAME/NAME.h) are written over; the entry point of the .oct build,
// NAME/NAMEOct.cpp, makes one, calls the body and returns its results.
//
// An Octave error is a C++ exception, so everything a call takes is owned by
// an object whose destructor gives it back: an error anywhere in the call
// leaves nothing allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <octave/oct.h>
#include <octave/ov-str-mat.h>
#include <octave/quit.h>

#include "host/arguments.h"
#include "platform/compiler.h"
#include "table/keytable.h"
#include "host/message.h"
#include "platform/threads.h"
#include "values/values.h"

#ifndef QINDEX_FUNCTION
#error "QINDEX_FUNCTION names the plug-in"
#endif

// Ends the call with an Octave error. The message is a fixed text, passed as
// an argument so that nothing in it is read as a format, and it starts with
// the function's name, as Octave writes it for the .mex build.
[[noreturn]] inline void octFail(const char* id, const char* message) {
    error_with_id(id, "%s: %s", QINDEX_FUNCTION, message);
}

// The poll of the user's interrupt that an Octave call is armed with
// (callStopArm): Ctrl-C, as Octave's signal handler records it, pending and
// not yet raised. Only a load of Octave's word, on the caller's thread.
inline bool octInterruptPending() { return octave_interrupt_state > 0; }

// Raises the interrupt a stopped call saw, as Octave's own functions do at
// their checks (octave_quit): on the caller's thread, once the call's passes
// have returned and released what they took, so that no output is assigned
// and Octave reports the interrupt and returns to its prompt.
inline void octRaiseInterrupt() {
    octave_signal_caught = 0;
    octave_handle_signal();
}

// The console sink of the cores: one line with the text in place of the
// format's %s. A call may print a line for every element it reads, and
// Octave's console costs far more per write than per character, so the lines
// are gathered and written a batch at a time, in order: whenever the batch
// would grow past kBatch bytes, and when the console goes out of scope at the
// end of the call, or when an error ends it. Nothing else prints during
// a pass, so the order of lines on the console is the order of the calls.
// The formats are the cores' fixed lines, each with one %s, split once at it:
// a line is three copies into a buffer reserved once. write() writes lines the
// threaded passes formatted already.
class OctConsole {
public:
    OctConsole() = default;
    OctConsole(const OctConsole&) = delete;
    OctConsole& operator=(const OctConsole&) = delete;
    ~OctConsole() {
        flush();
        delete[] batch_;
    }

    void operator()(const char* format, const char* text) {
        line(format, text, std::strlen(text));
    }
    // A text is shown up to its first zero byte, as in the .mex build
    // (shownText).
    void operator()(const char* format, TextView text) {
        const TextView shown = shownText(text);
        line(format, shown.data, shown.length);
    }

    // Writes bytes of lines as they are; a long run goes to Octave at once.
    void write(const char* bytes, size_t length) {
        if (length > kBatch - used_) flush();
        if (length >= kBatch) {
            octave_stdout.write(bytes, static_cast<std::streamsize>(length));
            return;
        }
        reserve();
        std::memcpy(batch_ + used_, bytes, length);
        used_ += length;
    }

    // Writes the gathered lines to Octave's console.
    void flush() {
        if (used_ == 0) return;
        octave_stdout.write(batch_, static_cast<std::streamsize>(used_));
        used_ = 0;
    }

private:
    static constexpr size_t kBatch = size_t{1} << 16;

    void reserve() {
        if (!batch_) batch_ = new char[kBatch];
    }

    void line(const char* format, const char* text, size_t length) {
        if (format != split_.prefix) split_ = lineFormatOf(format);
        const size_t bytes = split_.prefixLength + length + split_.suffixLength;
        if (bytes > kBatch - used_) {
            flush();
            if (bytes > kBatch) {
                octave_stdout.write(split_.prefix, static_cast<std::streamsize>(split_.prefixLength));
                octave_stdout.write(text, static_cast<std::streamsize>(length));
                octave_stdout.write(split_.suffix, static_cast<std::streamsize>(split_.suffixLength));
                return;
            }
        }
        reserve();
        used_ = static_cast<size_t>(writeLine(batch_ + used_, split_, text, length) - batch_);
    }

    char* batch_ = nullptr;
    size_t used_ = 0;
    LineFormat split_{nullptr, 0, nullptr, 0};
};

// The classes of Octave's quoted texts, 'single' and "double", as the type
// of an element reads them: taken once from two texts Octave makes, on the
// caller's thread. The plug-in's own type_info of a class that Octave's
// headers define whole (the single-quoted one) is a copy the plug-in keeps
// to itself, since it exports nothing but its installer, so it is never the
// type of an element Octave made.
struct OctQuotedTypes {
    const std::type_info* single;
    const std::type_info* dual;
};

inline const OctQuotedTypes& octQuotedTypes() {
    static const OctQuotedTypes types{&typeid(*octave_value("", '\'').internal_rep()),
                                      &typeid(*octave_value("", '"').internal_rep())};
    return types;
}

// The text of a char array of any shape whose characters lie at data:
// all `chars` of them, in column-major order, a zero character too, as the
// .mex build reads them (hostCharText), with no copy: Octave's characters
// are bytes. The empty text for no characters, wherever data points.
inline TextView octCharText(const char* data, size_t chars) {
    return chars == 0 ? TextView{"", 0} : TextView{data, chars};
}

// The texts of a cell array's elements, in linear order, read where Octave
// holds them. An element that is a char array of any shape has the text of
// all its characters (octCharText); any other element has none.
//
// Elements are read in rising order, and each element's record lies
// somewhere in Octave's memory, behind its cell slot: a read is a chain of
// dependent misses (its record, then its characters). So the record kAhead
// elements on is prefetched while this one is read, and the characters of
// the one half as far on, whose record has come in by then.
struct OctCellTexts {
    static constexpr size_t kAhead = 32;
    // Its reads ask nothing of Octave's interpreter or allocator, so threads
    // may read elements at once (readInPlace), all but the rare element that
    // needs a copy made.
    static constexpr bool kReadsInPlace = true;
    const Cell& cell;
    size_t count;
    const OctQuotedTypes& quoted;
    // The copies operator() makes, held until the call ends (the host's).
    std::vector<charNDArray>* copies;

    TextView operator()(size_t i) const {
        const TextView text = readInPlace(i);
        return text.data == deferred() ? copied(i) : text;
    }

    // Element i's text where Octave holds it, or {deferred(), 0} for a char
    // array whose characters are held some other way: reading that one
    // makes a copy, so it is left to operator() on the caller's thread.
    TextView readInPlace(size_t i) const {
        if (i + kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(
                cell.xelem(static_cast<octave_idx_type>(i + kAhead)).internal_rep());
            QINDEX_PREFETCH(ahead);
            QINDEX_PREFETCH(ahead + 48);
            const octave_base_value* near = cell.xelem(static_cast<octave_idx_type>(i + kAhead / 2)).internal_rep();
            if (const octave_char_matrix_str* chars = quotedChars(near))
                QINDEX_PREFETCH(chars->octave_base_matrix<charNDArray>::mex_get_data());
        }
        const octave_base_value* element = cell.xelem(static_cast<octave_idx_type>(i)).internal_rep();
        if (const octave_char_matrix_str* chars = quotedChars(element)) {
            // The characters the array holds, read from it in place.
            return octCharText(static_cast<const char*>(chars->octave_base_matrix<charNDArray>::mex_get_data()),
                               static_cast<size_t>(chars->octave_base_matrix<charNDArray>::numel()));
        }
        return readOther(element);
    }

    // The mark of a text readInPlace left to the caller's thread.
    static const char* deferred() {
        static const char mark = 0;
        return &mark;
    }

private:
    // The element as the char array of a quoted text (single or double
    // quotes), the classes of the text elements Octave makes: of exactly one
    // of those two classes, whose characters lie in its own array, so that
    // they are read without a virtual call. Null for any other element,
    // which readOther reads through Octave's virtual functions.
    const octave_char_matrix_str* quotedChars(const octave_base_value* element) const {
        const std::type_info* type = &typeid(*element);
        if (type == quoted.single || type == quoted.dual) return static_cast<const octave_char_matrix_str*>(element);
        return nullptr;
    }

    QINDEX_NOINLINE static TextView readOther(const octave_base_value* element) {
        if (!element->is_string()) return TextView{nullptr, 0};
        // The element's own characters, where the cell holds them for the
        // call: neither the array nor its dimensions are copied.
        const char* data = static_cast<const char*>(element->mex_get_data());
        const size_t chars = static_cast<size_t>(element->numel());
        if (chars == 0) return TextView{"", 0};
        if (!data) return TextView{deferred(), 0};
        return octCharText(data, chars);
    }

    // A char array held some other way: its characters through the array
    // Octave makes of it, which may be a new one and not the element's own,
    // so it is held among the call's copies, whose characters stay where
    // they are (an array is a handle to them) until the call ends.
    TextView copied(size_t i) const {
        const octave_base_value* element = cell.xelem(static_cast<octave_idx_type>(i)).internal_rep();
        copies->push_back(element->char_array_value());
        const charNDArray& chars = copies->back();
        return octCharText(chars.data(), static_cast<size_t>(chars.numel()));
    }
};

// What a gateway body sees of an argument: its class, whether it is sparse
// or complex, and its element count. A range or a diagonal matrix is of the
// class of the full array it stands for.
inline ArgKind octArgKind(const octave_value& array) {
    ArgClass klass = ArgClass::Other;
    if (array.iscell()) klass = ArgClass::Cell;
    else if (array.isstruct()) klass = ArgClass::Struct;
    else if (array.islogical()) klass = ArgClass::Logical;
    else if (array.is_string()) klass = ArgClass::Char;
    else if (array.is_double_type()) klass = ArgClass::Double;
    else if (array.is_single_type()) klass = ArgClass::Single;
    else if (array.is_int8_type()) klass = ArgClass::Int8;
    else if (array.is_uint8_type()) klass = ArgClass::Uint8;
    else if (array.is_int16_type()) klass = ArgClass::Int16;
    else if (array.is_uint16_type()) klass = ArgClass::Uint16;
    else if (array.is_int32_type()) klass = ArgClass::Int32;
    else if (array.is_uint32_type()) klass = ArgClass::Uint32;
    else if (array.is_int64_type()) klass = ArgClass::Int64;
    else if (array.is_uint64_type()) klass = ArgClass::Uint64;
    return ArgKind{klass, array.issparse(), array.iscomplex(), static_cast<size_t>(array.numel())};
}

// The 8-byte words of an array that holdsWords accepts, in linear order.
// Holds the array's data for the call; an array stored another way (a scalar,
// a range) is made full first, as the .mex build's host does.
class OctWords {
public:
    OctWords() = default;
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

// The elements of a numeric, logical or char array as a run of its kind
// (values.h), held for the call: the array of its own class Octave gives
// (shared with the argument, not copied, for a full array; a range or a
// scalar is made full, as the .mex build's host does).
class OctValues {
public:
    OctValues() = default;
    explicit OctValues(const octave_value& array) {
        using values::ValueKind;
        const octave_idx_type count = array.numel();
        if (array.islogical()) {
            hold(ValueKind::Logical, bools_ = array.bool_array_value());
        } else if (array.is_string()) {
            hold(ValueKind::Char8, chars_ = array.char_array_value());
        } else if (array.is_single_type()) {
            hold(ValueKind::Single, singles_ = array.float_array_value());
        } else if (array.is_int8_type()) {
            hold(ValueKind::Int8, int8_ = array.int8_array_value());
        } else if (array.is_uint8_type()) {
            hold(ValueKind::Uint8, uint8_ = array.uint8_array_value());
        } else if (array.is_int16_type()) {
            hold(ValueKind::Int16, int16_ = array.int16_array_value());
        } else if (array.is_uint16_type()) {
            hold(ValueKind::Uint16, uint16_ = array.uint16_array_value());
        } else if (array.is_int32_type()) {
            hold(ValueKind::Int32, int32_ = array.int32_array_value());
        } else if (array.is_uint32_type()) {
            hold(ValueKind::Uint32, uint32_ = array.uint32_array_value());
        } else if (array.is_int64_type()) {
            hold(ValueKind::Int64, int64_ = array.int64_array_value());
        } else if (array.is_uint64_type()) {
            hold(ValueKind::Uint64, uint64_ = array.uint64_array_value());
        } else {
            hold(ValueKind::Double, doubles_ = array.array_value());
        }
        if (count == 0) run_.data = nullptr;
    }
    const values::ValueRun& run() const { return run_; }

private:
    template <class Array>
    void hold(values::ValueKind kind, const Array& array) {
        run_ = values::ValueRun{kind, array.data(), static_cast<size_t>(array.numel())};
    }

    NDArray doubles_;
    FloatNDArray singles_;
    int8NDArray int8_;
    uint8NDArray uint8_;
    int16NDArray int16_;
    uint16NDArray uint16_;
    int32NDArray int32_;
    uint32NDArray uint32_;
    int64NDArray int64_;
    uint64NDArray uint64_;
    boolNDArray bools_;
    charNDArray chars_;
    values::ValueRun run_{values::ValueKind::Double, nullptr, 0};
};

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

// Plain call-scoped memory for the passes that take blocks of their own, as
// HostScratch: taken and given back on the caller's thread only, and take
// never returns null, raising NAME:outOfMemory when there is none.
struct OctScratch {
    OctCallMemory* memory;
    void* take(size_t bytes) const {
        void* block = memory->take(bytes);
        if (!block) octFail(QINDEX_FUNCTION ":outOfMemory", "Out of memory.");
        return block;
    }
    void give(void* block) const { memory->give(block); }
};

// The call as a gateway body sees it through Octave: the arguments, the
// number of outputs asked for, the call's memory and console, and the
// outputs the body makes, returned by results() once the body is done.
class OctHost {
public:
    static constexpr int kMostOutputs = 5;

    OctHost(const octave_value_list& args, int nargout) : args_(args), nargout_(nargout) {}
    OctHost(const OctHost&) = delete;
    OctHost& operator=(const OctHost&) = delete;

    int inputCount() const { return args_.length(); }
    int outputCount() const { return nargout_; }
    [[noreturn]] void fail(const char* id, const char* message) const { octFail(id, message); }

    ArgKind kind(int arg) const { return octArgKind(args_(arg)); }
    // An argument's number of dimensions (at least 2).
    size_t ndims(int arg) const { return static_cast<size_t>(args_(arg).ndims()); }
    // Writes what an argument is (its size and class) into a message.
    void describe(int arg, MessageText& message) const {
        const octave_value& array = args_(arg);
        const dim_vector dims = array.dims();
        message.argument(array.class_name().c_str(), static_cast<size_t>(dims.ndims()),
                         [&dims](size_t k) { return dims(static_cast<int>(k)); }, array.issparse(),
                         array.iscomplex());
    }
    // An argument's k-th dimension.
    size_t dimension(int arg, size_t k) const { return static_cast<size_t>(args_(arg).dims()(static_cast<int>(k))); }

    // Output `slot`, made of the elements of argument `arg` at the 1-based
    // positions at[0 .. count) (whole rows of them with GatherShape::Rows),
    // by Octave's own indexing, so of the argument's class, in the shape
    // given. The positions go to Octave as an index of its own (0-based),
    // which the indexing takes as it is: given as doubles, they would be
    // converted to one, and both would be held while the output is made.
    void gathered(int slot, int arg, const double* at, size_t count, const GatherShape& shape) {
        const auto rows = static_cast<octave_idx_type>(count);
        Array<octave_idx_type> positions(dim_vector(rows, 1));
        octave_idx_type* position = positions.fortran_vec();
        for (size_t k = 0; k < count; ++k) position[k] = static_cast<octave_idx_type>(at[k]) - 1;
        octave_value_list index;
        index(0) = octave_value(octave::idx_vector(positions));
        if (shape.form == GatherShape::Rows) index(1) = octave_value(octave_value::magic_colon_t);
        octave_value from = args_(arg);
        octave_value out = from.index_op(index);
        const octave_idx_type cols = static_cast<octave_idx_type>(shape.form == GatherShape::Rows ? shape.cols : 1);
        values_out_[slot] = shape.form == GatherShape::Row ? out.reshape(dim_vector(1, rows))
                                                            : out.reshape(dim_vector(rows, cols));
        kinds_[slot] = Output::Value;
    }

    // Whether argument 0 or 1 can be read as a cell of texts: Octave has no
    // string arrays, so only a cell array is.
    bool textCell(int arg) const { return args_(arg).iscell(); }
    // The text of an argument that is a char row (or empty), in `option`;
    // false for any other argument.
    bool optionText(int arg, OptionText& option) const {
        const octave_value& array = args_(arg);
        if (!array.is_string() || array.ndims() != 2 || array.rows() > 1) return false;
        const charNDArray chars = array.char_array_value();
        option.set(chars.data(), static_cast<size_t>(chars.numel()));
        return true;
    }
    size_t count(int arg) const { return static_cast<size_t>(args_(arg).numel()); }
    // The words of an argument that holds 8-byte words (see holdsWords),
    // held for the call.
    const void* wordData(int arg) {
        words_[arg] = OctWords(args_(arg));
        return words_[arg].data();
    }
    double scalar(int arg) const { return args_(arg).double_value(); }
    // The texts of a cell argument's elements, read where Octave holds them.
    OctCellTexts texts(int arg) {
        cells_[arg] = args_(arg).cell_value();
        return OctCellTexts{cells_[arg], static_cast<size_t>(cells_[arg].numel()), octQuotedTypes(), &copies_};
    }
    void releaseTexts() {}
    OctConsole& console() { return console_; }
    double nan() const { return lo_ieee_nan_value(); }
    // Plain call-scoped memory for the threaded passes (see OctScratch).
    OctScratch scratch() { return OctScratch{&memory_}; }
    // The threads the call may use: hostThreadCount(), and no more than the
    // processors other work leaves free (threadsFree).
    unsigned threads() const { return threadsFree(hostThreadCount()); }

    // count zero-filled records of a kind, held until the call ends.
    template <class Record>
    Record* zeroed(size_t count) {
        return static_cast<Record*>(memory_.zeroed(count, sizeof(Record)));
    }

    // Output `slot`, a new column of `rows` rows, and its data: a double
    // column to be filled whole, or a zero-filled uint64 column. Every
    // output is made, since the passes may fill it; only those the caller
    // asks for are returned.
    double* doubleColumn(int slot, size_t rows) {
        doubles_[slot] = ColumnVector(static_cast<octave_idx_type>(rows));
        kinds_[slot] = Output::Double;
        return doubles_[slot].fortran_vec();
    }
    uint64_t* uint64Column(int slot, size_t rows) {
        words64_[slot] = uint64NDArray(dim_vector(static_cast<octave_idx_type>(rows), 1), octave_uint64(0));
        kinds_[slot] = Output::Uint64;
        static_assert(sizeof(octave_uint64) == sizeof(uint64_t), "octave_uint64 is one word");
        return reinterpret_cast<uint64_t*>(words64_[slot].fortran_vec());
    }
    // A uint64 column whose every row the body writes: its storage is left
    // as the system gives it (fresh pages, zeroed when first touched), not
    // filled first. The array owns it as it owns its own (the allocator it
    // frees it with).
    uint64_t* uint64ColumnToFill(int slot, size_t rows) {
        const dim_vector shape(static_cast<octave_idx_type>(rows), 1);
        octave_uint64* data = std::allocator<octave_uint64>().allocate(rows);
        words64_[slot] = uint64NDArray(Array<octave_uint64>(data, shape));
        kinds_[slot] = Output::Uint64;
        return reinterpret_cast<uint64_t*>(data);
    }

    // The elements of a numeric, logical or char argument as a run of its
    // kind (values.h), held for the call, with its rows (its first
    // dimension) and columns (the product of the others).
    values::ValueMatrix valueMatrix(int arg) {
        values_[arg] = OctValues(args_(arg));
        const dim_vector dims = args_(arg).dims();
        size_t cols = 1;
        for (int k = 1; k < dims.ndims(); ++k) cols *= static_cast<size_t>(dims(k));
        return values::ValueMatrix{values_[arg].run(), static_cast<size_t>(dims(0)), cols};
    }
    // The text of a char argument as one text, read as a cell's elements
    // are (see OctCellTexts), held for the call.
    TextView charText(int arg) {
        cells_[arg] = Cell(args_(arg));
        return OctCellTexts{cells_[arg], 1, octQuotedTypes(), &copies_}(0);
    }

    // Output `slot`, a new zero-filled array of the shape of argument `arg`
    // (logicals or doubles), or a column of `rows` logicals, and its data.
    uint8_t* logicalLike(int slot, int arg) { return logicalOutput(slot, args_(arg).dims()); }
    double* doubleLike(int slot, int arg) {
        arrays_[slot] = NDArray(args_(arg).dims(), 0.0);
        kinds_[slot] = Output::DoubleArray;
        return arrays_[slot].fortran_vec();
    }
    uint8_t* logicalColumn(int slot, size_t rows) {
        return logicalOutput(slot, dim_vector(static_cast<octave_idx_type>(rows), 1));
    }

    // The outputs the caller asked for (at least one), in slot order. The
    // console's lines go out first, as they were printed before the call
    // returned. A call stopped by the user's interrupt returns none: Octave
    // raises the interrupt here. Should Octave not raise it (its state
    // changed in between), no output is returned either, so that nothing
    // unfinished is ever assigned.
    // Arms the call with Octave's interrupt (see callStopped): its passes stop
    // within a few milliseconds of a Ctrl-C. A body calls it first, once its
    // passes all look for a stop.
    void stopOnInterrupt() const { callStopArm(&octInterruptPending); }

    octave_value_list results() {
        console_.flush();
        if (callStopped()) {
            octRaiseInterrupt();
            return octave_value_list();
        }
        octave_value_list out;
        const int asked = nargout_ > 1 ? nargout_ : 1;
        for (int k = 0; k < asked && k < kMostOutputs && kinds_[k] != Output::None; ++k)
            out(k) = kinds_[k] == Output::Double        ? octave_value(doubles_[k])
                     : kinds_[k] == Output::DoubleArray ? octave_value(arrays_[k])
                     : kinds_[k] == Output::Logical     ? octave_value(bools_[k])
                     : kinds_[k] == Output::Value       ? values_out_[k]
                                                        : octave_value(words64_[k]);
        return out;
    }

private:
    enum class Output { None, Double, Uint64, DoubleArray, Logical, Value };

    uint8_t* logicalOutput(int slot, const dim_vector& dims) {
        bools_[slot] = boolNDArray(dims, false);
        kinds_[slot] = Output::Logical;
        static_assert(sizeof(bool) == 1, "a logical is one byte");
        return reinterpret_cast<uint8_t*>(bools_[slot].fortran_vec());
    }

    const octave_value_list& args_;
    const int nargout_;
    OctCallMemory memory_;
    OctConsole console_;
    Cell cells_[2];
    std::vector<charNDArray> copies_;
    OctWords words_[2];
    OctValues values_[2];
    NDArray arrays_[kMostOutputs];
    boolNDArray bools_[kMostOutputs];
    Output kinds_[kMostOutputs] = {};
    ColumnVector doubles_[kMostOutputs];
    uint64NDArray words64_[kMostOutputs];
    octave_value values_out_[kMostOutputs];
};
