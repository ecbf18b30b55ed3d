// The threads of the threaded regions: a pool of worker threads kept for the
// session, a small layer over the system's own threads (POSIX threads on
// Linux and macOS, Win32 threads on Windows), and the wait between phases.
// The one file that names the system's threads. It raises nothing: a thread
// the system cannot start is a return code, and the region goes on without.
//
// The pool. Worker k (1 to kMostThreads - 1) is started the first time a
// region asks for k + 1 threads and then waits for the next region: it looks
// at its go counter again and again for a few hundred microseconds (giving
// its processor away in between), then sleeps until woken. A region takes
// the pool (one region at a time: another, nested or on another thread, runs
// on its caller alone), starts the workers it lacks, hands them the work by
// moving their go counters on, runs worker 0's part on the caller's thread
// and waits until every worker is done with it. Between regions no lock of
// the pool is held, so a host error raised on the caller's thread between
// two regions (a longjmp through the gateway) leaves nothing locked, and no
// worker touches anything of a call but inside a region.
//
// The end of the pool. On Linux and macOS the pool is a static object whose
// destructor, run when the plug-in is unloaded (dlclose) or the host exits,
// ends every worker and joins it. On Windows a DLL's destructors run under
// the loader's lock, where no thread can end, so each worker holds a
// reference to the plug-in's module instead and, after kLingerMs without a
// region, leaves through FreeLibraryAndExitThread: a plug-in the host has
// freed stays loaded until its last worker has left, and no worker ever runs
// in an unloaded plug-in.
#include "platform/threads.h"

#include <cstdlib>
#include <cstring>

#if !defined(QINDEX_NO_THREADS)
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
#endif
#endif

namespace {

// The first number of OMP_NUM_THREADS, or 0 when it names none.
[[maybe_unused]] unsigned ompThreads() {
#if defined(QINDEX_NO_THREADS)
    return 0;
#else
    const char* text = std::getenv("OMP_NUM_THREADS");
    if (!text) return 0;
    unsigned long count = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        count = count * 10 + static_cast<unsigned long>(*text - '0');
        if (count > kMostThreads) count = kMostThreads;
    }
    return static_cast<unsigned>(count);
#endif
}

}  // namespace

#if defined(QINDEX_NO_THREADS)

unsigned hostThreadCount() {
    return 1;
}

void teamFailThreadStart(unsigned) {}

void teamWait(TeamShared*) {}

unsigned teamRunWith(unsigned, void (*work)(void*, Team&), void* context) {
    TeamShared shared{};
    Team team(&shared, 0, 1);
    work(context, team);
    return 1;
}

#else

namespace {

// ---- the system's threads --------------------------------------------------

#if defined(_WIN32)

using OsLock = SRWLOCK;
using OsCondition = CONDITION_VARIABLE;
#define QINDEX_OS_LOCK_INIT SRWLOCK_INIT
#define QINDEX_OS_CONDITION_INIT CONDITION_VARIABLE_INIT
using OsThread = HANDLE;

void osLock(OsLock* lock) { AcquireSRWLockExclusive(lock); }
void osUnlock(OsLock* lock) { ReleaseSRWLockExclusive(lock); }
void osWait(OsCondition* condition, OsLock* lock) { SleepConditionVariableSRW(condition, lock, INFINITE, 0); }
// False when the time ran out.
bool osWaitFor(OsCondition* condition, OsLock* lock, unsigned milliseconds) {
    return SleepConditionVariableSRW(condition, lock, milliseconds, 0) != 0;
}
void osWakeAll(OsCondition* condition) { WakeAllConditionVariable(condition); }
void osWakeOne(OsCondition* condition) { WakeConditionVariable(condition); }
void osYield() { SwitchToThread(); }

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
void osWait(OsCondition* condition, OsLock* lock) { pthread_cond_wait(condition, lock); }
void osWakeAll(OsCondition* condition) { pthread_cond_broadcast(condition); }
void osWakeOne(OsCondition* condition) { pthread_cond_signal(condition); }
void osYield() { sched_yield(); }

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

// How often a waiting thread looks before it sleeps: a few hundred
// microseconds. A phase of a large input takes milliseconds and its workers
// end within microseconds of each other, and the regions of one call follow
// each other closely.
constexpr int kLooks = 2000;
// Looks before the first yield of the processor.
constexpr int kLooksBeforeYield = 64;
#if defined(_WIN32)
// How long a Windows worker waits for a region before it leaves.
constexpr unsigned kLingerMs = 250;
#endif

struct Slot {
    // Moved on by the caller to hand the worker a region.
    Atomic<uint64_t> go{0};
    // The go count the worker has seen when it starts (set before its start).
    uint64_t seenAtStart = 0;
    // Under the pool's lock: whether the worker runs.
    bool alive = false;
    OsThread thread{};
};

// The wait between phases: a count of workers still to come and a
// generation, so that a worker that comes again waits for the next round.
// The last to come moves the generation on under the lock, so that no
// sleeper misses it.
struct Phases {
    OsLock lock = QINDEX_OS_LOCK_INIT;
    OsCondition wake = QINDEX_OS_CONDITION_INIT;
    unsigned workers = 0;   // set before the region's workers start
    unsigned sleepers = 0;  // under lock
    Atomic<unsigned> arrived{0};
    Atomic<uint64_t> generation{0};
};

struct Pool {
    // Taken by the region that runs, for its whole time.
    Atomic<bool> busy{false};

    // The lock and the sleep of the idle workers, and of a caller waiting for
    // the end of a region.
    OsLock lock = QINDEX_OS_LOCK_INIT;
    OsCondition goWake = QINDEX_OS_CONDITION_INIT;
    OsCondition doneWake = QINDEX_OS_CONDITION_INIT;
    unsigned sleepers = 0;     // under lock
    bool callerWaits = false;  // under lock
    bool quit = false;         // under lock
#if defined(_WIN32)
    OsCondition leftWake = QINDEX_OS_CONDITION_INIT;
    unsigned live = 0;  // under lock: the workers that run
#endif

    // The region the workers run, written before their go counters move.
    void (*work)(void*, Team&) = nullptr;
    void* context = nullptr;
    TeamShared* shared = nullptr;
    unsigned workers = 0;
    // The workers still in the region.
    Atomic<unsigned> remaining{0};

    // The wait between phases of the region that runs.
    Phases phases;

    // The test hook: the start that fails, counted from its setting.
    Atomic<unsigned> failStartAt{0};
    Atomic<unsigned> startsCounted{0};

    Slot slots[kMostThreads];

    void endWorkers();
#if !defined(_WIN32)
    ~Pool() { endWorkers(); }
#endif
};

Pool pool;

void finishRegion() {
    if (pool.remaining.fetch_sub(1, kAtomicAcqRel) != 1) return;
    osLock(&pool.lock);
    if (pool.callerWaits) osWakeOne(&pool.doneWake);
    osUnlock(&pool.lock);
}

#if defined(_WIN32)
// Leaves the pool, under its lock, and ends the thread, dropping its
// reference to the plug-in's module.
[[noreturn]] void leave(Slot* slot) {
    slot->alive = false;
    --pool.live;
    osWakeAll(&pool.leftWake);
    osUnlock(&pool.lock);
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&finishRegion), &module);
    FreeLibraryAndExitThread(module, 0);
}
#endif

// A worker's life: wait for a region, run its part, and again, until the
// pool ends.
void workerLoop(Slot* slot) {
    const unsigned worker = static_cast<unsigned>(slot - pool.slots);
    uint64_t seen = slot->seenAtStart;
    for (;;) {
        uint64_t go = seen;
        for (int look = 0; look < kLooks && go == seen; ++look) {
            go = slot->go.load(kAtomicAcquire);
            if (go == seen && look >= kLooksBeforeYield) osYield();
        }
        if (go == seen) {
            osLock(&pool.lock);
            for (;;) {
                go = slot->go.load(kAtomicAcquire);
                if (go != seen) break;
                if (pool.quit) {
#if defined(_WIN32)
                    leave(slot);
#else
                    osUnlock(&pool.lock);
                    return;
#endif
                }
                ++pool.sleepers;
#if defined(_WIN32)
                const bool woken = osWaitFor(&pool.goWake, &pool.lock, kLingerMs);
                --pool.sleepers;
                if (!woken && slot->go.load(kAtomicAcquire) == seen) leave(slot);
#else
                osWait(&pool.goWake, &pool.lock);
                --pool.sleepers;
#endif
            }
            osUnlock(&pool.lock);
        }
        seen = go;
        Team team(pool.shared, worker, pool.workers);
        pool.work(pool.context, team);
        finishRegion();
    }
}

#if defined(_WIN32)
DWORD WINAPI workerMain(void* slot) {
    workerLoop(static_cast<Slot*>(slot));
    return 0;
}

// Starts worker k under the pool's lock, holding a reference to the module
// for it; false when the system gives no thread.
bool startWorker(unsigned k) {
    Slot* slot = &pool.slots[k];
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&workerMain),
                            &module))
        return false;
    slot->seenAtStart = slot->go.load(kAtomicRelaxed);
    HANDLE thread = CreateThread(nullptr, 0, &workerMain, slot, 0, nullptr);
    if (!thread) {
        FreeLibrary(module);
        return false;
    }
    CloseHandle(thread);
    slot->alive = true;
    ++pool.live;
    return true;
}
#else
void* workerMain(void* slot) {
    workerLoop(static_cast<Slot*>(slot));
    return nullptr;
}

bool startWorker(unsigned k) {
    Slot* slot = &pool.slots[k];
    slot->seenAtStart = slot->go.load(kAtomicRelaxed);
    if (pthread_create(&slot->thread, nullptr, &workerMain, slot) != 0) return false;
    slot->alive = true;
    return true;
}
#endif

// Ends every worker of the pool and waits until each has left; the next
// region starts the ones it needs. Called with no region running.
void Pool::endWorkers() {
    osLock(&lock);
    quit = true;
    osWakeAll(&goWake);
#if defined(_WIN32)
    while (live != 0) osWait(&leftWake, &lock);
    quit = false;
    osUnlock(&lock);
#else
    osUnlock(&lock);
    for (Slot& slot : slots) {
        if (!slot.alive) continue;
        pthread_join(slot.thread, nullptr);
        slot.alive = false;
    }
    osLock(&lock);
    quit = false;
    osUnlock(&lock);
#endif
}

}  // namespace

unsigned hostThreadCount() {
    unsigned count = ompThreads();
    if (count == 0) count = osProcessors();
    if (count == 0) count = 1;
    return count < kMostThreads ? count : kMostThreads;
}

void teamFailThreadStart(unsigned nth) {
    // The pool's workers are ended, so that the next region starts its own.
    if (!pool.busy.exchange(true, kAtomicAcquire)) {
        pool.endWorkers();
        pool.busy.store(false, kAtomicRelease);
    }
    pool.startsCounted.store(0);
    pool.failStartAt.store(nth);
}

void teamWait(TeamShared* shared) {
    auto* phases = static_cast<Phases*>(shared->sync);
    if (!phases) return;
    const uint64_t generation = phases->generation.load(kAtomicAcquire);
    if (phases->arrived.fetch_add(1, kAtomicAcqRel) + 1 == phases->workers) {
        phases->arrived.store(0, kAtomicRelaxed);
        osLock(&phases->lock);
        phases->generation.store(generation + 1, kAtomicRelease);
        const bool sleepers = phases->sleepers != 0;
        osUnlock(&phases->lock);
        if (sleepers) osWakeAll(&phases->wake);
        return;
    }
    for (int look = 0; look < kLooks; ++look) {
        if (phases->generation.load(kAtomicAcquire) != generation) return;
        if (look >= kLooksBeforeYield) osYield();
    }
    osLock(&phases->lock);
    ++phases->sleepers;
    while (phases->generation.load(kAtomicAcquire) == generation) osWait(&phases->wake, &phases->lock);
    --phases->sleepers;
    osUnlock(&phases->lock);
}

unsigned teamRunWith(unsigned threads, void (*work)(void*, Team&), void* context) {
    if (threads > kMostThreads) threads = kMostThreads;
    TeamShared shared{};
    // One thread, or the pool taken by another region: the caller alone,
    // whose waits between phases have nothing to wait for.
    if (threads <= 1 || pool.busy.exchange(true, kAtomicAcquire)) {
        Team team(&shared, 0, 1);
        work(context, team);
        return 1;
    }
    shared.sync = &pool.phases;

    osLock(&pool.lock);
    unsigned count = 1;
    for (; count < threads; ++count) {
        if (pool.slots[count].alive) continue;
        const unsigned nth = pool.startsCounted.fetch_add(1) + 1;
        if (pool.failStartAt.load() != 0 && nth == pool.failStartAt.load()) break;
        if (!startWorker(count)) break;
    }
    pool.work = work;
    pool.context = context;
    pool.shared = &shared;
    pool.workers = count;
    pool.phases.workers = count;
    pool.phases.arrived.store(0, kAtomicRelaxed);
    pool.remaining.store(count - 1, kAtomicRelaxed);
    for (unsigned k = 1; k < count; ++k) pool.slots[k].go.fetch_add(1, kAtomicRelease);
    const bool sleepers = pool.sleepers != 0;
    osUnlock(&pool.lock);
    if (sleepers) osWakeAll(&pool.goWake);

    Team team(&shared, 0, count);
    work(context, team);

    bool done = false;
    for (int look = 0; look < kLooks && !done; ++look) {
        done = pool.remaining.load(kAtomicAcquire) == 0;
        if (!done && look >= kLooksBeforeYield) osYield();
    }
    if (!done) {
        osLock(&pool.lock);
        pool.callerWaits = true;
        while (pool.remaining.load(kAtomicAcquire) != 0) osWait(&pool.doneWake, &pool.lock);
        pool.callerWaits = false;
        osUnlock(&pool.lock);
    }
    pool.busy.store(false, kAtomicRelease);
    return count;
}

#endif
