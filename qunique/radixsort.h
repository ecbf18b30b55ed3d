// The sort of qunique's keys: pairs of a 64-bit key and an item (a group's
// number or an element's position), ordered by the key's unsigned value,
// stably, with no comparison of keys. The keys are the value layer's
// canonical words, whose unsigned order is the values' order. One read of
// all keys first finds their span and the bytes in which they differ:
//   - keys that differ in three bytes or fewer take a least-significant-
//     digit radix sort, a pass for each of those bytes, each reading and
//     writing every pair once: a byte that every key shares takes no pass
//     (the high bytes of small integers, the low ones of doubles with few
//     digits), and keys that lie close together (integers of both signs
//     among them, whose words differ in every byte) are sorted by their
//     distance from the least;
//   - keys spread over more bytes (doubles) take a leading-digit sort: the
//     top bits of each key's distance from the least of its bucket pick its
//     next bucket, so that the passes a pair takes follow the count of keys,
//     not the bytes of a word, and the buckets soon fit in the nearest
//     cache.
// Either is what keeps an input of distinct values ahead of a comparison
// sort.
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
// A bucket of the leading-digit sort of at most this many pairs is
// finished by an insertion sort; past kLeadingDepth levels of buckets the
// rest is sorted by trailing digits, which bounds the stack a sort takes
// (some KiB a level) on a worker's small stack too.
constexpr size_t kLeadingLeast = 16;
constexpr unsigned kLeadingDepth = 8;

namespace radixcore {

// count pairs sorted by insertion, in place.
template <class Item>
void insertionSort(uint64_t* keys, Item* items, size_t count) {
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
}

// count pairs copied to the other arrays.
template <class Item>
void copyPairs(const uint64_t* keys, const Item* items, uint64_t* toKeys, Item* toItems, size_t count) {
    if (count == 0) return;
    std::memcpy(toKeys, keys, count * sizeof(uint64_t));
    std::memcpy(toItems, items, count * sizeof(Item));
}

// What one read of count keys finds: the bits some key has and those every
// key has, and the least and the most of them.
struct Span {
    uint64_t someKey = 0;
    uint64_t everyKey = ~uint64_t{0};
    uint64_t least = ~uint64_t{0};
    uint64_t most = 0;
};

inline Span spanOf(const uint64_t* keys, size_t count) {
    Span span;
    for (size_t r = 0; r < count; ++r) {
        const uint64_t key = keys[r];
        span.someKey |= key;
        span.everyKey &= key;
        span.least = key < span.least ? key : span.least;
        span.most = key > span.most ? key : span.most;
    }
    return span;
}

// The bits of a word up to its highest one: 0 for 0.
inline unsigned bitLength(uint64_t word) {
    unsigned bits = 0;
    for (; word != 0; word >>= 1) ++bits;
    return bits;
}

// The bytes a sort of keys that span [least, most] counts, and what it
// subtracts from each key first: the bytes in which the keys differ, or,
// where fewer, the bytes of most - least. Keys on both sides of a word's
// top bit (integers of both signs) differ in every byte, but their
// distances from the smallest key fit in the bytes of the range, and their
// order is the keys' own.
struct Digits {
    unsigned passes[8];
    unsigned count;
    uint64_t offset;
};

inline Digits digitsOf(const Span& span) {
    Digits digits{};
    const uint64_t differ = span.someKey ^ span.everyKey;
    for (unsigned b = 0; b < 8; ++b)
        if ((differ >> (8 * b)) & 0xFF) digits.passes[digits.count++] = b;
    unsigned rangeBytes = 0;
    for (uint64_t range = span.most - span.least; range != 0; range >>= 8) ++rangeBytes;
    if (rangeBytes < digits.count) {
        digits.offset = span.least;
        digits.count = rangeBytes;
        for (unsigned b = 0; b < rangeBytes; ++b) digits.passes[b] = b;
    }
    return digits;
}

// The least-significant-digit sort, a pass for each of `digits`' bytes:
// counts for all of them in one read, then each pass reads and writes
// every pair once. Ends in one of the two sets of arrays, which the result
// names.
template <class Item>
SortedPairs<Item> trailingSort(uint64_t* keys, Item* items, uint64_t* spareKeys, Item* spareItems, size_t count,
                               const Digits& digits) {
    // count is below 2^32: qunique takes fewer elements. Counting a byte
    // every key shares would make each count wait for the one before, in
    // the same counter: those take no pass.
    uint32_t counts[8][256];
    QINDEX_ZERO(counts, sizeof counts);
    const uint64_t offset = digits.offset;
    for (size_t r = 0; r < count; ++r) {
        const uint64_t key = keys[r] - offset;
        for (unsigned p = 0; p < digits.count; ++p) ++counts[p][(key >> (8 * digits.passes[p])) & 0xFF];
    }
    SortedPairs<Item> from{keys, items};
    SortedPairs<Item> to{spareKeys, spareItems};
    for (unsigned p = 0; p < digits.count; ++p) {
        uint32_t* column = counts[p];
        const unsigned shift = 8 * digits.passes[p];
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

// The leading-digit sort of pairs whose keys span [least, most], `depth`
// levels of buckets down: the top bits of each key's distance from the
// least pick its bucket (8 bits, fewer for a small node: about one bucket
// for every eight pairs, so that clearing and summing them costs little
// beside its pairs), the pairs are scattered by bucket into the other
// arrays, and each bucket is sorted there the same way with its own span.
// A bucket of kLeadingLeast pairs or fewer is sorted by insertion; a node
// whose pairs nearly all fall into one bucket, or that lies kLeadingDepth
// levels down, by trailingSort, so that no input takes more than a few
// passes beyond the trailing sort's. The sorted pairs end in the spare
// arrays where intoSpare, else in the first ones; the other set is
// overwritten.
template <class Item>
void leadingSort(uint64_t* keys, Item* items, uint64_t* spareKeys, Item* spareItems, size_t count,
                 uint64_t least, uint64_t most, bool intoSpare, unsigned depth = 0) {
    if (count <= kLeadingLeast || least == most) {
        insertionSort(keys, items, count);
        if (intoSpare) copyPairs(keys, items, spareKeys, spareItems, count);
        return;
    }
    // A stopped call leaves the node's pairs, unsorted, where they are to
    // end: its first arrays are as they came until its scatter is done.
    auto stop = [&] {
        if (intoSpare) copyPairs(keys, items, spareKeys, spareItems, count);
    };
    if (count >= kStopStride && callStopped()) return stop();
    const unsigned bits = bitLength(most - least);
    unsigned digitBits = 2;
    while (digitBits < 8 && (size_t{8} << digitBits) < count) ++digitBits;
    const unsigned buckets = 1u << digitBits;
    const unsigned shift = bits > digitBits ? bits - digitBits : 0;
    auto bucketOf = [&](uint64_t key) { return static_cast<unsigned>((key - least) >> shift) & (buckets - 1); };
    uint32_t counts[256];
    QINDEX_ZERO(counts, buckets * sizeof(uint32_t));
    for (size_t r = 0; r < count; ++r) ++counts[bucketOf(keys[r])];
    uint32_t largest = 0;
    for (unsigned d = 0; d < buckets; ++d) largest = counts[d] > largest ? counts[d] : largest;
    if (shift > 0 && (largest > count - count / 8 || depth == kLeadingDepth)) {
        const SortedPairs<Item> sorted =
            trailingSort(keys, items, spareKeys, spareItems, count, digitsOf(spanOf(keys, count)));
        if ((sorted.keys == spareKeys) != intoSpare) {
            if (intoSpare)
                copyPairs(keys, items, spareKeys, spareItems, count);
            else
                copyPairs(spareKeys, spareItems, keys, items, count);
        }
        return;
    }
    uint32_t starts[256];
    uint64_t leastOf[256];
    uint64_t mostOf[256];
    uint32_t sum = 0;
    for (unsigned d = 0; d < buckets; ++d) {
        starts[d] = sum;
        sum += counts[d];
        leastOf[d] = ~uint64_t{0};
        mostOf[d] = 0;
    }
    for (size_t r = 0; r < count; ++r) {
        if (r % kStopStride == 0 && r > 0 && callStopped()) return stop();
        const uint64_t key = keys[r];
        const unsigned d = bucketOf(key);
        const uint32_t at = starts[d]++;
        spareKeys[at] = key;
        spareItems[at] = items[r];
        leastOf[d] = key < leastOf[d] ? key : leastOf[d];
        mostOf[d] = key > mostOf[d] ? key : mostOf[d];
    }
    // The buckets, in the spare arrays now, each sorted from there into the
    // first ones where the pairs are to end there. With no shift a bucket
    // holds one key and is sorted already.
    uint32_t from = 0;
    for (unsigned d = 0; d < buckets; ++d) {
        const uint32_t size = counts[d];
        if (shift != 0)
            leadingSort(spareKeys + from, spareItems + from, keys + from, items + from, size, leastOf[d], mostOf[d],
                        !intoSpare, depth + 1);
        else if (!intoSpare)
            copyPairs(spareKeys + from, spareItems + from, keys + from, items + from, size);
        from += size;
    }
}

}  // namespace radixcore

// Sorts count pairs (keys[r], items[r]) by key, stably. spareKeys and
// spareItems have room for count pairs; the sorted pairs end in one of the
// two sets of arrays, which the result names. Takes no memory: its counts,
// a few tens of KiB at most, are on the stack of the thread that runs it. Keys spread over more
// than three bytes take the leading-digit sort, others the trailing one.
// Once the call is stopped (callStopped, asked every kStopStride pairs of
// a pass) it returns at once, the pairs unsorted but each of them once in
// the arrays the result names.
template <class Item>
SortedPairs<Item> radixSortPairs(uint64_t* keys, Item* items, uint64_t* spareKeys, Item* spareItems,
                                 size_t count) {
    if (count < kRadixLeast) {
        radixcore::insertionSort(keys, items, count);
        return SortedPairs<Item>{keys, items};
    }
    const radixcore::Span span = radixcore::spanOf(keys, count);
    const radixcore::Digits digits = radixcore::digitsOf(span);
    if (digits.count <= 3) return radixcore::trailingSort(keys, items, spareKeys, spareItems, count, digits);
    radixcore::leadingSort(keys, items, spareKeys, spareItems, count, span.least, span.most, true);
    return SortedPairs<Item>{spareKeys, spareItems};
}
