// The threads of the threaded regions: a pool of worker threads kept for the
// session, a small layer over the system's own threads (POSIX threads on
// Linux and macOS, Win32 threads on Windows), and the wait between phases.
// The one file that names the system's threads. It raises nothing: a thread
// the system cannot start is a return code, and the region goes on without.
//
// The pool. Worker k (1 to kMostThreads - 1) is started the first time a
// region asks for k + 1 threads and then waits for the next region. Every
// wait of the threads is one helper, waitUntil: it looks at a word again and
// again for a few hundred microseconds (giving its processor away in
// between), then sleeps until woken. A region takes the pool (one region at
// a time: another, nested or on another thread, runs on its caller alone),
// starts the workers it lacks, hands them the work by moving their go
// counters on, wakes those of them that sleep (each worker sleeps on its
// own, so the others sleep on), runs worker 0's part on the caller's thread and waits until every worker
// is done with it. The workers of a phase claim its items from one counter,
// which the last of them to reach the wait after the phase sets back to 0.
// Between regions no lock of the pool is held, so a host error raised on the
// caller's thread between two regions (a longjmp through the gateway) leaves
// nothing locked, and no worker touches anything of a call but inside a
// region.
//
// The end of the pool. On Linux and macOS the pool is a static object whose
// destructor, run when the plug-in is unloaded (dlclose) or the host exits,
// ends every worker and joins it. On Windows a DLL's destructors run under
// the loader's lock, where no thread can end, so each worker holds a
// reference to the plug-in's module instead and, after kLingerMs without a
// region (or when the pool ends), leaves through FreeLibraryAndExitThread: a
// plug-in the host has freed stays loaded until its last worker has left,
// and no worker ever runs in an unloaded plug-in.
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

#if defined(_WIN32) || defined(__linux__)
// The stack a worker reserves: its regions' frames are small (blocks of some
// tens of words), so the idle pools of a session's plug-ins reserve little
// of a user's memory limit.
constexpr size_t kWorkerStackBytes = size_t{256} << 10;
#endif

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

// Where threads sleep until a word changes: its waker, having changed the
// word, wakes them when one sleeps.
struct Waiters {
    OsCondition wake = QINDEX_OS_CONDITION_INIT;
    unsigned sleeping = 0;  // under the pool's lock
};

// A worker's own words, on cache lines of their own, so that no other
// worker's writes slow its looks.
struct alignas(64) WorkerRecord {
    // Moved on by the caller to hand the worker a region, or by the pool's
    // end to end it.
    Atomic<uint64_t> go{0};
    // The go count the worker has seen when it starts (set before its start).
    uint64_t seenAtStart = 0;
    // Where the worker sleeps between regions: each its own, so that a region
    // wakes only the workers it uses.
    Waiters waiters;
    // Under the pool's lock: whether the worker runs.
    bool alive = false;
    OsThread thread{};
};

// The wait between phases: a count of workers still to come and a
// generation, so that a worker that comes again waits for the next round.
// The last to come moves the generation on under the pool's lock, so that no
// sleeper misses it. On cache lines of their own, apart from the region's
// words the workers read as they start.
struct alignas(64) Phases {
    unsigned workers = 0;  // set before the region's workers start
    Atomic<unsigned> arrived{0};
    Atomic<uint64_t> generation{0};
    Waiters waiters;
};

struct Pool {
    // The region the workers run, written before their go counters move and
    // only read while it runs: a cache line of its own.
    alignas(64) void (*work)(void*, Team&) = nullptr;
    void* context = nullptr;
    TeamShared* shared = nullptr;
    // Under lock, and seen by a worker whose go counter moves: the pool ends.
    bool quit = false;

    // Taken (1) by the region that runs, for its whole time.
    alignas(64) Atomic<unsigned> busy{0};
    // The lock of every sleep of the threads.
    OsLock lock = QINDEX_OS_LOCK_INIT;
    // Where a caller waits for the end of its region.
    Waiters done;
#if defined(_WIN32)
    OsCondition leftWake = QINDEX_OS_CONDITION_INIT;
    unsigned live = 0;  // under lock: the workers that run
#endif

    // The workers still in the region.
    alignas(64) Atomic<unsigned> remaining{0};

    // The wait between phases of the region that runs.
    Phases phases;

    // The test hook, under lock: the start that fails, counted from its
    // setting.
    unsigned failStartAt = 0;
    unsigned startsCounted = 0;

    WorkerRecord records[kMostThreads];

    void endWorkers();
#if !defined(_WIN32)
    ~Pool() { endWorkers(); }
#endif
};

Pool pool;

// The one wait of the threads, for ready() to hold: it looks kLooks times
// (giving the processor away after the first kLooksBeforeYield), then sleeps
// in `waiters` under the pool's lock until its waker, having made ready()
// hold, wakes it; a sleep of a Windows worker ends after `milliseconds` when
// not 0. False only when they ran out before ready() held.
template <class Ready>
bool waitUntil(Waiters* waiters, const Ready& ready, unsigned milliseconds = 0) {
    for (int look = 0; look < kLooks; ++look) {
        if (ready()) return true;
        if (look >= kLooksBeforeYield) osYield();
    }
    osLock(&pool.lock);
    ++waiters->sleeping;
    bool held = ready();
    while (!held && osSleep(&waiters->wake, &pool.lock, milliseconds)) held = ready();
    --waiters->sleeping;
    osUnlock(&pool.lock);
    return held;
}

void finishRegion() {
    if (pool.remaining.fetchSub(1, kAtomicAcqRel) != 1) return;
    osLock(&pool.lock);
    const bool sleeps = pool.done.sleeping != 0;
    osUnlock(&pool.lock);
    if (sleeps) osWakeOne(&pool.done.wake);
}

#if defined(_WIN32)
// Leaves the pool, under its lock, and ends the thread, dropping its
// reference to the plug-in's module.
[[noreturn]] void leave(WorkerRecord* record) {
    record->alive = false;
    --pool.live;
    osWakeAll(&pool.leftWake);
    osUnlock(&pool.lock);
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&finishRegion), &module);
    FreeLibraryAndExitThread(module, 0);
}
#endif

// A worker's life: wait for its go counter to move, run its part of the
// region, and again, until the pool ends.
void workerLoop(WorkerRecord* record) {
    const unsigned worker = static_cast<unsigned>(record - pool.records);
    uint64_t seen = record->seenAtStart;
    for (;;) {
        const auto moved = [&] { return record->go.load(kAtomicAcquire) != seen; };
#if defined(_WIN32)
        if (!waitUntil(&record->waiters, moved, kLingerMs)) {
            // No region for kLingerMs: the worker leaves, unless one came
            // since.
            osLock(&pool.lock);
            if (!moved()) leave(record);
            osUnlock(&pool.lock);
        }
#else
        waitUntil(&record->waiters, moved);
#endif
        seen = record->go.load(kAtomicAcquire);
        if (pool.quit) {
#if defined(_WIN32)
            osLock(&pool.lock);
            leave(record);
#else
            return;
#endif
        }
        Team team(pool.shared, worker);
        pool.work(pool.context, team);
        finishRegion();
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
    HANDLE thread = CreateThread(nullptr, kWorkerStackBytes, &workerMain, record,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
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
    return nullptr;
}

bool startWorker(unsigned k) {
    WorkerRecord* record = &pool.records[k];
    record->seenAtStart = record->go.load(kAtomicRelaxed);
#if defined(__linux__)
    // A small stack: the default is the process's stack limit, often 8 MiB
    // of address space a thread, where a worker needs little.
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    const int failed = pthread_create(&record->thread, &attributes, &workerMain, record);
    pthread_attr_destroy(&attributes);
#else
    // macOS gives a thread 512 KiB of stack already.
    const int failed = pthread_create(&record->thread, nullptr, &workerMain, record);
#endif
    if (failed != 0) return false;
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
        record.go.fetchAdd(1, kAtomicRelease);
        if (record.waiters.sleeping != 0) osWakeOne(&record.waiters.wake);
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

void teamWait(TeamShared* shared) {
    auto* phases = static_cast<Phases*>(shared->sync);
    if (!phases) {
        shared->next.store(0, kAtomicRelaxed);
        return;
    }
    const uint64_t generation = phases->generation.load(kAtomicAcquire);
    if (phases->arrived.fetchAdd(1, kAtomicAcqRel) + 1 == phases->workers) {
        // Every worker is past its claims: the counter starts again at 0
        // (after a step alone it still is, and is left as it is).
        phases->arrived.store(0, kAtomicRelaxed);
        if (shared->next.load(kAtomicRelaxed) != 0) shared->next.store(0, kAtomicRelaxed);
        osLock(&pool.lock);
        phases->generation.store(generation + 1, kAtomicRelease);
        const bool sleeps = phases->waiters.sleeping != 0;
        osUnlock(&pool.lock);
        if (sleeps) osWakeAll(&phases->waiters.wake);
        return;
    }
    waitUntil(&phases->waiters, [&] { return phases->generation.load(kAtomicAcquire) != generation; });
}

unsigned teamRunWith(unsigned threads, void (*work)(void*, Team&), void* context) {
    if (threads > kMostThreads) threads = kMostThreads;
    TeamShared shared{};
    // One thread, or the pool taken by another region: the caller alone,
    // whose waits between phases have nothing to wait for.
    if (threads <= 1 || pool.busy.exchange(1, kAtomicAcquire) != 0) {
        Team team(&shared, 0);
        work(context, team);
        return 1;
    }
    shared.sync = &pool.phases;

    osLock(&pool.lock);
    unsigned count = 1;
    for (; count < threads; ++count) {
        if (pool.records[count].alive) continue;
        if (++pool.startsCounted == pool.failStartAt) break;
        if (!startWorker(count)) break;
    }
    pool.work = work;
    pool.context = context;
    pool.shared = &shared;
    pool.phases.workers = count;
    pool.phases.arrived.store(0, kAtomicRelaxed);
    pool.remaining.store(count - 1, kAtomicRelaxed);
    // The region's workers only, and of them only those that sleep, are
    // woken, one by one: a wake costs the caller microseconds, while a
    // worker takes far longer to come out of its sleep.
    bool asleep[kMostThreads] = {};
    for (unsigned k = 1; k < count; ++k) {
        pool.records[k].go.fetchAdd(1, kAtomicRelease);
        asleep[k] = pool.records[k].waiters.sleeping != 0;
    }
    osUnlock(&pool.lock);
    for (unsigned k = 1; k < count; ++k)
        if (asleep[k]) osWakeOne(&pool.records[k].waiters.wake);

    Team team(&shared, 0);
    work(context, team);

    waitUntil(&pool.done, [] { return pool.remaining.load(kAtomicAcquire) == 0; });
    pool.busy.store(0, kAtomicRelease);
    return count;
}
