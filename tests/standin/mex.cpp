// libmex of the stand-in host: the console, host errors and calls of host
// functions.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "callstate.h"
#include "standin.h"

namespace {

// The text of a printf format and its arguments.
std::string formatted(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    return text;
}

}  // namespace

namespace standin {
namespace detail {

std::string& console() {
    static std::string printed;
    return printed;
}

}  // namespace detail

namespace {
// What maxNumCompThreads answers (0: the machine's processors, as MATLAB's
// default is), and how often a plug-in asked.
unsigned computeThreads = 0;
uint64_t computeThreadAsks = 0;

// The processors of the machine, at least 1.
unsigned machineProcessors() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const long count = static_cast<long>(info.dwNumberOfProcessors);
#else
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
#endif
    return count > 0 ? static_cast<unsigned>(count) : 1;
}
}  // namespace

void setMaxNumCompThreads(unsigned count) { computeThreads = count; }
uint64_t maxNumCompThreadsAsks() { return computeThreadAsks; }

}  // namespace standin

// Formats straight into the console: a short line through a buffer on the
// stack, a longer one through formatted.
int mexPrintf(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0) return 0;
    if (static_cast<size_t>(length) < sizeof line) {
        standin::detail::console().append(line, static_cast<size_t>(length));
        return length;
    }
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    standin::detail::console() += text;
    return static_cast<int>(text.size());
}

void mexErrMsgIdAndTxt(const char* id, const char* format, ...) {
    {
        va_list args;
        va_start(args, format);
        standin::detail::setErrorMessage(formatted(format, args));
        va_end(args);
    }
    // Nothing with a destructor is alive past this point: the raise jumps.
    standin::detail::raiseWithMessage(id);
}

// The host functions a plug-in may call: cellstr of a string array, char
// of a string scalar and string of a cell of char rows, each with one input
// and one output, and
// maxNumCompThreads with none. Any other call is a host error, as a function
// the host lacks would be.
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
    // Nothing with a destructor here: a host error jumps out of this frame.
    if (name && std::strcmp(name, "maxNumCompThreads") == 0 && nlhs == 1 && nrhs == 0) {
        ++standin::computeThreadAsks;
        plhs[0] = mxCreateDoubleMatrix_730(1, 1, mxREAL);
        *mxGetPr(plhs[0]) = standin::computeThreads ? standin::computeThreads : standin::machineProcessors();
        return 0;
    }
    const bool cellstr = name && std::strcmp(name, "cellstr") == 0;
    const bool chars = name && std::strcmp(name, "char") == 0;
    const bool strings = name && std::strcmp(name, "string") == 0;
    if (nlhs != 1 || nrhs != 1 || (!cellstr && !chars && !strings))
        standin::detail::raise(
            "standin:undefinedFunction",
            "mexCallMATLAB: the stand-in host has cellstr, char and string, one input and one output, "
            "and maxNumCompThreads.");
    plhs[0] = cellstr ? standin::detail::cellstrOf(prhs[0])
              : chars ? standin::detail::charOf(prhs[0])
                      : standin::detail::stringsOf(prhs[0]);
    return 0;
}
