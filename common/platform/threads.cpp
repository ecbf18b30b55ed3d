// The threads of the threaded regions: a pool of worker threads kept for the
// session, a small layer over the system's own threads (POSIX threads on
// Linux and macOS, Win32 threads on Windows), and the claims of a phase's
// blocks. The one file that names the system's threads. It raises nothing:
// a thread the system cannot start is a return code, and the region goes on
// without.
//
// The pool. Worker k (1 to kMostThreads - 1) is started the first time a
// region asks for k + 1 threads and then waits for blocks to claim. A region
// takes the pool (one region at a time: another, nested or on another
// thread, runs on its caller alone), starts the workers it lacks and says
// how many of them are its team; its own code then runs on the caller's
// thread. A phase is opened by the caller: it writes what the phase runs,
// then the claim word (the phase's number and its blocks not yet claimed),
// wakes two of the team's workers if they sleep, each of which wakes two
// more while blocks are left to claim (each worker sleeps on its own, so the
// others sleep on), and claims blocks itself. A block is claimed by a compare-and-swap of the claim
// word, so a claim is always of the phase it was seen in; whoever claims a
// block runs it and counts it done. The caller, having found no block left,
// waits only for the blocks still running: a worker that comes late finds
// nothing and goes back to its wait, having touched nothing of the call. No
// worker reads anything of a phase but while it holds one of its blocks, so
// the region ends as soon as its last phase does.
//
// Every wait of the threads is one helper, waitUntil: it looks at a word
// again and again for a few hundred microseconds (giving its processor away
// in between), then sleeps until woken. Between regions no lock of the pool
// is held, so a host error raised on the caller's thread between two regions
// (a longjmp through the gateway) leaves nothing locked.
//
// The end of the pool. On Linux and macOS the pool is a static object whose
// destructor, run when the plug-in is unloaded (dlclose) or the host exits,
// ends every worker and joins it. On Windows a DLL's destructors run under
// the loader's lock, where no thread can end, so each worker holds a
// reference to the plug-in's module instead and, after kLingerMs without a
// block to claim (or when the pool ends), leaves through
// FreeLibraryAndExitThread: a plug-in the host has freed stays loaded until
// its last worker has left, and no worker ever runs in an unloaded plug-in.
#include "platform/threads.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#if defined(__linux__)
#include <fcntl.h>
#include <time.h>
#endif
#endif

namespace {

// A thread count set in the environment variable `name`, read as GNU's
// nproc (and so Octave's nproc) and the OpenMP runtime read it: a number of
// decimal digits with white space around it, alone or first in a list of
// numbers separated by commas. 0 where the variable is unset or holds
// anything else ("1e3", "4abc", "-3", "+2", an empty text) or 0.
unsigned threadSetting(const char* name) {
    const char* text = std::getenv(name);
    if (!text) return 0;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (space(*text)) ++text;
    if (*text < '0' || *text > '9') return 0;
    unsigned long count = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        count = count * 10 + static_cast<unsigned long>(*text - '0');
        if (count > kMostThreads) count = kMostThreads;
    }
    while (space(*text)) ++text;
    return *text == '\0' || *text == ',' ? static_cast<unsigned>(count) : 0;
}

// ---- the system's threads --------------------------------------------------

#if defined(_WIN32)

using OsLock = SRWLOCK;
using OsCondition = CONDITION_VARIABLE;
#define QINDEX_OS_LOCK_INIT SRWLOCK_INIT
#define QINDEX_OS_CONDITION_INIT CONDITION_VARIABLE_INIT
using OsThread = HANDLE;

void osLock(OsLock* lock) { AcquireSRWLockExclusive(lock); }
void osUnlock(OsLock* lock) { ReleaseSRWLockExclusive(lock); }
// Sleeps on a condition, the lock held, until woken (or for no reason), or
// until `milliseconds` have run out when not 0: then false.
bool osSleep(OsCondition* condition, OsLock* lock, unsigned milliseconds) {
    return SleepConditionVariableSRW(condition, lock, milliseconds != 0 ? milliseconds : INFINITE, 0) != 0;
}
void osWakeAll(OsCondition* condition) { WakeAllConditionVariable(condition); }
void osWakeOne(OsCondition* condition) { WakeConditionVariable(condition); }
void osYield() { SwitchToThread(); }
void osPause(unsigned microseconds) { Sleep((microseconds + 999) / 1000); }

unsigned osProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    unsigned count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1) ++count;
    if (count == 0) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        count = static_cast<unsigned>(info.dwNumberOfProcessors);
    }
    return count;
}

#else

using OsLock = pthread_mutex_t;
using OsCondition = pthread_cond_t;
#define QINDEX_OS_LOCK_INIT PTHREAD_MUTEX_INITIALIZER
#define QINDEX_OS_CONDITION_INIT PTHREAD_COND_INITIALIZER
using OsThread = pthread_t;

void osLock(OsLock* lock) { pthread_mutex_lock(lock); }
void osUnlock(OsLock* lock) { pthread_mutex_unlock(lock); }
// Sleeps on a condition, the lock held, until woken (or for no reason). Only
// the Windows workers sleep for a time (kLingerMs): here it is always 0.
bool osSleep(OsCondition* condition, OsLock* lock, unsigned) {
    pthread_cond_wait(condition, lock);
    return true;
}
void osWakeOne(OsCondition* condition) { pthread_cond_signal(condition); }
void osYield() { sched_yield(); }
void osPause(unsigned microseconds) { usleep(microseconds); }

unsigned osProcessors() {
    unsigned count = 0;
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) count = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    if (count == 0) {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        if (online > 0) count = online < kMostThreads ? static_cast<unsigned>(online) : kMostThreads;
    }
    return count;
}

#endif

// ---- the pool ---------------------------------------------------------------

#if defined(_WIN32) || defined(__linux__)
// The stack a worker reserves: its blocks' frames are small (some tens of
// words), so the idle pools of a session's plug-ins reserve little of a
// user's memory limit.
constexpr size_t kWorkerStackBytes = size_t{256} << 10;
#endif

// How often a waiting thread looks before it sleeps: a few hundred
// microseconds. A block of a large input takes tens of microseconds or more,
// and the phases and regions of one call follow each other closely.
constexpr int kLooks = 2000;
// Looks before the first yield of the processor.
constexpr int kLooksBeforeYield = 64;
// The caller of an armed call waits for its phase's last blocks in rounds of
// kStopLooks looks and a pause of kStopPauseUs, asking the host's poll in
// between (see callStopArm).
constexpr int kStopLooks = 256;
constexpr unsigned kStopPauseUs = 200;
#if defined(_WIN32)
// How long a Windows worker waits for a block before it leaves.
constexpr unsigned kLingerMs = 250;
#endif

// The claim word: a phase's number in the high half, its blocks not yet
// claimed in the low half. A phase of more blocks runs as several.
constexpr uint64_t kUnclaimedMask = 0xffffffffu;
constexpr size_t kMostBlocksOfPhase = 0xffffffffu;

// Where a thread sleeps until a word changes: its waker, having changed the
// word, wakes it when it sleeps. One thread sleeps in each.
// Each has its own lock, so that the wakes of one phase's workers, and their
// returns from sleep, never queue on one another's lock.
struct Waiters {
    OsLock lock = QINDEX_OS_LOCK_INIT;
    OsCondition wake = QINDEX_OS_CONDITION_INIT;
    // Set, under the lock, for as long as the thread sleeps or is about to;
    // read by its waker without the lock.
    Atomic<unsigned> sleeping{0};
};

// A worker's own words, on cache lines of their own, so that no other
// worker's writes slow its looks.
struct alignas(64) WorkerRecord {
    // Moved on by the pool's end, to end the worker.
    Atomic<uint64_t> go{0};
    // The go count the worker has seen when it starts (set before its start).
    uint64_t seenAtStart = 0;
    // Where the worker sleeps while there is nothing for it to claim: each
    // its own, so that a phase wakes only the workers it can use.
    Waiters waiters;
    // Under the pool's lock: whether the worker runs.
    bool alive = false;
    OsThread thread{};
};

struct Pool {
    // The phase that runs: written by the region's caller before it opens
    // the phase, read by a thread only while it holds one of its blocks, so
    // on a cache line the claims do not write.
    alignas(64) void (*run)(void*, size_t) = nullptr;
    void* context = nullptr;
    size_t first = 0;   // the phase's first block, of the forEach it is part of
    size_t blocks = 0;  // its blocks
    // Under lock, and seen by a worker whose go counter moves: the pool ends.
    bool quit = false;

    // The claim word of the open phase.
    alignas(64) Atomic<uint64_t> claims{0};
    // The workers of the region that runs, the caller's thread included:
    // worker k claims only while k is below it.
    Atomic<unsigned> team{0};
    // Regions run so far (the hold hook's count).
    Atomic<uint64_t> regions{0};

    // The blocks of the open phase done so far.
    alignas(64) Atomic<size_t> done{0};
    // Where the caller waits for them.
    Waiters doneWaiters;

    // Taken (1) by the region that runs, for its whole time.
    alignas(64) Atomic<unsigned> busy{0};
    // Workers not asleep: the threads of the pool the system may be running.
    Atomic<unsigned> awake{0};
    // The lock of the workers' starts and ends.
    OsLock lock = QINDEX_OS_LOCK_INIT;
#if defined(_WIN32)
    OsCondition leftWake = QINDEX_OS_CONDITION_INIT;
    unsigned live = 0;  // under lock: the workers that run
#endif

    // The test hooks, under lock: the start that fails, counted from its
    // setting; then the workers held back and for how long.
    unsigned failStartAt = 0;
    unsigned startsCounted = 0;
    Atomic<unsigned> holdWorkers{0};
    Atomic<unsigned> holdMicroseconds{0};

    WorkerRecord records[kMostThreads];

    void endWorkers();
#if !defined(_WIN32)
    ~Pool() { endWorkers(); }
#endif
};

Pool pool;

// The call's stop (see callStopArm): the host's poll, asked on the caller's
// thread only, and the stop every thread of the call reads.
bool (*stopPoll)() = nullptr;
Atomic<unsigned> stopSet{0};
// Set by the caller while a phase of its team runs: then workers run blocks,
// and callStopped only reads the stop, the caller asking the poll at its
// claims and waits instead. Outside a phase only the caller's thread runs
// anything of the call, so there callStopped asks the poll itself.
Atomic<unsigned> inPhase{0};

// The one wait of the threads, for ready() to hold: it looks kLooks times
// (giving the processor away after the first kLooksBeforeYield), then sleeps
// in `waiters` under their lock until its waker, having made ready()
// hold, wakes it; a sleep of a Windows worker ends after `milliseconds` when
// not 0. False only when they ran out before ready() held. ready() reads its
// words in sequential order, so that it and wake() never miss each other.
// A worker counts itself out of the pool's awake threads while it sleeps.
template <class Ready>
bool waitUntil(Waiters* waiters, const Ready& ready, bool worker, unsigned milliseconds = 0) {
    for (int look = 0; look < kLooks; ++look) {
        if (ready()) return true;
        if (look >= kLooksBeforeYield) osYield();
    }
    osLock(&waiters->lock);
    waiters->sleeping.store(1, kAtomicSeqCst);
    if (worker) pool.awake.fetchSub(1, kAtomicRelaxed);
    bool held = ready();
    while (!held && osSleep(&waiters->wake, &waiters->lock, milliseconds)) held = ready();
    if (worker) pool.awake.fetchAdd(1, kAtomicRelaxed);
    waiters->sleeping.store(0, kAtomicRelaxed);
    osUnlock(&waiters->lock);
    return held;
}

// Looks for ready() `looks` times, giving the processor away after the
// first kLooksBeforeYield, and never sleeps: whether it held.
template <class Ready>
bool waitUntilFor(const Ready& ready, int looks) {
    for (int look = 0; look < looks; ++look) {
        if (ready()) return true;
        if (look >= kLooksBeforeYield) osYield();
    }
    return ready();
}

// Wakes the thread of `waiters` if it sleeps, once its word has changed (in
// sequential order).
void wake(Waiters* waiters) {
    if (waiters->sleeping.load(kAtomicSeqCst) == 0) return;
    // Under its lock, the sleeper is in its sleep, or past its last look.
    osLock(&waiters->lock);
    osWakeOne(&waiters->wake);
    osUnlock(&waiters->lock);
}

// Claims a block of the open phase: true with its number, within the
// phase's forEach, in *block.
bool claimBlock(size_t* block) {
    uint64_t word = pool.claims.load(kAtomicRelaxed);
    while ((word & kUnclaimedMask) != 0) {
        if (pool.claims.compareExchange(word, word - 1, kAtomicAcquire)) {
            *block = pool.first + (pool.blocks - static_cast<size_t>(word & kUnclaimedMask));
            return true;
        }
    }
    return false;
}

// Wakes the workers that thread k wakes in a phase of `blocks` blocks, when
// they sleep: 2k + 1 and 2k + 2, of the team and of the first `blocks`
// threads (no more can have a block). The wakes spread down a tree, so the
// caller pays for two of them, and a phase whose blocks all go before they
// come wakes no more.
void wakeFrom(unsigned k, size_t blocks) {
    const size_t team = pool.team.load(kAtomicRelaxed);
    const size_t most = blocks < team ? blocks : team;
    for (size_t child = 2 * size_t{k} + 1; child <= 2 * size_t{k} + 2; ++child)
        if (child < most) wake(&pool.records[child].waiters);
}

// Runs a claimed block and counts it done; the one that does the phase's
// last wakes the caller if it sleeps. Nothing of the phase is read once it
// is counted.
void runBlock(size_t block) {
    const size_t blocks = pool.blocks;
    // A stopped call's blocks are counted done without being run.
    if (stopSet.load(kAtomicRelaxed) == 0) pool.run(pool.context, block);
    if (pool.done.fetchAdd(1, kAtomicSeqCst) + 1 == blocks) wake(&pool.doneWaiters);
}

#if defined(_WIN32)
// Leaves the pool, under its lock, and ends the thread, dropping its
// reference to the plug-in's module.
[[noreturn]] void leave(WorkerRecord* record) {
    record->alive = false;
    --pool.live;
    pool.awake.fetchSub(1, kAtomicRelaxed);
    osWakeAll(&pool.leftWake);
    osUnlock(&pool.lock);
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&runBlock), &module);
    FreeLibraryAndExitThread(module, 0);
}
#endif

// A worker's life: wait until the open phase has a block for it (it is of
// the region's team and a block is unclaimed), claim and run blocks while
// there are, and again, until the pool ends.
void workerLoop(WorkerRecord* record) {
    const unsigned worker = static_cast<unsigned>(record - pool.records);
    const uint64_t seen = record->seenAtStart;
    uint64_t heldIn = 0;  // the last region in which the hold hook held it
    const auto ending = [&] { return record->go.load(kAtomicSeqCst) != seen; };
    const auto claimable = [&] {
        return (pool.claims.load(kAtomicSeqCst) & kUnclaimedMask) != 0 && worker < pool.team.load(kAtomicSeqCst);
    };
    const auto ready = [&] { return ending() || claimable(); };
    for (;;) {
#if defined(_WIN32)
        if (!waitUntil(&record->waiters, ready, true, kLingerMs)) {
            // Nothing to claim for kLingerMs: the worker leaves, unless
            // something came since.
            osLock(&pool.lock);
            if (!ready()) leave(record);
            osUnlock(&pool.lock);
        }
#else
        waitUntil(&record->waiters, ready, true);
#endif
        if (ending()) {
#if defined(_WIN32)
            osLock(&pool.lock);
            leave(record);
#else
            return;
#endif
        }
        size_t block = 0;
        while (worker < pool.team.load(kAtomicRelaxed) && claimBlock(&block)) {
            if (worker <= pool.holdWorkers.load(kAtomicRelaxed)) {
                const uint64_t region = pool.regions.load(kAtomicRelaxed);
                if (region != heldIn) {
                    heldIn = region;
                    osPause(pool.holdMicroseconds.load(kAtomicRelaxed));
                }
            }
            // Still blocks to claim: the worker's part of the wakes.
            if ((pool.claims.load(kAtomicRelaxed) & kUnclaimedMask) != 0) wakeFrom(worker, pool.blocks);
            runBlock(block);
        }
    }
}

#if defined(_WIN32)
DWORD WINAPI workerMain(void* record) {
    workerLoop(static_cast<WorkerRecord*>(record));
    return 0;
}

// Starts worker k under the pool's lock, holding a reference to the module
// for it; false when the system gives no thread.
bool startWorker(unsigned k) {
    WorkerRecord* record = &pool.records[k];
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&workerMain),
                            &module))
        return false;
    record->seenAtStart = record->go.load(kAtomicRelaxed);
    pool.awake.fetchAdd(1, kAtomicRelaxed);
    HANDLE thread = CreateThread(nullptr, kWorkerStackBytes, &workerMain, record,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        pool.awake.fetchSub(1, kAtomicRelaxed);
        FreeLibrary(module);
        return false;
    }
    CloseHandle(thread);
    record->alive = true;
    ++pool.live;
    return true;
}
#else
void* workerMain(void* record) {
    workerLoop(static_cast<WorkerRecord*>(record));
    pool.awake.fetchSub(1, kAtomicRelaxed);
    return nullptr;
}

bool startWorker(unsigned k) {
    WorkerRecord* record = &pool.records[k];
    record->seenAtStart = record->go.load(kAtomicRelaxed);
    pool.awake.fetchAdd(1, kAtomicRelaxed);
#if defined(__linux__)
    // A small stack: the default is the process's stack limit, often 8 MiB
    // of address space a thread, where a worker needs little.
    pthread_attr_t attributes;
    int failed = pthread_attr_init(&attributes);
    if (failed == 0) {
        pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
        failed = pthread_create(&record->thread, &attributes, &workerMain, record);
        pthread_attr_destroy(&attributes);
    }
#else
    // macOS gives a thread 512 KiB of stack already.
    const int failed = pthread_create(&record->thread, nullptr, &workerMain, record);
#endif
    if (failed != 0) {
        pool.awake.fetchSub(1, kAtomicRelaxed);
        return false;
    }
    record->alive = true;
    return true;
}
#endif

// Ends every worker of the pool, moving its go counter on with quit set, and
// waits until each has left; the next region starts the ones it needs.
// Called with no region running.
void Pool::endWorkers() {
    osLock(&lock);
    quit = true;
    for (WorkerRecord& record : records) {
        if (!record.alive) continue;
        record.go.fetchAdd(1, kAtomicSeqCst);
        wake(&record.waiters);
    }
#if defined(_WIN32)
    while (live != 0) osSleep(&leftWake, &lock, 0);
    quit = false;
    osUnlock(&lock);
#else
    osUnlock(&lock);
    for (WorkerRecord& record : records) {
        if (!record.alive) continue;
        pthread_join(record.thread, nullptr);
        record.alive = false;
    }
    osLock(&lock);
    quit = false;
    osUnlock(&lock);
#endif
}

// ---- the processors other work leaves free ---------------------------------

#if defined(__linux__)
// How long a reading of the system's run queue serves: a call that takes
// threads runs for a millisecond or more, and a busy machine stays busy for
// longer than a few of them.
constexpr uint64_t kLoadReadingNs = 5000000;
// The fewest free processors for which a call takes threads at all: a
// threaded path does more work in all than the one-thread path (the
// partitioned build's count and scatter, the texts' views), so that two
// threads barely gain when both run and lose when the second one waits for
// a processor; the run queue is also only a moment's reading.
constexpr unsigned kLeastFreeForThreads = 3;

uint64_t nowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// The threads the system runs or has ready to run now, the caller's
// included: the first number of /proc/loadavg's fourth field ("4/250");
// 0 where it cannot be read.
unsigned runningThreads() {
    const int file = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    char text[128];
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    if (length <= 0) return 0;
    text[length] = '\0';
    const char* at = text;
    for (int field = 0; field < 3; ++field) {
        while (*at != '\0' && *at != ' ') ++at;
        while (*at == ' ') ++at;
    }
    unsigned long count = 0;
    if (*at < '0' || *at > '9') return 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        count = count * 10 + static_cast<unsigned long>(*at - '0');
        if (count > 1000000) return 0;
    }
    return *at == '/' ? static_cast<unsigned>(count) : 0;
}

// False when OMP_DYNAMIC says "false" (in any case, with white space around
// it), as OpenMP reads it: the thread count is then taken as it is, however
// busy the machine.
bool dynamicThreads() {
    const char* text = std::getenv("OMP_DYNAMIC");
    if (!text) return true;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (space(*text)) ++text;
    const char* word = "false";
    for (; *word != '\0'; ++word, ++text)
        if ((*text | 0x20) != *word) return true;
    while (space(*text)) ++text;
    return *text != '\0';
}

// The last reading and when it was taken, with the processors this process
// may run on then; two host threads may ask at once.
Atomic<uint64_t> loadReadAt{0};
Atomic<unsigned> loadRunning{0};
Atomic<unsigned> loadAllowed{0};
#endif

}  // namespace

unsigned hostThreadCount() {
    // nproc's rule (OMP_NUM_THREADS, else the processors, and no more than
    // OMP_THREAD_LIMIT), then never more threads than the processors this
    // process may run on, nor than kMostThreads.
    unsigned processors = osProcessors();
    if (processors == 0) processors = 1;
    unsigned count = threadSetting("OMP_NUM_THREADS");
    if (count == 0) count = processors;
    const unsigned limit = threadSetting("OMP_THREAD_LIMIT");
    if (limit != 0 && limit < count) count = limit;
    if (count > processors) count = processors;
    return count < kMostThreads ? count : kMostThreads;
}

unsigned threadsFree(unsigned threads) {
#if defined(__linux__)
    if (threads <= 1 || !dynamicThreads()) return threads;
    const uint64_t now = nowNs();
    const uint64_t readAt = loadReadAt.load(kAtomicAcquire);
    unsigned running = loadRunning.load(kAtomicRelaxed);
    unsigned allowed = loadAllowed.load(kAtomicRelaxed);
    if (readAt == 0 || now - readAt > kLoadReadingNs) {
        running = runningThreads();
        allowed = osProcessors();
        loadRunning.store(running, kAtomicRelaxed);
        loadAllowed.store(allowed, kAtomicRelaxed);
        loadReadAt.store(now != 0 ? now : 1, kAtomicRelease);
    }
    if (running == 0) return threads;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online <= 0) return threads;
    // The others' threads: all that run but the caller's and the pool's own
    // (those that spin, or have just been woken).
    const unsigned ours = 1 + pool.awake.load(kAtomicRelaxed);
    const unsigned others = running > ours ? running - ours : 0;
    const unsigned free = processorsFree(others, static_cast<unsigned>(online), allowed);
    if (free < kLeastFreeForThreads) return 1;
    return free < threads ? free : threads;
#else
    return threads;
#endif
}

unsigned processorsFree(unsigned others, unsigned online, unsigned allowed) {
    if (online == 0) return 1;
    if (allowed == 0 || allowed > online) allowed = online;
    const uint64_t busy = (uint64_t{others} * allowed + online - 1) / online;
    return busy < allowed ? allowed - static_cast<unsigned>(busy) : 1;
}

void callStopArm(bool (*pending)()) {
    stopPoll = pending;
    stopSet.store(0, kAtomicRelaxed);
}

bool callStopped() {
    if (stopSet.load(kAtomicRelaxed) != 0) return true;
    if (!stopPoll || inPhase.load(kAtomicRelaxed) != 0 || !stopPoll()) return false;
    stopSet.store(1, kAtomicRelaxed);
    return true;
}

void teamFailThreadStart(unsigned nth) {
    // The pool's workers are ended, so that the next region starts its own.
    if (pool.busy.exchange(1, kAtomicAcquire) == 0) {
        pool.endWorkers();
        pool.busy.store(0, kAtomicRelease);
    }
    osLock(&pool.lock);
    pool.startsCounted = 0;
    pool.failStartAt = nth;
    osUnlock(&pool.lock);
}

void teamHoldWorkers(unsigned workers, unsigned microseconds) {
    pool.holdMicroseconds.store(microseconds, kAtomicRelaxed);
    pool.holdWorkers.store(microseconds != 0 ? workers : 0, kAtomicRelaxed);
}

// The caller's look at the armed poll during a phase (see inPhase).
void askStopPoll() {
    if (stopPoll && stopSet.load(kAtomicRelaxed) == 0 && stopPoll()) stopSet.store(1, kAtomicRelaxed);
}

void teamPhase(void (*run)(void*, size_t), void* context, size_t count) {
    inPhase.store(1, kAtomicRelaxed);
    for (size_t first = 0; first < count; first += kMostBlocksOfPhase) {
        const size_t blocks = count - first < kMostBlocksOfPhase ? count - first : kMostBlocksOfPhase;
        // Every block of the phase before is done and counted, and no thread
        // reads this phase's words until it has claimed one of its blocks.
        pool.run = run;
        pool.context = context;
        pool.first = first;
        pool.blocks = blocks;
        pool.done.store(0, kAtomicRelaxed);
        const uint64_t phase = (pool.claims.load(kAtomicRelaxed) >> 32) + 1;
        pool.claims.store((phase << 32) | blocks, kAtomicSeqCst);
        // Of the team's workers, those the blocks can use and that sleep are
        // woken, down a tree from the caller's thread; those that look find
        // the phase themselves.
        wakeFrom(0, blocks);
        size_t block = 0;
        while (claimBlock(&block)) {
            askStopPoll();
            runBlock(block);
        }
        const auto phaseDone = [&] { return pool.done.load(kAtomicSeqCst) == blocks; };
        if (!stopPoll) {
            waitUntil(&pool.doneWaiters, phaseDone, false);
            continue;
        }
        // An armed call's caller looks at its poll while the last blocks
        // run, a few hundred microseconds apart, and so never sleeps through
        // an interrupt: the running blocks see the stop at their next look.
        while (!waitUntilFor(phaseDone, kStopLooks)) {
            askStopPoll();
            osPause(kStopPauseUs);
        }
    }
    inPhase.store(0, kAtomicRelaxed);
}

unsigned teamRunWith(unsigned threads, void (*work)(void*, Team&), void* context) {
    if (threads > kMostThreads) threads = kMostThreads;
    // One thread, or the pool taken by another region: the caller alone.
    if (threads <= 1 || pool.busy.exchange(1, kAtomicAcquire) != 0) {
        Team team(false);
        work(context, team);
        return 1;
    }
    osLock(&pool.lock);
    unsigned count = 1;
    for (; count < threads; ++count) {
        if (pool.records[count].alive) continue;
        if (++pool.startsCounted == pool.failStartAt) break;
        if (!startWorker(count)) break;
    }
    osUnlock(&pool.lock);
    pool.regions.fetchAdd(1, kAtomicRelaxed);
    pool.team.store(count, kAtomicSeqCst);

    Team team(count > 1);
    work(context, team);

    pool.team.store(0, kAtomicRelaxed);
    pool.busy.store(0, kAtomicRelease);
    return count;
}
