// What every gateway does with the host besides its own logic: raising errors,
// printing console lines and reading the texts of a cell array.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "hostapi.h"
#include "keytable.h"

// Ends the call with a host error. The message is a fixed text, passed as an
// argument so that nothing in it is read as a format. Raise only where nothing
// with a destructor is alive: the host does not return here.
[[noreturn]] inline void hostFail(const char* id, const char* message) {
    mexErrMsgIdAndTxt(id, "%s", message);
    std::abort();  // unreachable: no host returns from an error
}

// The console sink of the cores: one line through the host's console. The
// texts of this host are NUL-terminated (they come from mxArrayToString).
struct HostConsole {
    void operator()(const char* format, const char* text) const { mexPrintf(format, text); }
    void operator()(const char* format, TextView text) const { mexPrintf(format, text.data); }
};

// The texts of a cell array's elements, in linear order: element i's text
// from the host's conversion, or none when the element is unset or the host
// gives no text for it. Every text handed out is kept in given[i] (one zeroed
// slot per element, from hostTextSlots), so that the gateway can give the
// texts back with hostFreeTexts once nothing refers to them: GNU Octave does
// not release them when the call ends.
//
// Elements are read in rising order, and each element's record lies
// somewhere in the host's memory, so the record kAhead elements on is asked
// of the cache while this one is converted.
struct HostCellTexts {
    static constexpr size_t kAhead = 16;
    const mxArray* cell;
    size_t count;
    char** given;
    TextView operator()(size_t i) const {
        if (i + kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(hostGetCell(cell, i + kAhead));
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
        }
        const mxArray* element = hostGetCell(cell, i);
        given[i] = element ? mxArrayToString(element) : nullptr;
        return textView(given[i]);
    }
};

// Zeroed slots for the texts of count elements.
inline char** hostTextSlots(size_t count) {
    return static_cast<char**>(mxCalloc(count, sizeof(char*)));
}

// Gives back every text kept in the slots, and the slots.
inline void hostFreeTexts(char** given, size_t count) {
    for (size_t i = 0; i < count; ++i) mxFree(given[i]);
    mxFree(given);
}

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
