// The plug-ins on inputs large enough for their threaded paths, through the
// stand-in host (the .mexa64, or the .mexw64 under wine): with
// OMP_NUM_THREADS at 1 (the one-thread path) and at several threads, the same
// outputs, classes, shapes and console bytes; every allocation of a threaded
// call failing in turn ends the call cleanly, with nothing left running or
// allocated; and the threads of a call are really there while the plug-in is
// loaded, and gone once it is unloaded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <sched.h>
#endif

#include "hostcall.h"
#include "standin.h"

namespace {

// Enough words for the threaded paths (parts::kThreadedWords is 2^17,
// numtable::kThreadedWords 2^15).
constexpr size_t kLarge = size_t{1} << 18;

// Sets OMP_NUM_THREADS for the calls of a scope, and OMP_DYNAMIC to false
// so that the calls take exactly that many threads whatever else the
// machine runs (their allocations are counted), and puts both back after.
class ThreadSetting {
public:
    explicit ThreadSetting(const char* threads) : threads_("OMP_NUM_THREADS", threads), dynamic_("OMP_DYNAMIC", "false") {}

private:
    // One variable at a value, or unset (nullptr), in the environment the
    // plug-ins read (on Windows the C runtime's, which they share), for the
    // scope.
    class Variable {
    public:
        Variable(const char* name, const char* value) : name_(name) {
            const char* was = std::getenv(name);
            had_ = was != nullptr;
            if (had_) saved_ = was;
            set(value);
        }
        ~Variable() { set(had_ ? saved_.c_str() : nullptr); }

    private:
        void set(const char* value) const {
#if defined(_WIN32)
            _putenv((name_ + "=" + std::string(value ? value : "")).c_str());
#else
            if (value) setenv(name_.c_str(), value, 1);
            else unsetenv(name_.c_str());
#endif
        }

        std::string name_;
        bool had_ = false;
        std::string saved_;
    };

    Variable threads_;
    Variable dynamic_;
};

// Words with zeros, repeats and misses among them.
std::vector<uint64_t> largeWords(uint64_t seed, size_t count, uint64_t pool) {
    std::mt19937_64 random(seed);
    std::vector<uint64_t> words(count);
    for (uint64_t& word : words) word = random() % 7 == 0 ? 0 : 1 + random() % pool;
    return words;
}

struct Outputs {
    bool ok;
    std::string errorId;
    std::string console;
    std::vector<std::vector<uint64_t>> columns;  // each output's words (doubles as bits)
    std::vector<size_t> rows;
    std::vector<mxClassID> classes;
};

Outputs callWith(const char* threads, const standin::Plugin& plugin, int nlhs,
                 const std::vector<const mxArray*>& inputs) {
    ThreadSetting setting(threads);
    standin::CallResult result = standin::call(plugin, nlhs, inputs);
    Outputs out{result.ok, result.errorId, result.console, {}, {}, {}};
    for (mxArray* output : result.outputs) {
        if (!output) continue;
        out.columns.push_back(wordsOf(output));
        out.rows.push_back(mxGetM(output) * 1000000 + mxGetN(output));
        out.classes.push_back(mxGetClassID(output));
        mxDestroyArray(output);
    }
    return out;
}

void expectSameOutputs(const Outputs& one, const Outputs& many) {
    EXPECT_EQ(one.ok, many.ok);
    EXPECT_EQ(one.errorId, many.errorId);
    EXPECT_EQ(one.console, many.console);
    EXPECT_EQ(one.rows, many.rows);
    EXPECT_EQ(one.classes, many.classes);
    ASSERT_EQ(one.columns.size(), many.columns.size());
    for (size_t k = 0; k < one.columns.size(); ++k) EXPECT_EQ(one.columns[k], many.columns[k]) << "output " << k;
}

class ThreadedPlugins : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        num = loadPlugin("qindexNum");
        group = loadPlugin("qgroupNum");
    }
    static void TearDownTestSuite() {
        standin::unload(&num);
        standin::unload(&group);
    }
    static standin::Plugin num;
    static standin::Plugin group;
};

standin::Plugin ThreadedPlugins::num;
standin::Plugin ThreadedPlugins::group;

TEST_F(ThreadedPlugins, QindexNumAnswersAndLinesAsOneThread) {
    // Many repeats (duplicate lines) and few; keys and queries of both sizes.
    for (uint64_t pool : {uint64_t{1000}, uint64_t{1} << 40}) {
        for (size_t queries : {size_t{10}, kLarge}) {
            SCOPED_TRACE("pool " + std::to_string(pool) + " queries " + std::to_string(queries));
            std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, largeWords(pool, kLarge, pool)),
                                         makeWords(mxINT64_CLASS, largeWords(pool + 1, queries, 2 * pool))};
            const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
            const size_t held = standin::liveArrays();
            const Outputs one = callWith("1", num, 1, in);
            ASSERT_TRUE(one.ok) << one.errorId;
            for (const char* threads : {"2", "7"}) {
                SCOPED_TRACE(std::string("threads ") + threads);
                expectSameOutputs(one, callWith(threads, num, 1, in));
            }
            expectNothingLeft(held);
            for (mxArray* input : inputs) mxDestroyArray(input);
        }
    }
}

TEST_F(ThreadedPlugins, QindexNumThreadedQueriesOverFewKeys) {
    std::vector<mxArray*> inputs{makeWords(mxUINT64_CLASS, largeWords(3, 500, 400)),
                                 makeWords(mxUINT64_CLASS, largeWords(4, kLarge, 800))};
    const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
    const Outputs one = callWith("1", num, 1, in);
    ASSERT_TRUE(one.ok);
    EXPECT_FALSE(one.console.empty());
    expectSameOutputs(one, callWith("5", num, 1, in));
    for (mxArray* input : inputs) mxDestroyArray(input);
}

TEST_F(ThreadedPlugins, QgroupNumColumnsAsOneThread) {
    for (uint64_t pool : {uint64_t{50}, uint64_t{kLarge / 10}, uint64_t{1} << 40}) {
        SCOPED_TRACE("pool " + std::to_string(pool));
        const std::vector<uint64_t> values = largeWords(pool, kLarge, pool);
        std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, values), makeDouble(static_cast<double>(kLarge))};
        const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
        const Outputs one = callWith("1", group, 5, in);
        ASSERT_TRUE(one.ok) << one.errorId;
        expectSameOutputs(one, callWith("6", group, 5, in));
        expectSameOutputs(callWith("1", group, 3, in), callWith("3", group, 3, in));
        for (mxArray* input : inputs) mxDestroyArray(input);
    }
}

TEST_F(ThreadedPlugins, QgroupNumCapacityTooSmallAsOneThread) {
    std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, largeWords(9, kLarge, 5000)), makeDouble(4000)};
    const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
    const Outputs one = callWith("1", group, 5, in);
    EXPECT_FALSE(one.ok);
    EXPECT_EQ(one.errorId, "qgroupNum:capacityTooSmall");
    expectSameOutputs(one, callWith("4", group, 5, in));
    for (mxArray* input : inputs) mxDestroyArray(input);
}

// Texts of keys and queries, many misses (not-found lines) and repeats
// (duplicate lines) among them, and elements without text.
std::vector<Element> largeTexts(uint64_t seed, size_t count, uint64_t pool) {
    std::mt19937_64 random(seed);
    std::vector<Element> texts;
    for (size_t i = 0; i < count; ++i) {
        if (random() % 50 == 0) texts.push_back(random() % 2 ? kUnset : kNotText);
        else texts.push_back(T("t" + std::to_string(random() % pool) + (random() % 3 ? "" : "%s")));
    }
    return texts;
}

TEST_F(ThreadedPlugins, TextLookupsAnswerAndPrintAsOneThread) {
    // Few keys (the threaded query pass alone) and many (the threaded key
    // pass too), with repeats among them.
    for (const char* name : {"qindexTextRef", "qindexText"})
    for (size_t keys : {size_t{3000}, kLarge}) {
        SCOPED_TRACE(std::string(name) + " keys " + std::to_string(keys));
        standin::Plugin plugin = loadPlugin(name);
        std::vector<mxArray*> inputs{makeCell(largeTexts(1, keys, keys - keys / 8)),
                                     makeCell(largeTexts(2, kLarge, 2 * keys))};
        const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
        const size_t held = standin::liveArrays();
        const Outputs one = callWith("1", plugin, 1, in);
        ASSERT_TRUE(one.ok) << one.errorId;
        EXPECT_NE(one.console.find("not found"), std::string::npos);
        expectSameOutputs(one, callWith("6", plugin, 1, in));
        expectNothingLeft(held);
        {
            ThreadSetting setting("3");
            expectEveryFailedAllocationEndsCleanly(plugin, in, 3);
        }
        for (mxArray* input : inputs) mxDestroyArray(input);
        standin::unload(&plugin);
    }
}

// Every allocation of a threaded call failing in turn: the host's error ends
// the call with nothing left behind, and the next call answers as before.
TEST_F(ThreadedPlugins, EveryFailedAllocationOfAThreadedCallEndsCleanly) {
    ThreadSetting setting("4");
    std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, largeWords(21, kLarge, 3000)),
                                 makeWords(mxINT64_CLASS, largeWords(22, kLarge, 6000))};
    // The table, the chunks' counts, the lines of the repeats, the answers.
    expectEveryFailedAllocationEndsCleanly(num, {inputs[0], inputs[1]}, 3);
    std::vector<mxArray*> groupInputs{makeWords(mxINT64_CLASS, largeWords(23, kLarge, 3000)),
                                      makeDouble(static_cast<double>(kLarge))};
    const size_t held = standin::liveArrays();
    standin::failAllocation(0);
    standin::CallResult good = standin::call(group, 5, {groupInputs[0], groupInputs[1]});
    ASSERT_TRUE(good.ok);
    const uint64_t allocations = standin::countedAllocations();
    for (mxArray* output : good.outputs) mxDestroyArray(output);
    for (uint64_t n = 1; n <= allocations; ++n) {
        standin::failAllocation(n);
        standin::CallResult failed = standin::call(group, 5, {groupInputs[0], groupInputs[1]});
        ASSERT_FALSE(failed.ok) << "allocation " << n;
        ASSERT_EQ(failed.errorId, "standin:outOfMemory") << "allocation " << n;
        ASSERT_EQ(standin::liveBlocks(), 0u) << "allocation " << n;
        ASSERT_EQ(standin::liveArrays(), held) << "allocation " << n;
    }
    standin::failAllocation(0);
    for (mxArray* input : inputs) mxDestroyArray(input);
    for (mxArray* input : groupInputs) mxDestroyArray(input);
}

// A call large enough for threads asks the host's maxNumCompThreads once
// and uses no more threads than it says, whatever OMP_NUM_THREADS gives: at
// 1 the call runs on the caller's thread alone and answers as one thread; a
// call too small for threads never asks.
TEST_F(ThreadedPlugins, MaxNumCompThreadsBoundsACall) {
    const std::vector<uint64_t> values = largeWords(41, kLarge, kLarge / 10);
    std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, values), makeDouble(static_cast<double>(kLarge))};
    const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
    std::vector<mxArray*> small{makeWords(mxINT64_CLASS, {5, 7, 5}), makeDouble(3)};
    const std::vector<const mxArray*> few(small.begin(), small.end());

    const Outputs one = callWith("1", group, 5, in);
    standin::setMaxNumCompThreads(1);
    uint64_t asks = standin::maxNumCompThreadsAsks();
    ASSERT_TRUE(callWith("6", group, 5, few).ok);
    EXPECT_EQ(standin::maxNumCompThreadsAsks(), asks);
    expectSameOutputs(one, callWith("6", group, 5, in));
    EXPECT_EQ(standin::maxNumCompThreadsAsks(), asks + 1);
    standin::setMaxNumCompThreads(3);
    expectSameOutputs(one, callWith("6", group, 5, in));
    EXPECT_EQ(standin::maxNumCompThreadsAsks(), asks + 2);
    standin::setMaxNumCompThreads(0);
    for (mxArray* input : inputs) mxDestroyArray(input);
    for (mxArray* input : small) mxDestroyArray(input);
}

// The threads a call asked for `threads` runs on here: no more than the
// processors this process may use.
size_t threadsHere(size_t threads) {
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    size_t processors = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1) ++processors;
#else
    cpu_set_t set;
    const size_t processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
#endif
    return processors != 0 && processors < threads ? processors : threads;
}

// The threads of this process now.
size_t processThreads() {
    size_t count = 0;
#if defined(_WIN32)
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
#else
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* task = readdir(tasks))
            if (task->d_name[0] != '.') ++count;
        closedir(tasks);
    }
#endif
    return count;
}

#if defined(_WIN32)
// The process's threads once their count has stayed the same for half a
// second: the workers of a plug-in freed or idle leave 250 ms after its last
// region, later on a loaded machine.
size_t settledThreads() {
    size_t last = processThreads();
    for (int wait = 0, same = 0; wait < 200 && same < 10; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const size_t now = processThreads();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

// The most threads the process had while a call ran, counted every
// millisecond by a thread of the test's own (not counted): the workers of
// a call leave 250 ms after its last region, which a loaded machine may
// reach before the call's caller looks.
struct ThreadSampler {
    volatile LONG stop = 0;
    volatile LONG most = 0;
    HANDLE thread = nullptr;

    static DWORD WINAPI run(void* context) {
        auto* sampler = static_cast<ThreadSampler*>(context);
        while (InterlockedCompareExchange(&sampler->stop, 0, 0) == 0) {
            const LONG now = static_cast<LONG>(processThreads()) - 1;
            if (now > sampler->most) sampler->most = now;
            Sleep(1);
        }
        return 0;
    }
    void start() { thread = CreateThread(nullptr, 0, &ThreadSampler::run, this, 0, nullptr); }
    size_t finish() {
        InterlockedExchange(&stop, 1);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        const size_t now = processThreads();
        return now > static_cast<size_t>(most) ? now : static_cast<size_t>(most);
    }
};
#endif

// A threaded call runs on as many threads as OMP_NUM_THREADS gives, up to the
// processors here (they wait for the plug-in's next call), answers as one
// thread, and once the
// plug-in is unloaded none of its threads is left; on Windows, where they
// leave a while after the last call, the plug-in's module is then gone from
// the process too.
TEST(ThreadedPluginLife, ThreadsRunTheCallAndLeaveWithThePlugin) {
#if defined(_WIN32)
    const size_t base = settledThreads();
#else
    // A thread started and joined first: a sanitizer's runtime starts a
    // thread of its own with the process's first, which then counts in
    // base; the joined thread's own entry may stay a moment after the join.
    std::thread([] {}).join();
    size_t base = processThreads();
    for (int wait = 0, same = 0; wait < 200 && same < 5; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const size_t now = processThreads();
        same = now == base ? same + 1 : 0;
        base = now;
    }
#endif
    ASSERT_GT(base, 0u);
    standin::Plugin group = loadPlugin("qgroupNum");
    const std::vector<uint64_t> values = largeWords(31, kLarge, kLarge / 10);
    std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, values), makeDouble(static_cast<double>(kLarge))};
    const std::vector<const mxArray*> in(inputs.begin(), inputs.end());
    const Outputs one = callWith("1", group, 5, in);
    ASSERT_TRUE(one.ok) << one.errorId;
    EXPECT_EQ(processThreads(), base);
#if !defined(_WIN32)
    // With the host's maxNumCompThreads at 1, no worker starts.
    standin::setMaxNumCompThreads(1);
    expectSameOutputs(one, callWith("6", group, 5, in));
    standin::setMaxNumCompThreads(0);
    EXPECT_EQ(processThreads(), base);
#endif
#if defined(_WIN32)
    // wine's own threads come and go: a count that falls short is taken
    // again, from a settled count, up to three times; a pool that never
    // starts its workers falls short every time.
    Outputs many;
    size_t settled = base, seen = 0;
    for (int attempt = 0; attempt < 3 && seen < settled + threadsHere(6) - 1; ++attempt) {
        settled = settledThreads();
        ThreadSampler sampler;
        sampler.start();
        ASSERT_NE(sampler.thread, nullptr);
        many = callWith("6", group, 5, in);
        seen = sampler.finish();
    }
    EXPECT_GE(seen, settled + threadsHere(6) - 1);
#else
    const Outputs many = callWith("6", group, 5, in);
    EXPECT_GE(processThreads(), base + threadsHere(6) - 1);
#endif
    expectSameOutputs(one, many);
    for (mxArray* input : inputs) mxDestroyArray(input);
    standin::unload(&group);
#if defined(_WIN32)
    bool loaded = true;
    for (int wait = 0; wait < 200 && loaded; ++wait) {
        loaded = GetModuleHandleA("qgroupNum" QINDEX_PLUGIN_SUFFIX) != nullptr;
        if (loaded) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(loaded) << "the plug-in is still loaded 10 s after it was freed";
    EXPECT_LE(settledThreads(), base);
#else
    // Every worker is joined by the unload; a joined thread's entry may stay
    // a moment after the join, so the count is given a second to fall back.
    size_t after = processThreads();
    for (int wait = 0; wait < 200 && after > base; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        after = processThreads();
    }
    EXPECT_EQ(after, base);
#endif
}

}  // namespace
