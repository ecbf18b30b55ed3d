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
    Other
};

struct ArgKind {
    ArgClass klass;
    bool sparse;
    bool complex;
    size_t count;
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

// True for a full, real scalar of a numeric class: what is read as a number.
// Logical and char scalars are not numbers here.
inline bool isRealNumericScalar(const ArgKind& arg) {
    switch (arg.klass) {
        case ArgClass::Double:
        case ArgClass::Single:
        case ArgClass::Int8:
        case ArgClass::Uint8:
        case ArgClass::Int16:
        case ArgClass::Uint16:
        case ArgClass::Int32:
        case ArgClass::Uint32:
        case ArgClass::Int64:
        case ArgClass::Uint64:
            return !arg.complex && !arg.sparse && arg.count == 1;
        default:
            return false;
    }
}
