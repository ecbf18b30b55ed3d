// What a gateway body knows of an argument, whichever host it came from: its
// class, whether it is sparse or complex, and its element count; and the
// rules on arguments that every build applies alike.
#pragma once

#include <cstddef>

// The classes of host arrays a body tells apart.
enum class ArgClass {
    Cell,
    Struct,
    Logical,
    Char,
    Double,
    Single,
    Int8,
    Uint8,
    Int16,
    Uint16,
    Int32,
    Uint32,
    Int64,
    Uint64,
    // MATLAB's string arrays; GNU Octave has none.
    String,
    Other
};

struct ArgKind {
    ArgClass klass;
    bool sparse;
    bool complex;
    size_t count;
};

// The text of an argument that stands for an option, as an adapter reads it:
// all its bytes (a zero too, as in every text), the first kRoom - 1 of them
// kept, NUL-terminated, and its whole length.
struct OptionText {
    static constexpr size_t kRoom = 64;
    char text[kRoom];
    size_t length;

    void set(const char* from, size_t count) {
        length = count;
        const size_t kept = length < kRoom - 1 ? length : kRoom - 1;
        for (size_t k = 0; k < kept; ++k) text[k] = from[k];
        text[kept] = '\0';
    }
};

// True when an argument's data is a run of 8-byte words the integer
// functions may read as raw patterns: a full, real int64, uint64 or double
// array. Cells, structs, sparse and complex arrays, and every class of
// narrower elements, are not.
inline bool holdsWords(const ArgKind& arg) {
    return (arg.klass == ArgClass::Int64 || arg.klass == ArgClass::Uint64 ||
            arg.klass == ArgClass::Double) &&
           !arg.sparse && !arg.complex;
}

// The shape of an output an adapter gathers from an argument (gathered):
// `count` of its elements as a row (1 x count) or a column (count x 1), or
// `count` whole rows of it, a matrix of `stride` rows and `cols` columns,
// as a count x cols matrix.
struct GatherShape {
    enum Form { Row, Column, Rows } form;
    size_t cols;
    size_t stride;
};

// True when an option's text names the option `name`, which is in lower
// case: options are told apart by their letters alone, as the host's own
// functions' options are ('stable', 'Stable' and 'STABLE' alike), and by
// all of their bytes ('quiet' followed by a zero is no option).
inline bool isOption(const OptionText& option, const char* name) {
    size_t k = 0;
    for (; k < option.length && k < OptionText::kRoom - 1 && name[k]; ++k) {
        const char t = option.text[k];
        const char c = t >= 'A' && t <= 'Z' ? static_cast<char>(t - 'A' + 'a') : t;
        if (c != name[k]) return false;
    }
    return k == option.length && name[k] == '\0';
}

// True for the classes whose elements the value layer reads as values:
// numbers of every class, logicals and characters.
inline bool isValueClass(ArgClass klass) {
    switch (klass) {
        case ArgClass::Logical:
        case ArgClass::Char:
        case ArgClass::Double:
        case ArgClass::Single:
        case ArgClass::Int8:
        case ArgClass::Uint8:
        case ArgClass::Int16:
        case ArgClass::Uint16:
        case ArgClass::Int32:
        case ArgClass::Uint32:
        case ArgClass::Int64:
        case ArgClass::Uint64: return true;
        default: return false;
    }
}

// True for a full, real scalar of a numeric class: what is read as a number.
// Logical and char scalars are not numbers here.
inline bool isRealNumericScalar(const ArgKind& arg) {
    return isValueClass(arg.klass) && arg.klass != ArgClass::Logical && arg.klass != ArgClass::Char &&
           !arg.complex && !arg.sparse && arg.count == 1;
}
