// The distinct values of qunique without the host: n elements are divided
// into groups of equal keys through the one table layer (a hash array whose
// slots refer to groups, probed by table/probe.h's sequence), numbered by
// first appearance; each element's group goes into ic and each group's first
// position into ia. For the sorted order the distinct keys are then sorted
// (radixsort.h for words and rows, byte order for texts) and ic is renumbered
// to it. Nothing is allocated per element: the caller's memory gives a few
// blocks, its storage the two double columns.
//
//   group       the elements of one key, or a single element without a key
//               (a NaN, or a row holding one): each of those is a group of
//               its own, as NaN equals nothing
//   group key   group g's key (g from 0): its word, the text of its first
//               element, or (rows) the row at its first position
//   slot        a hash array word whose reference is a group number, g + 1
//
// The elements come through a view of what the value layer makes of the
// input:
//   words  keyless(i): element i has no key (NaN); key(i): its canonical
//          64-bit word, whose unsigned order is the values' order
//   rows   width; keyless(i, j): row i's element in column j has no key;
//          key(i, j): its word
//   texts  text(i): element i's text, data null for an element that is none
//
// Stable order is first appearance, NaNs where they stand. Sorted order is
// the keys' ascending order (texts by their bytes, which for UTF-8 is the
// order of their code points), then every keyless group in order of
// appearance; rows are in the order of their words, the first column first,
// an element without a key above every word (as sortrows places NaN), rows
// that tie in that order by appearance.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/compiler.h"
#include "table/hash.h"
#include "table/keys.h"
#include "table/opentable.h"
#include "table/probe.h"
#include "radixsort.h"

enum class UniqueOrder { Sorted, Stable };

// One call over plain memory: n elements (below 2^32, which the gateway
// checks) in the given order.
struct UniqueCall {
    size_t n;
    UniqueOrder order;
};

// How a call ended: `groups` distinct values (rows, texts), or, for texts,
// the element without text that stopped it, by its position + 1 (0 when
// every element is a text; nothing is then written to ia).
struct UniqueResult {
    size_t groups;
    size_t notText;
};

namespace uniquecore {

// The key view of groups held by key (opentable.h): reference r names group
// r - 1, whose key is keys[r - 1].
template <class Key>
struct GroupKeys {
    static constexpr bool kBytesElsewhere = sizeof(Key) != sizeof(uint64_t);
    Key* keys;

    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const Probe<uint64_t>& probe) const {
        return keys[ref - 1] == probe.key;
    }
    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const Probe<TextView>& probe) const {
        return sameText(keys[ref - 1], probe.key);
    }
    QINDEX_ALWAYS_INLINE void prefetch(uint32_t ref) const { QINDEX_PREFETCH(&keys[ref - 1]); }
    QINDEX_ALWAYS_INLINE void prefetchFound(uint32_t ref) const { prefetch(ref); }
    QINDEX_ALWAYS_INLINE void prefetchBytes(uint32_t ref) const {
        if constexpr (kBytesElsewhere) QINDEX_PREFETCH(keys[ref - 1].data);
    }
};

// A table of groups over one hash array.
template <class Key>
struct GroupTable {
    GroupKeys<Key> keys;
    HashArray array;

    const HashArray& arrayFor(uint64_t) const { return array; }
    QINDEX_ALWAYS_INLINE Probe<Key> probeFor(Key key) const { return probeIn(*this, key); }
};

// A cleared hash array for groups of n elements, from memory: at most four
// sevenths full, since it is sized for every element being new.
template <class Memory>
HashArray takeHashArray(size_t n, Memory& memory) {
    const size_t slots = denseSlotCountFor(n);
    auto* words = static_cast<uint32_t*>(memory.take(slots * sizeof(uint32_t)));
    QINDEX_ZERO(words, slots * sizeof(uint32_t));
    return hashArrayOver(words, slots, n);
}

// The end of every sorted call: order[r] is the group that comes r-th, and
// rank (room for groups) takes each group's place, so that ia gets the
// groups' first positions in that order and ic, which holds every element's
// group number by first appearance, is renumbered to it.
inline void place(const uint32_t* order, const uint32_t* first, size_t groups, uint32_t* rank, double* ia,
                  double* ic, size_t n) {
    for (size_t r = 0; r < groups; ++r) {
        rank[order[r]] = static_cast<uint32_t>(r + 1);
        ia[r] = static_cast<double>(first[order[r]]) + 1;
    }
    for (size_t i = 0; i < n; ++i) ic[i] = rank[static_cast<size_t>(ic[i]) - 1];
}

// The stable end: the groups are in order already.
inline void placeStable(const uint32_t* first, size_t groups, double* ia) {
    for (size_t g = 0; g < groups; ++g) ia[g] = static_cast<double>(first[g]) + 1;
}

// Appends the keyless groups, in order, to order from `at` on.
template <class Keyless>
void appendKeyless(uint32_t* order, size_t at, const uint32_t* first, size_t groups, Keyless&& keyless) {
    for (size_t g = 0; g < groups; ++g)
        if (keyless(first[g])) order[at++] = static_cast<uint32_t>(g);
}

}  // namespace uniquecore

// qunique over words: the group pass is a sweep (opentable.h), so that the
// hash array's misses of 32 elements overlap. ic = storage.groupColumn(n)
// is taken first and holds the group numbers from the pass on; ia =
// storage.firstColumn(groups) once the groups are counted.
template <class Elements, class Memory, class Storage>
UniqueResult uniqueWordsRun(const Elements& elements, const UniqueCall& call, Memory& memory, Storage& storage) {
    using namespace uniquecore;
    const size_t n = call.n;
    double* ic = storage.groupColumn(n);
    if (n == 0) {
        storage.firstColumn(0);
        return UniqueResult{0, 0};
    }
    auto* keys = static_cast<uint64_t*>(memory.take(n * sizeof(uint64_t)));
    auto* first = static_cast<uint32_t*>(memory.take(n * sizeof(uint32_t)));
    const GroupTable<uint64_t> table{GroupKeys<uint64_t>{keys}, takeHashArray(n, memory)};
    size_t groups = 0;
    sweep(table, n, [&](size_t i) { return elements.key(i); },
          [&](size_t i, uint64_t key, const Probe<uint64_t>& probe) {
              if (!elements.keyless(i)) {
                  if (const uint32_t held = enterRef(table, probe, groups + 1)) {
                      ic[i] = held;
                      return true;
                  }
                  keys[groups] = key;
              }
              first[groups] = static_cast<uint32_t>(i);
              ic[i] = static_cast<double>(++groups);
              return true;
          });
    memory.give(table.array.words);
    double* ia = storage.firstColumn(groups);
    if (call.order == UniqueOrder::Stable) {
        placeStable(first, groups, ia);
    } else {
        auto* items = static_cast<uint32_t*>(memory.take(2 * groups * sizeof(uint32_t)));
        auto* spareKeys = static_cast<uint64_t*>(memory.take(groups * sizeof(uint64_t)));
        // The keyed groups' keys move to the front of keys, in group order.
        size_t keyed = 0;
        for (size_t g = 0; g < groups; ++g) {
            if (elements.keyless(first[g])) continue;
            keys[keyed] = keys[g];
            items[keyed++] = static_cast<uint32_t>(g);
        }
        const SortedPairs<uint32_t> sorted = radixSortPairs(keys, items, spareKeys, items + groups, keyed);
        appendKeyless(sorted.items, keyed, first, groups, [&](size_t i) { return elements.keyless(i); });
        place(sorted.items, first, groups, sorted.items == items ? items + groups : items, ia, ic, n);
        memory.give(spareKeys);
        memory.give(items);
    }
    memory.give(first);
    memory.give(keys);
    return UniqueResult{groups, 0};
}

namespace uniquecore {

// The hash of row i: every word of it mixed in turn.
template <class Rows>
uint64_t rowHash(const Rows& rows, size_t i) {
    uint64_t h = 0x9E3779B97F4A7C15u ^ rows.width;
    for (size_t j = 0; j < rows.width; ++j) h = hashWord(h ^ rows.key(i, j));
    return h;
}

// Whether row i holds an element without a key.
template <class Rows>
bool rowKeyless(const Rows& rows, size_t i) {
    for (size_t j = 0; j < rows.width; ++j)
        if (rows.keyless(i, j)) return true;
    return false;
}

// The word a row's element in column j sorts by: its key, or, for an
// element without one, the largest word, which no key of a class with
// keyless elements reaches (the key of +Inf lies below it).
template <class Rows>
uint64_t rowSortWord(const Rows& rows, size_t i, size_t j) {
    return rows.keyless(i, j) ? ~uint64_t{0} : rows.key(i, j);
}

template <class Rows>
bool sameRow(const Rows& rows, size_t a, size_t b) {
    for (size_t j = 0; j < rows.width; ++j)
        if (rows.key(a, j) != rows.key(b, j)) return false;
    return true;
}

}  // namespace uniquecore

// qunique over the rows of a matrix, as uniqueWordsRun over its words: a
// group's key is the row at its first position, compared word by word where
// the elements lie. Sorted, the rows are ordered by their words, the first
// column first: a stable radix sort per column, from the last to the first,
// over every group, keyless ones too (rowSortWord).
template <class Rows, class Memory, class Storage>
UniqueResult uniqueRowsRun(const Rows& rows, const UniqueCall& call, Memory& memory, Storage& storage) {
    using namespace uniquecore;
    const size_t n = call.n;
    double* ic = storage.groupColumn(n);
    if (n == 0) {
        storage.firstColumn(0);
        return UniqueResult{0, 0};
    }
    auto* first = static_cast<uint32_t*>(memory.take(n * sizeof(uint32_t)));
    const HashArray array = takeHashArray(n, memory);
    size_t groups = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!rowKeyless(rows, i)) {
            ProbeSequence sequence(array, rowHash(rows, i));
            const uint32_t held = sequence.walk([&](uint32_t ref) { return sameRow(rows, first[ref - 1], i); });
            if (held != 0) {
                ic[i] = sequence.refOf(held);
                continue;
            }
            *sequence.slot() = sequence.wordFor(groups + 1);
        }
        first[groups] = static_cast<uint32_t>(i);
        ic[i] = static_cast<double>(++groups);
    }
    memory.give(array.words);
    double* ia = storage.firstColumn(groups);
    if (call.order == UniqueOrder::Stable) {
        placeStable(first, groups, ia);
    } else {
        auto* items = static_cast<uint32_t*>(memory.take(2 * groups * sizeof(uint32_t)));
        auto* keys = static_cast<uint64_t*>(memory.take(2 * groups * sizeof(uint64_t)));
        for (size_t g = 0; g < groups; ++g) items[g] = static_cast<uint32_t>(g);
        uint32_t* order = items;
        for (size_t j = rows.width; j-- > 0;) {
            for (size_t r = 0; r < groups; ++r) keys[r] = rowSortWord(rows, first[order[r]], j);
            uint32_t* spare = order == items ? items + groups : items;
            order = radixSortPairs(keys, order, keys + groups, spare, groups).items;
        }
        place(order, first, groups, order == items ? items + groups : items, ia, ic, n);
        memory.give(keys);
        memory.give(items);
    }
    memory.give(first);
    return UniqueResult{groups, 0};
}

namespace uniquecore {

// Whether text a comes before text b: by their bytes as unsigned values, a
// text before every longer one it begins.
inline bool textBefore(TextView a, TextView b) {
    const size_t common = a.length < b.length ? a.length : b.length;
    const int order = common ? std::memcmp(a.data, b.data, common) : 0;
    return order != 0 ? order < 0 : a.length < b.length;
}

}  // namespace uniquecore

// qunique over texts, as uniqueWordsRun over words: a group's key is its
// first element's text, which the view keeps valid for the call. An
// element without text stops the call (notText), with nothing left taken.
template <class Texts, class Memory, class Storage>
UniqueResult uniqueTextsRun(const Texts& texts, const UniqueCall& call, Memory& memory, Storage& storage) {
    using namespace uniquecore;
    const size_t n = call.n;
    double* ic = storage.groupColumn(n);
    if (n == 0) {
        storage.firstColumn(0);
        return UniqueResult{0, 0};
    }
    auto* keys = static_cast<TextView*>(memory.take(n * sizeof(TextView)));
    auto* first = static_cast<uint32_t*>(memory.take(n * sizeof(uint32_t)));
    const GroupTable<TextView> table{GroupKeys<TextView>{keys}, takeHashArray(n, memory)};
    size_t groups = 0;
    size_t notText = 0;
    sweep(table, n, [&](size_t i) { return texts.text(i); },
          [&](size_t i, TextView key, const Probe<TextView>& probe) {
              if (!key.data) {
                  notText = i + 1;
                  return false;
              }
              if (const uint32_t held = enterRef(table, probe, groups + 1)) {
                  ic[i] = held;
                  return true;
              }
              keys[groups] = key;
              first[groups] = static_cast<uint32_t>(i);
              ic[i] = static_cast<double>(++groups);
              return true;
          });
    memory.give(table.array.words);
    if (notText != 0) {
        memory.give(first);
        memory.give(keys);
        return UniqueResult{groups, notText};
    }
    double* ia = storage.firstColumn(groups);
    if (call.order == UniqueOrder::Stable) {
        placeStable(first, groups, ia);
    } else {
        auto* items = static_cast<uint32_t*>(memory.take(2 * groups * sizeof(uint32_t)));
        for (size_t g = 0; g < groups; ++g) items[g] = static_cast<uint32_t>(g);
        std::sort(items, items + groups, [keys](uint32_t a, uint32_t b) { return textBefore(keys[a], keys[b]); });
        place(items, first, groups, items + groups, ia, ic, n);
        memory.give(items);
    }
    memory.give(first);
    memory.give(keys);
    return UniqueResult{groups, 0};
}
