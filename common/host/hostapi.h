// The host binding: the one place that knows which host a build is for.
//
// A build defines exactly one of
//   QINDEX_HOST_MEXA64  the Linux host ABI, declared here from what the plug-ins
//                       call and rely on (also used by the stand-in host, which
//                       defines these operations);
//   QINDEX_HOST_MACOS   the macOS host ABI, on x86-64 and arm64 alike: the same
//                       declarations, and every plug-in binds the _730 names;
//   QINDEX_HOST_MEXW64  the Windows x64 host ABI: the same declarations again
//                       (mwSize and mwIndex 64-bit, mxChar 16-bit), every
//                       plug-in binds the _730 names (a DLL's imports have no
//                       versions) and reports release 0x0002020A; the plug-ins
//                       link against import libraries of the host's DLLs, so
//                       no declaration needs dllimport (the stand-in host for
//                       Windows defines these operations too);
//   QINDEX_HOST_OCTAVE  GNU Octave, through its own installed <mex.h>;
//   QINDEX_HOST_MATLAB  MATLAB's own build kit (its mex command), through the
//                       kit's <mex.h>, which binds the names itself;
// and, for a plug-in of the Linux host ABI, its ABI profile from functions.txt:
// QINDEX_API_RELEASE, the host kit release its mexfilerequiredapiversion
// reports, and QINDEX_PLAIN_<operation> for every host operation it binds
// under the operation's plain name at libmx version v7.3.
//
// Gateways call the host through the host* wrappers at the end of this file and
// never test the host themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/compiler.h"

#if defined(QINDEX_HOST_OCTAVE) || defined(QINDEX_HOST_MATLAB)

#include <mex.h>

#elif defined(QINDEX_HOST_MEXA64) || defined(QINDEX_HOST_MACOS) || defined(QINDEX_HOST_MEXW64)

extern "C" {

// Opaque to the plug-ins; the host defines it.
typedef struct mxArray_tag mxArray;
typedef size_t mwSize;
typedef size_t mwIndex;
// A character of a char array: a UTF-16 code unit.
typedef char16_t mxChar;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

// Class codes of host arrays.
typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS = 1,
    mxSTRUCT_CLASS = 2,
    mxLOGICAL_CLASS = 3,
    mxCHAR_CLASS = 4,
    mxVOID_CLASS = 5,
    mxDOUBLE_CLASS = 6,
    mxSINGLE_CLASS = 7,
    mxINT8_CLASS = 8,
    mxUINT8_CLASS = 9,
    mxINT16_CLASS = 10,
    mxUINT16_CLASS = 11,
    mxINT32_CLASS = 12,
    mxUINT32_CLASS = 13,
    mxINT64_CLASS = 14,
    mxUINT64_CLASS = 15,
    mxFUNCTION_CLASS = 16
} mxClassID;

// Reading arrays.
size_t mxGetNumberOfElements(const mxArray* array);
mwSize mxGetNumberOfDimensions_730(const mxArray* array);
mwSize mxGetNumberOfDimensions(const mxArray* array);  // at libmx version v7.3
const mwSize* mxGetDimensions_730(const mxArray* array);
const mwSize* mxGetDimensions(const mxArray* array);  // at libmx version v7.3
size_t mxGetElementSize(const mxArray* array);
mxClassID mxGetClassID(const mxArray* array);
// The name of an array's class as the host's class() gives it: "double",
// "cell", "function_handle", or "string" for a string array, whose class
// code is none of those above.
const char* mxGetClassName(const mxArray* array);
bool mxIsCell(const mxArray* array);
bool mxIsSparse(const mxArray* array);
bool mxIsComplex(const mxArray* array);
mxArray* mxGetCell_730(const mxArray* cell, mwIndex index);
mxArray* mxGetCell(const mxArray* cell, mwIndex index);  // at libmx version v7.3
// A char array's text converted to the host's code page: a character the
// page lacks becomes '?', so two different texts may come out the same.
char* mxArrayToString(const mxArray* array);
// A char array's text in UTF-8, every character kept.
char* mxArrayToUTF8String(const mxArray* array);
mxChar* mxGetChars(const mxArray* array);
void* mxGetData(const mxArray* array);
double* mxGetPr(const mxArray* array);
double mxGetScalar(const mxArray* array);
double mxGetNaN(void);

// Call-scoped memory: the host releases every block when the call ends.
void* mxCalloc(size_t count, size_t size);
void* mxMalloc(size_t size);
void mxFree(void* block);

// Releasing an array the call made and no longer needs.
void mxDestroyArray(mxArray* array);

// Creating outputs.
mxArray* mxCreateDoubleMatrix_730(mwSize rows, mwSize cols, mxComplexity complexity);
mxArray* mxCreateDoubleMatrix(mwSize rows, mwSize cols, mxComplexity complexity);  // v7.3
mxArray* mxCreateNumericMatrix_730(mwSize rows, mwSize cols, mxClassID classid,
                                   mxComplexity complexity);
mxArray* mxCreateNumericMatrix(mwSize rows, mwSize cols, mxClassID classid,
                               mxComplexity complexity);  // v7.3
// Creating outputs of a's class: arrays of any numeric class, logical,
// char, cell arrays and their elements.
mxArray* mxCreateNumericArray_730(mwSize ndim, const mwSize* dims, mxClassID classid,
                                  mxComplexity complexity);
mxArray* mxCreateLogicalArray_730(mwSize ndim, const mwSize* dims);
mxArray* mxCreateCharArray_730(mwSize ndim, const mwSize* dims);
mxArray* mxCreateCellMatrix_730(mwSize rows, mwSize cols);
// The cell takes value: it is released with the cell.
void mxSetCell_730(mxArray* cell, mwIndex index, mxArray* value);
mxArray* mxDuplicateArray(const mxArray* array);

// Console and errors. A host error ends the call and never returns.
int mexPrintf(const char* format, ...);
// Calls a function of the host by name, as the host's own code would; an
// error in it ends the call. The arrays it makes are the call's.
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name);
[[noreturn]] void mexErrMsgIdAndTxt(const char* id, const char* format, ...);

// The gateway and the release query every plug-in exports.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void mexfilerequiredapiversion(uint32_t* builtByRelease, uint32_t* targetApiVersion);

}  // extern "C"

// The widths the host's 64-bit interface passes, on every target of these
// declarations: a build for a target whose size_t is narrower would misread
// every count and index the host passes.
static_assert(sizeof(mwSize) == 8 && sizeof(mwIndex) == 8, "mwSize and mwIndex are 64-bit");
static_assert(sizeof(mxChar) == 2, "mxChar is a 16-bit unit");

#else
#error "define QINDEX_HOST_MEXA64, QINDEX_HOST_MACOS, QINDEX_HOST_MEXW64, QINDEX_HOST_OCTAVE or QINDEX_HOST_MATLAB"
#endif

// The interface version mexfilerequiredapiversion reports, and the host kit
// release: the function's own on the Linux host ABI (two Linux plug-ins were
// built by older kits), 0x0002020A on every other build.
#define QINDEX_API_VERSION 0x07300000u
#if defined(QINDEX_API_RELEASE) && !defined(QINDEX_HOST_MEXA64)
#error "only the Linux host ABI reports a release of the function's own"
#endif
#ifndef QINDEX_API_RELEASE
#define QINDEX_API_RELEASE 0x0002020Au
#endif

// Which host operations are bound under their plain names: on the Linux
// host ABI those the function's profile names, at libmx version v7.3; under
// a host's own <mex.h> the plain names, which the header maps itself; every
// other binding takes the _730 name.
#if defined(QINDEX_HOST_OCTAVE) || defined(QINDEX_HOST_MATLAB)
#define QINDEX_PLAIN_mxGetCell 1
#define QINDEX_PLAIN_mxCreateDoubleMatrix 1
#define QINDEX_PLAIN_mxCreateNumericMatrix 1
#elif defined(QINDEX_HOST_MEXA64)
#if !defined(QINDEX_SYMVER)
#error "the Linux host ABI's versioned names need g++ or clang"
#endif
#if defined(QINDEX_PLAIN_mxGetCell)
QINDEX_SYMVER(mxGetCell, "v7.3");
#endif
#if defined(QINDEX_PLAIN_mxCreateDoubleMatrix)
QINDEX_SYMVER(mxCreateDoubleMatrix, "v7.3");
#endif
#if defined(QINDEX_PLAIN_mxCreateNumericMatrix)
QINDEX_SYMVER(mxCreateNumericMatrix, "v7.3");
#endif
#elif defined(QINDEX_PLAIN_mxGetCell) || defined(QINDEX_PLAIN_mxCreateDoubleMatrix) || \
    defined(QINDEX_PLAIN_mxCreateNumericMatrix)
#error "only the Linux host ABI binds plain names"
#endif

// A char array's text in bytes that keep every character: where the host's
// characters are UTF-16 units, its UTF-8 conversion; where they are bytes
// (GNU Octave, which has no UTF-8 conversion of its own), those bytes.
inline char* hostArrayToText(const mxArray* array) {
#if defined(QINDEX_HOST_OCTAVE)
    return mxArrayToString(array);
#else
    return mxArrayToUTF8String(array);
#endif
}

// The most threads the host lets a call compute on, or 0 where it sets no
// such bound: MATLAB's maxNumCompThreads, asked through the host (so only on
// the caller's thread); GNU Octave has no such setting.
inline unsigned hostComputeThreads() {
#if defined(QINDEX_HOST_OCTAVE)
    return 0;
#else
    mxArray* most = nullptr;
    if (mexCallMATLAB(1, &most, 0, nullptr, "maxNumCompThreads") != 0 || !most) return 0;
    const double count = mxGetScalar(most);
    mxDestroyArray(most);
    return count >= 1 && count <= 65536 ? static_cast<unsigned>(count) : 0;
#endif
}

// The element of a cell at a 0-based index, or null.
inline mxArray* hostGetCell(const mxArray* cell, size_t index) {
#if defined(QINDEX_PLAIN_mxGetCell)
    return mxGetCell(cell, index);
#else
    return mxGetCell_730(cell, index);
#endif
}

// An array's number of dimensions (at least 2) and its dimensions.
inline size_t hostNumberOfDimensions(const mxArray* array) {
#if defined(QINDEX_HOST_OCTAVE) || defined(QINDEX_HOST_MATLAB)
    return static_cast<size_t>(mxGetNumberOfDimensions(array));
#else
    return mxGetNumberOfDimensions_730(array);
#endif
}

inline const mwSize* hostDimensions(const mxArray* array) {
#if defined(QINDEX_HOST_OCTAVE) || defined(QINDEX_HOST_MATLAB)
    return mxGetDimensions(array);
#else
    return mxGetDimensions_730(array);
#endif
}

// A new real double column, zero-filled.
inline mxArray* hostCreateDoubleColumn(size_t rows) {
#if defined(QINDEX_PLAIN_mxCreateDoubleMatrix)
    return mxCreateDoubleMatrix(rows, 1, mxREAL);
#else
    return mxCreateDoubleMatrix_730(rows, 1, mxREAL);
#endif
}

// A new real uint64 column, zero-filled.
inline mxArray* hostCreateUint64Column(size_t rows) {
#if defined(QINDEX_PLAIN_mxCreateNumericMatrix)
    return mxCreateNumericMatrix(rows, 1, mxUINT64_CLASS, mxREAL);
#else
    return mxCreateNumericMatrix_730(rows, 1, mxUINT64_CLASS, mxREAL);
#endif
}

// A new real array of doubles or of logicals (zero-filled) of the given
// dimensions.
inline mxArray* hostCreateDoubleArray(size_t ndims, const mwSize* dims) {
#if defined(QINDEX_HOST_OCTAVE) || defined(QINDEX_HOST_MATLAB)
    return mxCreateNumericArray(static_cast<mwSize>(ndims), dims, mxDOUBLE_CLASS, mxREAL);
#else
    return mxCreateNumericArray_730(ndims, dims, mxDOUBLE_CLASS, mxREAL);
#endif
}

inline mxArray* hostCreateLogicalArray(size_t ndims, const mwSize* dims) {
#if defined(QINDEX_HOST_OCTAVE) || defined(QINDEX_HOST_MATLAB)
    return mxCreateLogicalArray(static_cast<mwSize>(ndims), dims);
#else
    return mxCreateLogicalArray_730(ndims, dims);
#endif
}

// A new real rows-by-cols array of the class code klass: numeric, logical,
// char or cell (zero-filled, or of empty cells). A class of numbers is made
// by mxCreateNumericArray, which takes every numeric class code.
inline mxArray* hostCreateArrayOf(mxClassID klass, size_t rows, size_t cols) {
    const mwSize dims[2] = {static_cast<mwSize>(rows), static_cast<mwSize>(cols)};
#if defined(QINDEX_HOST_OCTAVE) || defined(QINDEX_HOST_MATLAB)
    switch (klass) {
        case mxCHAR_CLASS: return mxCreateCharArray(2, dims);
        case mxCELL_CLASS: return mxCreateCellMatrix(dims[0], dims[1]);
        case mxLOGICAL_CLASS: return mxCreateLogicalMatrix(dims[0], dims[1]);
        default: return mxCreateNumericArray(2, dims, klass, mxREAL);
    }
#else
    switch (klass) {
        case mxCHAR_CLASS: return mxCreateCharArray_730(2, dims);
        case mxCELL_CLASS: return mxCreateCellMatrix_730(rows, cols);
        case mxLOGICAL_CLASS: return mxCreateLogicalArray_730(2, dims);
        default: return mxCreateNumericArray_730(2, dims, klass, mxREAL);
    }
#endif
}

// Sets element index of a cell to value, which the cell then holds.
inline void hostSetCell(mxArray* cell, size_t index, mxArray* value) {
#if defined(QINDEX_HOST_OCTAVE) || defined(QINDEX_HOST_MATLAB)
    mxSetCell(cell, static_cast<mwIndex>(index), value);
#else
    mxSetCell_730(cell, index, value);
#endif
}
