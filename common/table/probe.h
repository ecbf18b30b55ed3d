// The hash array and the probe sequence every table of the toolbox walks:
// the one-thread tables, the shared table of qindexNum's threads and each
// partition of the partitioned build.
//
//   hash array   uint32_t words[slots], at most half full (slotCountFor) or
//                four sevenths (denseSlotCountFor), so that a probe always
//                reaches an empty slot. A slot word is 0 for an empty slot;
//                otherwise
//                  word & refMask    its reference, from 1: the ordinal of
//                                    an entry, or a key's first position
//                                    plus 1 (what the table's slots hold);
//                  word & ~refMask   its tag (H2): the key hash's low 32
//                                    bits, above the reference.
//   home slot    H1: the hash's high bits, past the top homeShift bits
//                (which pick a partition in a partitioned table), scaled to
//                the slot count by a multiply-shift, so that the count need
//                not be a power of two. H1 and H2 share no bit while a
//                table holds fewer than 2^32 slots.
//   a probe      starts at the home slot and walks forward, one slot at a
//                time (past the last slot on to the first), to the slot whose key is
//                the probe's or to an empty slot; a slot whose tag differs is
//                passed over without reading its key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/compiler.h"

// A hash array of the pictured form, and how it reads a hash. far: the array
// is far larger than the cache, so that a probe's next cache line is worth a
// prefetch of its own.
struct HashArray {
    uint32_t* words;
    size_t slots;
    uint32_t refMask;
    unsigned homeShift;
    bool far;
};

// The size of hash array from which a probe's next cache line is prefetched
// too.
constexpr size_t kFarSlotBytes = size_t{1} << 24;

// The slots of a hash array for at most mostKeys keys: the least power of
// two of at least twice as many, so that it is at most half full. Roomy,
// since a probe that meets a slot of its tag compares through an entry or a
// record (the benchmark's text lookups of 1e4 keys took half again as long
// in an array a half full as in one a third full).
inline size_t slotCountFor(size_t mostKeys) {
    size_t count = 2;
    while (count < 2 * mostKeys) count *= 2;
    return count;
}

// The slots of qindexNum's hash array for n keys: n + 3 (n / 4) + 1, so
// that it is at most four sevenths full. Denser, since it is the most
// memory a call takes and its keys are read in place.
inline size_t denseSlotCountFor(size_t n) {
    return n + n / 4 * 3 + 1;
}

// The least mask of low bits that holds every reference up to mostRefs.
inline uint32_t refMaskFor(size_t mostRefs) {
    uint32_t mask = 1;
    while (mask < mostRefs && mask != ~uint32_t{0}) mask = mask << 1 | 1;
    return mask;
}

// A hash array over `slots` words (not cleared here) for references up to
// mostRefs.
inline HashArray hashArrayOver(uint32_t* words, size_t slots, size_t mostRefs, unsigned homeShift = 0) {
    return HashArray{words, slots, refMaskFor(mostRefs), homeShift, slots * sizeof(uint32_t) >= kFarSlotBytes};
}

// The hash array of a table that holds no key: one empty slot, never
// written, so that a find needs no test for an empty table.
inline HashArray emptyHashArray() {
    static uint32_t empty[1] = {0};
    return HashArray{empty, 1, 1, 0, false};
}

QINDEX_ALWAYS_INLINE size_t homeSlot(const HashArray& array, uint64_t hash) {
    return static_cast<size_t>(qindexMultiplyHigh(hash << array.homeShift, array.slots));
}

// The home slot in a hash array that is its table's whole, whose homeShift
// is 0: homeSlot without the shift, which costs a probe two instructions.
QINDEX_ALWAYS_INLINE size_t wholeHomeSlot(const HashArray& array, uint64_t hash) {
    return static_cast<size_t>(qindexMultiplyHigh(hash, array.slots));
}

QINDEX_ALWAYS_INLINE uint32_t tagOf(const HashArray& array, uint64_t hash) {
    return static_cast<uint32_t>(hash) & ~array.refMask;
}

// Prefetches the slot words a probe from slot `at` reads first: its cache
// line and, in a far array, the next one too when the slot lies in the last
// quarter of its line (a probe walks a few slots on, and each line it
// reaches late is a miss).
QINDEX_ALWAYS_INLINE void prefetchHome(const HashArray& array, size_t at) {
    const uint32_t* home = &array.words[at];
    QINDEX_PREFETCH(home);
    if (array.far && (reinterpret_cast<uintptr_t>(home) & 63) >= 48 && at + 16 < array.slots)
        QINDEX_PREFETCH(home + 16);
}

// The probe sequence of one hash in one hash array: its slot, its tag, and
// the step to the next slot.
class ProbeSequence {
public:
    QINDEX_ALWAYS_INLINE ProbeSequence(const HashArray& array, uint64_t hash, size_t at)
        : words_(array.words), slots_(array.slots), at_(at), refMask_(array.refMask), tag_(tagOf(array, hash)) {}
    QINDEX_ALWAYS_INLINE ProbeSequence(const HashArray& array, uint64_t hash)
        : ProbeSequence(array, hash, homeSlot(array, hash)) {}

    size_t at() const { return at_; }
    uint32_t tag() const { return tag_; }
    uint32_t* slot() const { return &words_[at_]; }
    // Whether a nonempty slot word has this probe's tag, and the reference
    // it holds.
    bool tagged(uint32_t word) const { return (word & ~refMask_) == tag_; }
    uint32_t refOf(uint32_t word) const { return word & refMask_; }
    // The slot word that refers to ref under this probe's tag.
    uint32_t wordFor(size_t ref) const { return tag_ | static_cast<uint32_t>(ref); }
    QINDEX_ALWAYS_INLINE void next() {
        if (++at_ == slots_) at_ = 0;
    }

    // Walks to the slot where a probe for a key ends, the first one that is
    // empty or of this tag with a reference same(ref) accepts, and returns
    // its word: 0 for the empty one. The array is never full, so an empty
    // slot is always reached.
    template <class Same>
    QINDEX_ALWAYS_INLINE uint32_t walk(Same&& same) {
        for (;;) {
            const uint32_t word = words_[at_];
            if (word == 0 || (tagged(word) && same(refOf(word)))) return word;
            next();
        }
    }

private:
    uint32_t* words_;
    size_t slots_;
    size_t at_;
    uint32_t refMask_;
    uint32_t tag_;
};
