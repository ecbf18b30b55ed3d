// Calls whose memory the process cannot have: each plug-in raises its own
// NAME:outOfMemory (the host's own error names no identifier), leaves
// nothing behind, and its next call answers. Each case runs in a process of
// its own whose address space is limited to what it holds once its inputs
// are made plus a little, far less than the call's table; on one thread. Linux on
// x86-64 only (the arm64 build runs under qemu, whose own reservations count
// in the limit), and not under a sanitizer, whose runtime reserves more
// address space than any limit leaves.
#include <gtest/gtest.h>

#if defined(__linux__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hostcall.h"

namespace {

// The process's address space now, in bytes (VmSize).
size_t addressSpaceBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

struct LimitCase {
    const char* function;
    int nlhs;
    std::function<std::vector<mxArray*>()> inputs;
    // The address space the call may take past what the inputs left.
    size_t spareBytes;
};

// Runs one case in a child: 0 when the call failed with the function's
// outOfMemory and left nothing, and the same call without the limit then
// answered; another code otherwise.
int limitedCall(const LimitCase& c) {
    setenv("OMP_NUM_THREADS", "1", 1);
    standin::Plugin plugin = loadPlugin(c.function);
    std::vector<mxArray*> inputs = c.inputs();
    const size_t held = standin::liveArrays();
    const rlimit limit{addressSpaceBytes() + c.spareBytes, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 10;
    standin::CallResult failed = standin::call(plugin, c.nlhs, {inputs.begin(), inputs.end()});
    if (failed.ok) return 11;
    if (failed.errorId != std::string(c.function) + ":outOfMemory") {
        std::fprintf(stderr, "%s: %s: %s\n", c.function, failed.errorId.c_str(), failed.errorMessage.c_str());
        return 12;
    }
    if (standin::liveBlocks() != 0 || standin::liveArrays() != held) return 13;
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &none) != 0) return 14;
    standin::CallResult good = standin::call(plugin, c.nlhs, {inputs.begin(), inputs.end()});
    if (!good.ok) return 15;
    destroyAll(good, inputs);
    return 0;
}

std::vector<uint64_t> distinctWords(size_t n) {
    std::vector<uint64_t> words(n);
    for (size_t i = 0; i < n; ++i) words[i] = i * 2654435761u + 1;
    return words;
}

mxArray* distinctTexts(size_t n) {
    std::vector<Element> texts;
    texts.reserve(n);
    for (size_t i = 0; i < n; ++i) texts.push_back(T("text" + std::to_string(i)));
    return makeCell(texts);
}

mxArray* doubles(const std::vector<uint64_t>& words) {
    mxArray* array = mxCreateDoubleMatrix_730(words.size(), 1, mxREAL);
    double* data = mxGetPr(array);
    for (size_t i = 0; i < words.size(); ++i) data[i] = static_cast<double>(words[i]);
    return array;
}

// The cases, by number: each runs in a process of its own, this program
// started again, since a process that has freed memory before gives it
// again within any limit.
constexpr size_t kLimitN = size_t{1} << 22;
constexpr size_t kSpare = size_t{6} << 20;

const std::vector<LimitCase>& limitCases() {
    static const std::vector<LimitCase> cases{
        {"qindexNum", 1,
         [] {
             return std::vector<mxArray*>{makeWords(mxINT64_CLASS, distinctWords(kLimitN)),
                                          makeWords(mxINT64_CLASS, {1})};
         },
         kSpare},
        {"qindexTextRef", 1, [] { return std::vector<mxArray*>{distinctTexts(kLimitN / 4), makeCell({T("a")})}; },
         kSpare},
        {"qindexText", 1, [] { return std::vector<mxArray*>{distinctTexts(kLimitN / 4), makeCell({T("a")})}; },
         kSpare},
        {"qismember", 2, [] { return std::vector<mxArray*>{makeDouble(1), doubles(distinctWords(kLimitN))}; },
         kSpare},
        // Its ic, n doubles, is the host's to make; the call's own blocks are
        // what cannot be had.
        {"qunique", 3, [] { return std::vector<mxArray*>{doubles(distinctWords(kLimitN))}; },
         kLimitN * 8 + kSpare},
    };
    return cases;
}

// Run again with QINDEX_LIMIT_CASE set, this program makes that case's
// call and ends with limitedCall's code; otherwise it does nothing.
TEST(MemoryLimit, OneCaseInAProcessOfItsOwn) {
    const char* which = std::getenv("QINDEX_LIMIT_CASE");
    if (!which) return;
    const size_t k = std::strtoul(which, nullptr, 10);
    _exit(k < limitCases().size() ? limitedCall(limitCases()[k]) : 20);
}

TEST(MemoryLimit, EachFunctionRaisesItsOwnOutOfMemoryAndGoesOn) {
    for (size_t k = 0; k < limitCases().size(); ++k) {
        SCOPED_TRACE(limitCases()[k].function);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("QINDEX_LIMIT_CASE", std::to_string(k).c_str(), 1);
            execl("/proc/self/exe", "host_tests", "--gtest_filter=MemoryLimit.OneCaseInAProcessOfItsOwn",
                  static_cast<char*>(nullptr));
            _exit(21);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace

#endif
