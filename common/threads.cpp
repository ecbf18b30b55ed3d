// The team of a threaded region: its threads, started and joined inside
// teamRunWith, and the wait between phases. The one file that names
// std::thread. It is built with C++ exceptions in every build, so that a
// thread the system cannot start is caught here and done without; no
// exception leaves it.
#include "threads.h"

#include <cstdlib>
#include <cstring>

#if !defined(QINDEX_NO_THREADS)
#include <condition_variable>
#include <mutex>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif
#endif

namespace {

#if !defined(QINDEX_NO_THREADS)
// The thread start the test hook makes fail, counted from its setting.
std::atomic<unsigned> failStartAt{0};
std::atomic<unsigned> startsCounted{0};

// The first number of OMP_NUM_THREADS, or 0 when it names none.
unsigned ompThreads() {
    const char* text = std::getenv("OMP_NUM_THREADS");
    if (!text) return 0;
    unsigned long count = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        count = count * 10 + static_cast<unsigned long>(*text - '0');
        if (count > kMostThreads) count = kMostThreads;
    }
    return static_cast<unsigned>(count);
}
#endif

}  // namespace

void teamFailThreadStart(unsigned nth) {
#if !defined(QINDEX_NO_THREADS)
    startsCounted.store(0);
    failStartAt.store(nth);
#else
    (void)nth;
#endif
}

#if defined(QINDEX_NO_THREADS)

unsigned hostThreadCount() {
    return 1;
}

void teamWait(TeamShared*) {}

unsigned teamRunWith(unsigned, void (*work)(void*, Team&), void* context) {
    TeamShared shared{};
    Team team(&shared, 0, 1);
    work(context, team);
    return 1;
}

#else

unsigned hostThreadCount() {
    unsigned count = ompThreads();
    if (count == 0) {
#if defined(__linux__)
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0) count = static_cast<unsigned>(CPU_COUNT(&set));
#endif
        if (count == 0) count = std::thread::hardware_concurrency();
    }
    if (count == 0) count = 1;
    return count < kMostThreads ? count : kMostThreads;
}

namespace {

// The wait between phases: a count of workers still to come and a
// generation, so that a worker that comes again waits for the next round.
// A phase of a large input takes milliseconds and its workers end within
// microseconds of each other, so a waiting worker first looks again and
// again (giving its processor away in between, for a machine with more
// threads than processors), and only then sleeps until woken. The last to
// come moves the generation on under the lock, so that no sleeper misses it.
// The start gate holds the started threads until the caller knows how many
// there are.
struct TeamSync {
    std::mutex lock;
    std::condition_variable woken;
    unsigned workers = 0;
    std::atomic<unsigned> waiting{0};
    std::atomic<uint64_t> generation{0};
    bool open = false;
};

// How often a waiting worker looks before it sleeps: a few hundred
// microseconds.
constexpr int kLooks = 2000;

}  // namespace

void teamWait(TeamShared* shared) {
    auto* sync = static_cast<TeamSync*>(shared->sync);
    const uint64_t generation = sync->generation.load(std::memory_order_acquire);
    if (sync->waiting.fetch_add(1, std::memory_order_acq_rel) + 1 == sync->workers) {
        sync->waiting.store(0, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> held(sync->lock);
            sync->generation.store(generation + 1, std::memory_order_release);
        }
        sync->woken.notify_all();
        return;
    }
    for (int look = 0; look < kLooks; ++look) {
        if (sync->generation.load(std::memory_order_acquire) != generation) return;
        if (look >= 64) std::this_thread::yield();
    }
    std::unique_lock<std::mutex> held(sync->lock);
    sync->woken.wait(held, [&] { return sync->generation.load(std::memory_order_acquire) != generation; });
}

unsigned teamRunWith(unsigned threads, void (*work)(void*, Team&), void* context) {
    if (threads > kMostThreads) threads = kMostThreads;
    TeamShared shared{};
    TeamSync sync;
    shared.sync = &sync;
    if (threads <= 1) {
        sync.workers = 1;
        Team team(&shared, 0, 1);
        work(context, team);
        return 1;
    }

    std::thread started[kMostThreads];
    unsigned count = 1;
    unsigned workers = 0;
    for (; count < threads; ++count) {
        try {
            const unsigned nth = startsCounted.fetch_add(1) + 1;
            if (failStartAt.load() != 0 && nth == failStartAt.load()) break;
            started[count] = std::thread([&, count] {
                {
                    std::unique_lock<std::mutex> held(sync.lock);
                    sync.woken.wait(held, [&] { return sync.open; });
                }
                Team team(&shared, count, workers);
                work(context, team);
            });
        } catch (...) {
            break;
        }
    }
    {
        std::lock_guard<std::mutex> held(sync.lock);
        workers = count;
        sync.workers = count;
        sync.open = true;
    }
    sync.woken.notify_all();
    Team team(&shared, 0, count);
    work(context, team);
    for (unsigned k = 1; k < count; ++k) started[k].join();
    return count;
}

#endif
