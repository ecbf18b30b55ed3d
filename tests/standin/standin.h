// The stand-in host: our own libmx.so and libmex.so for the Linux host ABI
// (libmx.dll and libmex.dll for the Windows one), and a loader that opens a
// plug-in by file name and calls its gateway the way the host does.
//
// Every block from mxCalloc or mxMalloc, every text from mxArrayToString and
// every array a call creates but does not return is released when the call
// ends, whether it returned or raised an error. A host error, or an injected
// allocation failure, ends the call and hands the identifier and message back
// to the caller of standin::call, who goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/hostapi.h"

// Array construction and access for the code that drives a call. These are
// host operations too, unversioned, but no plug-in binds them.
extern "C" {
mxArray* mxCreateCellMatrix(mwSize rows, mwSize cols);
void mxSetCell(mxArray* cell, mwIndex index, mxArray* value);  // the cell takes value
mxArray* mxCreateString(const char* utf8);                    // 1-by-n, UTF-16 inside
mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims);
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classid,
                              mxComplexity complexity);
mxArray* mxCreateLogicalMatrix(mwSize rows, mwSize cols);
mxArray* mxCreateStructMatrix(mwSize rows, mwSize cols, int nfields, const char** fieldnames);
mxArray* mxCreateSparse(mwSize rows, mwSize cols, mwSize nzmax, mxComplexity complexity);
size_t mxGetM(const mxArray* array);
size_t mxGetN(const mxArray* array);
}

namespace standin {

// A string array, rows by cols, of the UTF-8 texts in column-major order, as
// the MEX interface shows one of MATLAB's: its class is mxUNKNOWN_CLASS
// and its class name "string"; it holds no data, characters or cells a
// plug-in could read, and gives no text of its own. The host's functions
// "cellstr" (a cell of 1-by-n char arrays, of the same shape) and, for a
// string scalar, "char" (its 1-by-n char array), called through
// mexCallMATLAB, give its texts.
mxArray* makeStrings(size_t rows, size_t cols, const std::vector<std::string>& texts);

// Host state, kept in libmx.

// The number of live arrays, the caller's and the call's.
size_t liveArrays();
// The number of call-scoped blocks and texts not yet released.
size_t liveBlocks();
// The texts from mxArrayToString that the last call had not given back with
// mxFree when it ended. This host releases them then, as MATLAB does, but
// GNU Octave keeps them, so a plug-in that leaves any grows an Octave session.
size_t textsLeftByLastCall();
// Makes the nth allocation counted from now (1-based) fail with a host error
// "standin:outOfMemory"; 0 lets every allocation succeed. Counted allocations
// are the ones made during a call: blocks, texts and arrays.
void failAllocation(uint64_t nth);
// The allocations counted since the last failAllocation.
uint64_t countedAllocations();

// Host state, kept in libmex.

// Sets what the host's maxNumCompThreads answers a plug-in: count, or with
// 0 the machine's processors, as MATLAB's default is.
void setMaxNumCompThreads(unsigned count);
// How often a plug-in has asked maxNumCompThreads.
uint64_t maxNumCompThreadsAsks();

// A loaded plug-in.
struct Plugin {
    std::string path;
    void* handle = nullptr;
    void (*gateway)(int, mxArray**, int, const mxArray**) = nullptr;
    bool reportsRelease = false;
    uint32_t release = 0;     // what mexfilerequiredapiversion wrote first
    uint32_t apiVersion = 0;  // and second
};

// What one call gave back. The caller owns the outputs (mxDestroyArray).
struct CallResult {
    bool ok = false;
    std::string errorId;
    std::string errorMessage;
    std::string console;           // everything mexPrintf wrote during the call
    std::vector<mxArray*> outputs;  // the max(nlhs, 1) output slots, null where unset
};

// Opens a plug-in by file name as the host does: loads it, finds mexFunction,
// and checks what mexfilerequiredapiversion reports. Returns false with the
// reason in *why when the file is not a plug-in this host takes.
bool load(const std::string& path, Plugin* plugin, std::string* why);
void unload(Plugin* plugin);

// Calls the gateway with exactly max(nlhs, 1) output slots.
CallResult call(const Plugin& plugin, int nlhs, const std::vector<const mxArray*>& inputs);

}  // namespace standin
