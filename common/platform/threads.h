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
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/atomics.h"

// The most threads one call starts, the caller's included.
constexpr unsigned kMostThreads = 64;

// The threads a call may use, as the host's own setting gives them: the
// number OMP_NUM_THREADS holds (read as GNU's nproc, and so Octave's nproc,
// reads it: white space around it allowed, the first of a list, anything else
// ignored), else the processors this process may run on, and no more than
// OMP_THREAD_LIMIT; never more than those processors, at least 1, at most
// kMostThreads. Read on the caller's thread, once per call that is large
// enough to use them.
unsigned hostThreadCount();

// A test hook: makes the nth thread start (1-based) from now fail, as when
// the system has no thread to give; 0 lets every start succeed.
void teamFailThreadStart(unsigned nth);

// What the threads of one region share: the wait between phases (in
// threads.cpp) and the claim counter of its phase, on a cache line of its
// own, so that the claims slow nothing else.
struct TeamShared {
    void* sync;
    alignas(64) Atomic<size_t> next;
};

// Blocks until every worker of the region has called it as often. The last
// to come sets the claim counter back to 0 for the next phase, before any
// worker goes on.
void teamWait(TeamShared* shared);

// One worker's view of its region. Every worker runs the same work and
// calls forEach and alone in the same order, with the same counts.
class Team {
public:
    Team(TeamShared* shared, unsigned worker) : shared_(shared), worker_(worker) {}

    unsigned worker() const { return worker_; }

    // each(k) for every k in [0, count), each k on exactly one worker, taken
    // one at a time as workers come free; returns once every k is done, on
    // every worker, so that the next phase sees all of this one's writes.
    template <class Each>
    void forEach(size_t count, Each&& each) {
        for (;;) {
            const size_t k = shared_->next.fetchAdd(1, kAtomicRelaxed);
            if (k >= count) break;
            each(k);
        }
        teamWait(shared_);
    }

    // fn() on worker 0 alone, between two phases: the others wait for it.
    template <class Fn>
    void alone(Fn&& fn) {
        if (worker_ == 0) fn();
        teamWait(shared_);
    }

private:
    TeamShared* shared_;
    unsigned worker_;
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
