// The threads of one call: each threaded region of a core runs on a team of
// the call's threads, the caller's among them, and returns once every one is
// done with it. The threads come from a pool kept for the session
// (threads.cpp, the one file that names the system's threads), so that a
// region costs microseconds to start; no thread runs anything of a call
// outside its regions, and none is left once the plug-in is unloaded or the
// host exits.
//
// A region's work runs on plain memory its caller took beforehand and cannot
// fail: it makes no host call, takes no memory and raises nothing, so that
// every host error of a call happens on the caller's thread between regions,
// where no object with a destructor is alive and no lock is held.
//
// A build that defines QINDEX_NO_THREADS runs every region on the caller's
// thread alone; hostThreadCount() is then 1, so the cores take their
// single-threaded paths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/compiler.h"

#if !defined(QINDEX_HAVE_ATOMIC_BUILTINS)
#include <atomic>
#endif

// A word shared between threads, with the members of std::atomic the
// threads use (load, store, fetch_add, fetch_sub, exchange) and their memory
// orders: the compiler's builtins where it has them (a build against a few C
// headers has no <atomic>), else std::atomic itself.
#if defined(QINDEX_HAVE_ATOMIC_BUILTINS)
using AtomicOrder = int;
constexpr AtomicOrder kAtomicRelaxed = QINDEX_ATOMIC_RELAXED;
constexpr AtomicOrder kAtomicAcquire = QINDEX_ATOMIC_ACQUIRE;
constexpr AtomicOrder kAtomicRelease = QINDEX_ATOMIC_RELEASE;
constexpr AtomicOrder kAtomicAcqRel = QINDEX_ATOMIC_ACQ_REL;
constexpr AtomicOrder kAtomicSeqCst = QINDEX_ATOMIC_SEQ_CST;

template <class T>
class Atomic {
public:
    constexpr Atomic() : value_() {}
    constexpr explicit Atomic(T value) : value_(value) {}
    Atomic(const Atomic&) = delete;
    Atomic& operator=(const Atomic&) = delete;

    T load(AtomicOrder order = kAtomicSeqCst) const { return QINDEX_ATOMIC_LOAD(&value_, order); }
    void store(T value, AtomicOrder order = kAtomicSeqCst) { QINDEX_ATOMIC_STORE(&value_, value, order); }
    T fetch_add(T value, AtomicOrder order = kAtomicSeqCst) { return QINDEX_ATOMIC_FETCH_ADD(&value_, value, order); }
    T fetch_sub(T value, AtomicOrder order = kAtomicSeqCst) { return QINDEX_ATOMIC_FETCH_SUB(&value_, value, order); }
    T exchange(T value, AtomicOrder order = kAtomicSeqCst) { return QINDEX_ATOMIC_EXCHANGE(&value_, value, order); }

private:
    T value_;
};
#else
using AtomicOrder = std::memory_order;
constexpr AtomicOrder kAtomicRelaxed = std::memory_order_relaxed;
constexpr AtomicOrder kAtomicAcquire = std::memory_order_acquire;
constexpr AtomicOrder kAtomicRelease = std::memory_order_release;
constexpr AtomicOrder kAtomicAcqRel = std::memory_order_acq_rel;
constexpr AtomicOrder kAtomicSeqCst = std::memory_order_seq_cst;
template <class T>
using Atomic = std::atomic<T>;
#endif

// The most threads one call starts, the caller's included.
constexpr unsigned kMostThreads = 64;
// The claim counters of a region, used by its phases in turn.
constexpr unsigned kTeamPhases = 8;

// The threads a call may use, as the host's own setting gives them: the
// first number of OMP_NUM_THREADS when it is set (what Octave's nproc
// honours), else the processors this process may run on; at least 1, at most
// kMostThreads. Read on the caller's thread, once per call that is large
// enough to use them.
unsigned hostThreadCount();

// A test hook: makes the nth thread start (1-based) from now fail, as when
// the system has no thread to give; 0 lets every start succeed.
void teamFailThreadStart(unsigned nth);

// What the threads of one region share: a claim counter per phase and the
// wait between phases (in threads.cpp).
struct TeamShared {
    Atomic<size_t> next[kTeamPhases];
    void* sync;
};

// Blocks until every worker of the region has called it as often.
void teamWait(TeamShared* shared);

// One worker's view of its region. Every worker runs the same work and
// calls forEach and alone in the same order, with the same counts.
class Team {
public:
    Team(TeamShared* shared, unsigned worker, unsigned workers)
        : shared_(shared), worker_(worker), workers_(workers) {}

    unsigned worker() const { return worker_; }
    unsigned workers() const { return workers_; }

    // each(k) for every k in [0, count), each k on exactly one worker, taken
    // one at a time as workers come free; returns once every k is done, on
    // every worker, so that the next phase sees all of this one's writes.
    template <class Each>
    void forEach(size_t count, Each&& each) {
#if defined(QINDEX_NO_THREADS)
        for (size_t k = 0; k < count; ++k) each(k);
#else
        const unsigned phase = phase_;
        phase_ = (phase_ + 1) % kTeamPhases;
        for (;;) {
            const size_t k = shared_->next[phase].fetch_add(1, kAtomicRelaxed);
            if (k >= count) break;
            each(k);
        }
        teamWait(shared_);
        // The counter half a round ahead was last used phases ago and is next
        // used phases from now, with waits between: worker 0 clears it.
        if (worker_ == 0)
            shared_->next[(phase + kTeamPhases / 2) % kTeamPhases].store(0, kAtomicRelaxed);
#endif
    }

    // fn() on worker 0 alone, between two phases: the others wait for it.
    template <class Fn>
    void alone(Fn&& fn) {
        if (worker_ == 0) fn();
#if !defined(QINDEX_NO_THREADS)
        teamWait(shared_);
#endif
    }

private:
    [[maybe_unused]] TeamShared* shared_;
    unsigned worker_;
    unsigned workers_;
    [[maybe_unused]] unsigned phase_ = 0;
};

// Runs work(team) on `threads` threads at once (the caller's is worker 0)
// and returns once every one has returned; returns how many ran. A thread
// that cannot be started is done without: the workers that did start share
// the whole work, so the region's result is the same.
unsigned teamRunWith(unsigned threads, void (*work)(void* context, Team& team), void* context);

template <class Work>
unsigned teamRun(unsigned threads, Work& work) {
    struct Trampoline {
        static void run(void* context, Team& team) { (*static_cast<Work*>(context))(team); }
    };
    return teamRunWith(threads, &Trampoline::run, &work);
}
