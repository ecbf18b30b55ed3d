// The threads of one call: each threaded region of a core runs its phases on
// a team of the call's threads, the caller's among them. The threads come
// from a pool kept for the session (threads.cpp, the one file that names the
// system's threads), so that a region costs microseconds to start; no thread
// runs anything of a call outside its phases, and none is left once the
// plug-in is unloaded or the host exits.
//
// A region's own code runs on the caller's thread alone. A phase is a count
// of blocks of work that the threads claim one at a time, the caller's
// among them, and it ends when its blocks are done, not when every thread
// has come: a worker the system leaves unscheduled claims nothing, and a
// phase waits only for blocks that are running. What a phase keeps per
// thread belongs to its blocks, so whichever thread runs a block, a region
// gives what one thread gives.
//
// A phase's work runs on plain memory its caller took beforehand and cannot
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

// Of `threads`, as many as the processors that other work leaves free can
// run, the caller's thread always among them: on Linux the processors it may
// run on less their share of the threads the system has running (its run
// queue, read at most every few milliseconds) other than the caller's and
// the pool's (processorsFree), and 1 when fewer than three are free; elsewhere, or when OMP_DYNAMIC is "false",
// `threads`. On the caller's thread, as OpenMP's dynamic adjustment does.
unsigned threadsFree(unsigned threads);

// Of the `allowed` processors this process may run on, of `online` in all,
// how many the other work's `others` running threads leave free: those
// threads are taken as spread evenly over every processor (rounded up
// against this process), so that a process pinned to a few processors of a
// busy machine counts its share of the load, not the whole machine's free
// processors. At least 1; `allowed` 0 or above `online` means all of them.
unsigned processorsFree(unsigned others, unsigned online, unsigned allowed);

// A test hook: makes the nth thread start (1-based) from now fail, as when
// the system has no thread to give; 0 lets every start succeed.
void teamFailThreadStart(unsigned nth);

// A test hook: workers 1 to `workers` of every region from now on, having
// claimed their first block of the region, wait `microseconds` before they
// run it, as a worker the system does not schedule; 0 holds none back.
void teamHoldWorkers(unsigned workers, unsigned microseconds);

// Runs a phase of the region that runs on the caller's thread: run(context,
// k) for every k in [0, count), each on one thread of the region's team,
// the caller's included; returns once every one is done, with all their
// writes seen. Once the call is stopped (callStopped), the k not yet running
// are passed over.
void teamPhase(void (*run)(void* context, size_t k), void* context, size_t count);

// ---- Stopping a call -------------------------------------------------------
//
// A host that can see the user's interrupt (Ctrl-C in Octave) arms each call
// with a poll of it: a function that reads the host's pending-interrupt state
// and does nothing else. The poll is asked on the caller's thread only: by
// callStopped there, every kStopStride elements of a one-thread sweep and at
// every block the caller's thread claims or waits for in a phase. Once it
// says yes, the call's stop is set for every thread: a phase runs no block
// that is not yet running (each still counts done, so the phase ends as soon
// as the running ones have), a step `alone` is passed over, and a run
// function that sees callStopped() between its passes releases what it took
// and returns at once, its outputs unfinished. The gateway, back on the
// caller's thread with nothing of the call alive, then lets the host raise
// its interrupt, so that no output is assigned. A host that cannot see an
// interrupt (a MEX build) never arms a call: callStopped() is then false and
// costs the load of one word.

// How many elements a one-thread sweep passes between two looks at
// callStopped(): a few milliseconds of work at most, and a look costs nothing
// beside them.
constexpr size_t kStopStride = size_t{1} << 16;

// Arms the call about to run with `pending`, the host's poll (null for none),
// and clears its stop. On the caller's thread, before the call's first pass.
void callStopArm(bool (*pending)());

// Whether the call is to stop. On the caller's thread it asks the armed poll
// and sets the stop when the host has an interrupt pending; on a worker it
// reads the stop the caller set.
bool callStopped();

// The caller's view of its region.
class Team {
public:
    explicit Team(bool shared) : shared_(shared) {}

    // each(k) for every k in [0, count), each k on exactly one thread of the
    // team, claimed one at a time as threads come free; returns once every k
    // is done, so that what follows sees all of this phase's writes.
    template <class Each>
    void forEach(size_t count, Each&& each) {
        runPhase(count, each);
    }

    // fn() on the caller's thread, between two phases; passed over once the
    // call is stopped (callStopped), as the phases' blocks are.
    template <class Fn>
    void alone(Fn&& fn) {
        if (!callStopped()) fn();
    }

private:
    template <class Each>
    void runPhase(size_t count, Each& each) {
        if (!shared_ || count <= 1) {
            for (size_t k = 0; k < count && !callStopped(); ++k) each(k);
            return;
        }
        struct Trampoline {
            static void run(void* context, size_t k) { (*static_cast<Each*>(context))(k); }
        };
        teamPhase(&Trampoline::run, const_cast<void*>(static_cast<const void*>(&each)), count);
    }

    bool shared_;
};

// Runs work(team) on the caller's thread, its phases on a team of `threads`
// threads (the caller's among them); returns how many the team has. A
// thread that cannot be started is done without: the threads that did start
// share the whole work, so the region's result is the same.
unsigned teamRunWith(unsigned threads, void (*work)(void* context, Team& team), void* context);

template <class Work>
unsigned teamRun(unsigned threads, Work& work) {
    struct Trampoline {
        static void run(void* context, Team& team) { (*static_cast<Work*>(context))(team); }
    };
    return teamRunWith(threads, &Trampoline::run, &work);
}
