// The sort of qunique's distinct keys: pairs of a 64-bit key and an item (a
// group's number), ordered by the key's unsigned value, stably, by a
// least-significant-digit radix sort a byte at a time. The keys are the
// value layer's canonical words, whose unsigned order is the values' order,
// so no comparison is made: each pass reads and writes every pair once. One
// read of all keys first finds the bytes in which they differ, and a second
// counts those: a byte that every key shares takes no pass (the high bytes
// of small integers, the low ones of doubles with few digits), and keys
// that lie close together (integers of both signs among them) take the
// passes of their range, which is what keeps an input of distinct values
// ahead of a comparison sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/threads.h"
#include "table/keys.h"

// Where a sort left the sorted pairs: in the arrays it was given or in the
// spare ones.
template <class Item>
struct SortedPairs {
    uint64_t* keys;
    Item* items;
};

// Below this many pairs an insertion sort (stable too) costs less than
// clearing and summing the counts.
constexpr size_t kRadixLeast = 64;

// Sorts count pairs (keys[r], items[r]) by key, stably. spareKeys and
// spareItems have room for count pairs; the sorted pairs end in one of the
// two sets of arrays, which the result names. Takes no memory: its counts,
// 8 KiB, are on the stack of the caller's thread. Once the call is stopped
// (callStopped, asked every kStopStride pairs of a pass) it returns at once,
// the pairs unsorted.
template <class Item>
SortedPairs<Item> radixSortPairs(uint64_t* keys, Item* items, uint64_t* spareKeys, Item* spareItems,
                                 size_t count) {
    if (count < kRadixLeast) {
        for (size_t r = 1; r < count; ++r) {
            const uint64_t key = keys[r];
            const Item item = items[r];
            size_t at = r;
            for (; at > 0 && keys[at - 1] > key; --at) {
                keys[at] = keys[at - 1];
                items[at] = items[at - 1];
            }
            keys[at] = key;
            items[at] = item;
        }
        return SortedPairs<Item>{keys, items};
    }
    // The bytes in which the keys differ: only those are counted and
    // passed over. Counting a byte every key shares would make each count
    // wait for the one before, in the same counter. Keys on both sides of
    // a word's top bit (integers of both signs) differ in every byte, but
    // their distances from the smallest key fit in the bytes of the range:
    // where that takes fewer passes, the digits are the bytes of key - least,
    // whose order is the keys' own.
    uint64_t someKey = 0;
    uint64_t everyKey = ~uint64_t{0};
    uint64_t least = ~uint64_t{0};
    uint64_t most = 0;
    for (size_t r = 0; r < count; ++r) {
        const uint64_t key = keys[r];
        someKey |= key;
        everyKey &= key;
        least = key < least ? key : least;
        most = key > most ? key : most;
    }
    const uint64_t differ = someKey ^ everyKey;
    unsigned passes[8];
    unsigned passCount = 0;
    for (unsigned b = 0; b < 8; ++b)
        if ((differ >> (8 * b)) & 0xFF) passes[passCount++] = b;
    unsigned rangeBytes = 0;
    for (uint64_t range = most - least; range != 0; range >>= 8) ++rangeBytes;
    uint64_t offset = 0;
    if (rangeBytes < passCount) {
        offset = least;
        passCount = rangeBytes;
        for (unsigned b = 0; b < rangeBytes; ++b) passes[b] = b;
    }
    // count is below 2^32: qunique takes fewer elements.
    uint32_t counts[8][256];
    QINDEX_ZERO(counts, sizeof counts);
    for (size_t r = 0; r < count; ++r) {
        const uint64_t key = keys[r] - offset;
        for (unsigned p = 0; p < passCount; ++p) ++counts[p][(key >> (8 * passes[p])) & 0xFF];
    }
    SortedPairs<Item> from{keys, items};
    SortedPairs<Item> to{spareKeys, spareItems};
    for (unsigned p = 0; p < passCount; ++p) {
        uint32_t* column = counts[p];
        const unsigned shift = 8 * passes[p];
        uint32_t sum = 0;
        for (unsigned d = 0; d < 256; ++d) {
            const uint32_t here = column[d];
            column[d] = sum;
            sum += here;
        }
        for (size_t r = 0; r < count; ++r) {
            if (r % kStopStride == 0 && callStopped()) return from;
            const uint64_t key = from.keys[r];
            const uint32_t at = column[((key - offset) >> shift) & 0xFF]++;
            to.keys[at] = key;
            to.items[at] = from.items[r];
        }
        const SortedPairs<Item> was = from;
        from = to;
        to = was;
    }
    return from;
}
