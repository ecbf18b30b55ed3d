// The first-occurrence marks of a threaded key pass over positions, and how
// the threads of that pass enter a position into the hash array they share
// (qindexNum's words, the text lookups' texts and qismember's s alike):
// every slot refers to a key's first position plus 1 once the pass is done,
// and the marks, where a pass keeps them, say which positions those are, so
// that ordinals follow from the marks alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/atomics.h"
#include "platform/compiler.h"
#include "table/probe.h"

// Bit i % 64 of firsts[i / 64] is set when position i holds the first
// occurrence of its key, and ranks[w] counts the first occurrences before
// word w, so that the key first at position i has the ordinal ranks[i / 64]
// plus the set bits of firsts[i / 64] up to bit i % 64.
struct FirstMarks {
    uint64_t* firsts;
    uint32_t* ranks;

    QINDEX_ALWAYS_INLINE bool isFirst(size_t i) const { return (firsts[i >> 6] >> (i & 63) & 1) != 0; }
    QINDEX_ALWAYS_INLINE uint32_t ordinalAt(size_t i) const {
        const uint64_t below = ~uint64_t{0} >> (63 - (i & 63));
        return ranks[i >> 6] + static_cast<uint32_t>(qindexPopcount(firsts[i >> 6] & below));
    }
    // The first occurrences marked in words [from, to).
    size_t countIn(size_t from, size_t to) const {
        size_t count = 0;
        for (size_t w = from; w < to; ++w) count += static_cast<size_t>(qindexPopcount(firsts[w]));
        return count;
    }
    // Ranks words [from, to), `before` first occurrences standing before
    // them; returns the count after them.
    size_t rank(size_t from, size_t to, size_t before) const {
        for (size_t w = from; w < to; ++w) {
            ranks[w] = static_cast<uint32_t>(before);
            before += static_cast<size_t>(qindexPopcount(firsts[w]));
        }
        return before;
    }
    // Sets and clears position i's mark in marks the threads share.
    QINDEX_ALWAYS_INLINE void markShared(size_t i) const {
        atomicFetchOr(&firsts[i >> 6], uint64_t{1} << (i & 63), kAtomicSeqCst);
    }
    QINDEX_ALWAYS_INLINE void unmarkShared(size_t i) const {
        atomicFetchAnd(&firsts[i >> 6], ~(uint64_t{1} << (i & 63)), kAtomicSeqCst);
    }
};

// The marks of a pass that keeps none (qismember's threaded build of s,
// which reads only the position a slot names): enterSharedFirst then only
// swaps slot words.
struct NoMarks {
    QINDEX_ALWAYS_INLINE void markShared(size_t) const {}
    QINDEX_ALWAYS_INLINE void unmarkShared(size_t) const {}
};

inline size_t markWords(size_t n) { return (n + 63) / 64; }

// Enters position i, of key hash `hash` and home slot `at`, into the hash
// array the threads share; sameKey(ref) tells whether the position ref - 1
// holds i's key. marks is FirstMarks or NoMarks. Its mark is set before its
// position is put into a slot, and a thread that puts a position out (its
// own key's, at a later position) clears that position's mark after: the
// swaps order the two, so a mark stays set exactly for the position a slot
// ends with, the key's first whatever the timing. Returns false when an
// earlier position holds the key. The slot words and marks are shared by
// the threads: every access to them here is atomic, in sequential order.
template <class Marks, class SameKey>
bool enterSharedFirst(const HashArray& array, const Marks& marks, size_t i, uint64_t hash, size_t at,
                      SameKey&& sameKey) {
    ProbeSequence sequence(array, hash, at);
    const uint32_t mine = sequence.wordFor(i + 1);
    bool marked = false;
    for (;;) {
        uint32_t held = atomicLoad(sequence.slot(), kAtomicSeqCst);
        if (held == 0) {
            if (!marked) marks.markShared(i), marked = true;
            if (atomicCompareExchange(sequence.slot(), held, mine, kAtomicSeqCst)) return true;
        }
        if (sequence.tagged(held) && sameKey(sequence.refOf(held))) {
            // The same tag: the words order as their positions.
            if (held < mine) {
                if (marked) marks.unmarkShared(i);
                return false;
            }
            if (!marked) marks.markShared(i), marked = true;
            if (atomicCompareExchange(sequence.slot(), held, mine, kAtomicSeqCst)) {
                marks.unmarkShared(sequence.refOf(held) - 1);
                return true;
            }
            continue;  // the slot changed: look at it again
        }
        sequence.next();
    }
}
