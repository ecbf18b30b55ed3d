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
// from the host's conversion, or null when the element is unset or the host
// gives no text for it. The texts are the host's until the call ends.
struct HostCellTexts {
    const mxArray* cell;
    TextView operator()(size_t i) const {
        const mxArray* element = hostGetCell(cell, i);
        return textView(element ? mxArrayToString(element) : nullptr);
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
