// The key table over an entry array, the default: the open-addressing core
// (opentable.h) whose slots hold ordinals, each naming the entry that holds
// its key.
//
//   entry array  Entry entries[n]: the k-th accepted key (from 0) in entry k,
//                with index k; its ordinal is index + 1.
//   hash array   as probe.h pictures it, sized for the most keys up front;
//                a slot's reference is the ordinal of the entry there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/compiler.h"
#include "table/keys.h"
#include "table/opentable.h"

namespace openengine {

// A key held by reference, with its length and hash kept beside it so that a
// probe compares the text's bytes only when both agree.
struct TextRefEntry {
    const char* key;
    uint32_t index;
    uint32_t hash;
    size_t length;
};

// A key copied into the entry's own 16-byte field (the bounded copy, see
// keyTableAdd). text and length name the bytes the table compares: the
// field itself for a text of at most 15 bytes, the caller's whole text for a
// longer one.
struct TextEntry {
    char key[16];
    int32_t index;
    uint32_t hash;
    const char* text;
    size_t length;
};

// A 64-bit key, compared as its 8-byte pattern.
struct NumEntry {
    uint64_t key;
    uint64_t index;
};

// Whether an entry holds the probe's key.
inline bool holds(const TextRefEntry& entry, const TextProbe& probe) {
    return entry.hash == static_cast<uint32_t>(probe.hash) && entry.length == probe.key.length &&
           sameBytes(entry.key, probe.key.data, probe.key.length);
}

inline bool holds(const TextEntry& entry, const TextProbe& probe) {
    return entry.hash == static_cast<uint32_t>(probe.hash) && entry.length == probe.key.length &&
           sameBytes(entry.text, probe.key.data, probe.key.length);
}

inline bool holds(const NumEntry& entry, const WordProbe& probe) {
    return entry.key == probe.key;
}

// Where an entry's key bytes start, when they may lie outside it (a text
// held by reference, or a long one): given for an entry whose tag is the
// probe's, which the probe will most likely compare. The text a TextEntry
// names lies in the entry itself when it is short, so that costs nothing.
inline const char* keyBytes(const TextRefEntry& entry) { return entry.key; }
inline const char* keyBytes(const TextEntry& entry) { return entry.text; }

template <class Entry>
inline constexpr bool kKeyElsewhere = true;
template <>
inline constexpr bool kKeyElsewhere<NumEntry> = false;

// The key view of an entry array: reference r names entries[r - 1].
template <class Entry>
struct EntryKeys {
    static constexpr bool kBytesElsewhere = kKeyElsewhere<Entry>;
    Entry* entries;

    Entry* entryAt(uint32_t ref) const { return &entries[ref - 1]; }
    template <class Key>
    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const Probe<Key>& probe) const {
        return holds(*entryAt(ref), probe);
    }
    QINDEX_ALWAYS_INLINE void prefetch(uint32_t ref) const { QINDEX_PREFETCH(entryAt(ref)); }
    QINDEX_ALWAYS_INLINE void prefetchFound(uint32_t ref) const { prefetch(ref); }
    QINDEX_ALWAYS_INLINE void prefetchBytes(uint32_t ref) const {
        if constexpr (kBytesElsewhere) QINDEX_PREFETCH(keyBytes(*entryAt(ref)));
    }
};

// One call's table: the entry array it fills from the front (its key view),
// the hash array, and the count of accepted keys, which is the next entry to
// fill.
template <class E>
struct KeyTable {
    using Entry = E;
    static constexpr bool kOneArray = true;
    EntryKeys<Entry> keys;
    HashArray array;
    size_t accepted;

    const HashArray& arrayFor(uint64_t) const { return array; }
    template <class Key>
    QINDEX_ALWAYS_INLINE Probe<Key> probeFor(Key key) const {
        return probeIn(*this, key);
    }
};

// The most keys one table can number: the ordinal must fit both the index
// field's own type and a 32-bit slot word.
template <class Entry>
constexpr uint64_t keyTableMaxKeys() {
    constexpr uint64_t field = std::numeric_limits<decltype(Entry::index)>::max();
    constexpr uint64_t slot = std::numeric_limits<uint32_t>::max();
    return field < slot ? field : slot;
}

// An empty table over an entry array of at least mostKeys entries, which is
// the most keys it will be asked to accept (at most keyTableMaxKeys). The
// hash array is taken here, once, and cleared; none is taken when mostKeys
// is 0.
template <class Entry>
KeyTable<Entry> setUp(Entry* entries, size_t mostKeys) {
    if (mostKeys == 0) return KeyTable<Entry>{{entries}, emptyHashArray(), 0};
    if (mostKeys > std::numeric_limits<size_t>::max() / 4 / sizeof(uint32_t))
        keyTableOutOfMemory();
    const size_t slots = slotCountFor(mostKeys);
    auto* words = static_cast<uint32_t*>(keyTableAlloc(slots * sizeof(uint32_t)));
    if (!words) keyTableOutOfMemory();
    // Cleared only in part when the call is stopped: its sweeps then visit
    // nothing (callStopped), and the table is only released.
    clearUnlessStopped(words, slots * sizeof(uint32_t));
    return KeyTable<Entry>{{entries}, hashArrayOver(words, slots, mostKeys), 0};
}

inline KeyTable<TextRefEntry> keyTableSetUp(TextRefEntry* entries, size_t mostKeys) {
    return setUp(entries, mostKeys);
}

inline KeyTable<TextEntry> keyTableSetUp(TextEntry* entries, size_t mostKeys) {
    return setUp(entries, mostKeys);
}

inline KeyTable<NumEntry> keyTableSetUp(NumEntry* entries, size_t mostKeys) {
    return setUp(entries, mostKeys);
}

// The ordinal of a found entry, in the index field's own type.
inline uint32_t keyTableOrdinal(const TextRefEntry* entry) {
    return static_cast<uint32_t>(entry->index + 1);
}

inline int32_t keyTableOrdinal(const TextEntry* entry) {
    return static_cast<int32_t>(entry->index + 1);
}

inline uint64_t keyTableOrdinal(const NumEntry* entry) {
    return entry->index + 1;
}

// Writing an entry's key (index aside).
inline void keyTableAdd(TextRefEntry* entry, const TextProbe& probe) {
    entry->key = probe.key.data;
    entry->hash = static_cast<uint32_t>(probe.hash);
    entry->length = probe.key.length;
}

// The field takes the bounded copy of the text: its first 16 bytes (a zero
// byte among them too), then zero bytes to the end of the field. A text of
// at most 15 bytes is held whole there and compared from there, over its own
// length, so that a zero byte in it is a byte like any other; a longer one
// is compared whole from the caller's text, which must therefore stay valid
// for as long as the table is used (the host's text does, until the call ends).
inline void keyTableAdd(TextEntry* entry, const TextProbe& probe) {
    const size_t length = probe.key.length;
    const size_t held = length < sizeof entry->key ? length : sizeof entry->key;
    memcpy(entry->key, probe.key.data, held);
    QINDEX_ZERO(entry->key + held, sizeof entry->key - held);
    entry->hash = static_cast<uint32_t>(probe.hash);
    entry->text = length < sizeof entry->key ? entry->key : probe.key.data;
    entry->length = length;
}

inline void keyTableAdd(NumEntry* entry, const WordProbe& probe) {
    entry->key = probe.key;
}

// A key given as itself is probed here; a probe a sweep made stands for
// itself, so that a sweep's visits find and accept with the probes it made.
template <class Table, class Key>
QINDEX_ALWAYS_INLINE Probe<Key> probeOf(const Table& table, const Key& key) {
    return table.probeFor(key);
}

template <class Table, class Key>
QINDEX_ALWAYS_INLINE const Probe<Key>& probeOf(const Table&, const Probe<Key>& probe) {
    return probe;
}

// Finding: the entry holding a key equal to the given one, or null, in a
// table over an entry array (this one, or a partitioned one). A text is
// compared over its whole length, so it finds a key only when both have the
// same length and bytes (for fixed-width keys too). The key may be given as
// itself or as the probe a sweep made of it. Always inlined, as the probe
// walks are: as a call, the probe a sweep made goes through memory.
template <class Table, class Key>
QINDEX_ALWAYS_INLINE auto keyTableFind(const Table& table, const Key& key) -> decltype(table.keys.entryAt(1)) {
    const uint32_t ref = findRef(table, probeOf(table, key));
    return ref ? table.keys.entryAt(ref) : nullptr;
}

// Accepts a key: returns the entry that already holds an equal key (the key is
// a repeat and nothing changes), or null after entering the key in the next
// entry with the next ordinal. The table must have accepted fewer keys than the
// mostKeys it was set up for. The key may be given as itself or as its probe.
// Always inlined, as keyTableFind.
template <class Entry, class Key>
QINDEX_ALWAYS_INLINE Entry* keyTableAccept(KeyTable<Entry>& table, const Key& key) {
    const auto& probe = probeOf(table, key);
    if (const uint32_t held = enterRef(table, probe, table.accepted + 1)) return table.keys.entryAt(held);
    Entry* entry = &table.keys.entries[table.accepted];
    entry->index = static_cast<decltype(entry->index)>(table.accepted);
    keyTableAdd(entry, probe);
    ++table.accepted;
    return nullptr;
}

// A sweep over count keys in order (opentable.h's sweep), in a table over an
// entry array: visit(i, key, probe) for every i, with key = keyAt(i) and
// probe its probe, which keyTableFind and keyTableAccept take in place of
// the key. A visit returns whether the sweep goes on; the sweep returns
// false when one stopped it.
template <class Table, class KeyAt, class Visit>
auto keyTableSweep(const Table& table, size_t count, KeyAt&& keyAt, Visit&& visit)
    -> decltype(table.keys.entryAt(1), true) {
    return sweep(table, count, keyAt, visit);
}

// Releases the table's own storage; the entries stay in the entry array. The
// table is left empty, finding nothing.
template <class Entry>
void keyTableRelease(KeyTable<Entry>& table) {
    if (table.array.words != emptyHashArray().words)
        keyTableFree(table.array.words, table.array.slots * sizeof(uint32_t));
    table.array = emptyHashArray();
}

}  // namespace openengine
