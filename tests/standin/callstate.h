// The stand-in host's per-call state, shared by libmx, libmex and the loader.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <string>

#include "host/hostapi.h"

namespace standin {
namespace detail {

// Starts a call: host errors now jump to *onError, and blocks, texts and
// arrays made from now on belong to the call.
//
// The jump runs nothing of the plug-in's. On Linux it only restores the
// registers. On Windows the C library's longjmp unwinds every frame it leaves
// through the system's exception dispatch, as the real host's error (an
// exception of the host's own compiler) does: it walks the plug-in's frames
// by their unwind tables, and would run any handler of theirs, of which a
// plug-in has none (tests/abi/check_mexw64.sh).
void beginCall(std::jmp_buf* onError);
// Ends the call: releases its blocks and texts, and every array it made
// except the outputs in keep[0 .. keepCount), which pass to the caller.
void endCall(mxArray* const* keep, size_t keepCount);

// Ends the current call with a host error. raise takes a fixed message;
// raiseWithMessage the one setErrorMessage stored.
[[noreturn]] void raise(const char* id, const char* message);
void setErrorMessage(const std::string& message);
[[noreturn]] void raiseWithMessage(const char* id);
const std::string& errorId();
const std::string& errorMessage();

// The host functions mexCallMATLAB reaches (kept in libmx, which holds the
// arrays): cellstr of a string array, and char of a string scalar. Each
// makes a new array of the call; any other argument is a host error.
mxArray* cellstrOf(const mxArray* strings);
mxArray* charOf(const mxArray* strings);
// The host's string of a cell of char arrays: a string array of its shape.
mxArray* stringsOf(const mxArray* cell);

// What mexPrintf wrote during the current call (kept in libmex).
std::string& console();

}  // namespace detail
}  // namespace standin
