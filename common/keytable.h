// The key table every plug-in answers from: a hash index over one call's
// entry array, mapping keys to ordinals.
//
// The entry array is one zero-filled block of records taken from the host
// before the first key is read. The k-th accepted key (from 0) lives in slot k
// with index k; its ordinal is index + 1. A repeated key keeps the slot and
// ordinal of its first occurrence, and a skipped element takes none.
//
// Two engines stand behind the one interface (keyTableOn, keyTableFind,
// keyTableAccept, keyTableOrdinal, keyTableMaxKeys, keyTableRelease), each in
// its own namespace with its own entry records:
//   openengine    the default: a power-of-two array of 32-bit slot numbers
//                 (0 empty, else the ordinal), sized from the key count up
//                 front and probed linearly, over the entry array itself;
//   uthashengine  uthash with its default hash, its buckets grown by doubling.
// A build takes the uthash engine when QINDEX_ENGINE_UTHASH is defined (this
// is the only file that reads it); the plain names TextRefEntry, TextEntry,
// NumEntry, KeyTable and the operations are then that engine's. Both engines
// are always compiled, so that the tests can check one against the other.
//
// This is the only file that includes uthash.h. The table's own storage (the
// open engine's slot array, uthash's buckets and bookkeeping, never the
// entries) comes from keyTableAlloc, which whoever links the table provides:
// the plug-ins take call-scoped host memory, so that a call ended by the host
// leaves nothing behind, and a failed allocation raises a host error instead
// of ending the host's process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

void* keyTableAlloc(size_t bytes);
void keyTableFree(void* block, size_t bytes);
[[noreturn]] void keyTableOutOfMemory();

#define uthash_malloc(sz) keyTableAlloc(sz)
#define uthash_free(ptr, sz) keyTableFree((ptr), (sz))
#define uthash_fatal(msg) keyTableOutOfMemory()
// Clears memory the way the platform's C library does: macOS has bzero.
#if defined(__APPLE__)
#define QINDEX_ZERO(block, bytes) bzero((block), (bytes))
#else
#define QINDEX_ZERO(block, bytes) memset((block), 0, (bytes))
#endif
#define uthash_bzero(a, n) QINDEX_ZERO((a), (n))
#include <uthash.h>

// The console lines of the lookups, always printed with the key's text as the
// argument, never as the format.
constexpr const char kDuplicateKeyLine[] = "Warn: duplicate key %s\n";
constexpr const char kKeyNotFoundLine[] = "Warn: key %s not found\n";

// A text as the lookups see it: its bytes up to (not including) its first
// zero byte. data is null for an element without text. Texts need not be
// NUL-terminated where they lie.
struct TextView {
    const char* data;
    size_t length;
};

// The i-th 8-byte word of a run. The run may be the host's data block of any
// 8-byte class, so the word is copied out rather than read through a
// uint64_t pointer.
inline uint64_t wordAt(const void* words, size_t i) {
    uint64_t word;
    memcpy(&word, static_cast<const unsigned char*>(words) + i * sizeof word, sizeof word);
    return word;
}

// The view of a NUL-terminated text, or of none for null.
inline TextView textView(const char* text) {
    return TextView{text, text ? strlen(text) : 0};
}

// ---- the uthash engine ---------------------------------------------------------

namespace uthashengine {

// The name a build reports for this engine.
constexpr const char kName[] = "uthash";
// True: its storage grows by several allocations as keys are entered.
constexpr bool kStorageGrows = true;

// A key held by reference: the text lives in host memory for the whole call.
struct TextRefEntry {
    const char* key;
    uint32_t index;
    UT_hash_handle hh;
};

// A key copied into the entry's own 16-byte field.
struct TextEntry {
    char key[16];
    int32_t index;
    UT_hash_handle hh;
};

// A 64-bit key, compared as its 8-byte pattern.
struct NumEntry {
    uint64_t key;
    uint64_t index;
    UT_hash_handle hh;
};

// One call's table: the entry array it fills from the front, the uthash head
// (null while empty) and the count of accepted keys, which is the next slot.
template <class E>
struct KeyTable {
    using Entry = E;
    Entry* slots;
    Entry* head;
    size_t accepted;
};

// An empty table over an entry array of at least mostKeys slots. uthash sizes
// its buckets as it goes, so the count is not needed here. One overload per
// entry kind (as for keyTableOrdinal), so that a call never matches the other
// engine's records.
inline KeyTable<TextRefEntry> keyTableOn(TextRefEntry* slots, size_t /*mostKeys*/) {
    return KeyTable<TextRefEntry>{slots, nullptr, 0};
}

inline KeyTable<TextEntry> keyTableOn(TextEntry* slots, size_t /*mostKeys*/) {
    return KeyTable<TextEntry>{slots, nullptr, 0};
}

inline KeyTable<NumEntry> keyTableOn(NumEntry* slots, size_t /*mostKeys*/) {
    return KeyTable<NumEntry>{slots, nullptr, 0};
}

// The most keys one table can number: the ordinal index + 1 is computed in the
// index field's own type, so the largest index must leave room for it.
template <class Entry>
constexpr uint64_t keyTableMaxKeys() {
    return static_cast<uint64_t>(std::numeric_limits<decltype(Entry::index)>::max());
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

// Finding: the entry holding a key equal to the given one, or null. A text
// is hashed and compared over its whole length, so it finds a key only when
// both have the same length and bytes (for fixed-width keys too).
template <class Entry>
Entry* keyTableFindText(const KeyTable<Entry>& table, TextView text) {
    Entry* found = nullptr;
    if (table.head) HASH_FIND(hh, table.head, text.data, text.length, found);
    return found;
}

inline TextRefEntry* keyTableFind(const KeyTable<TextRefEntry>& table, TextView text) {
    return keyTableFindText(table, text);
}

inline TextEntry* keyTableFind(const KeyTable<TextEntry>& table, TextView text) {
    return keyTableFindText(table, text);
}

inline NumEntry* keyTableFind(const KeyTable<NumEntry>& table, uint64_t word) {
    NumEntry* found = nullptr;
    if (table.head) HASH_FIND(hh, table.head, &word, sizeof word, found);
    return found;
}

// Writing a slot's key and entering the slot in the table.
inline void keyTableAdd(KeyTable<TextRefEntry>& table, TextRefEntry* slot, TextView text) {
    slot->key = text.data;
    HASH_ADD_KEYPTR(hh, table.head, slot->key, text.length, slot);
}

// The field takes the bounded copy of the text: its bytes up to 16, then zero
// bytes to the end of the field, as strncpy with limit 16 makes it. A text of
// at most 15 bytes is then held whole, ended by a zero byte, and is indexed by
// the field. A longer one fills the field without an ending zero, so the field
// cannot tell its length; it is indexed instead by the caller's text itself,
// whole, which must therefore stay valid for as long as the table is used (the
// host's text does, until the call ends).
inline void keyTableAdd(KeyTable<TextEntry>& table, TextEntry* slot, TextView text) {
    const size_t held = text.length < sizeof slot->key ? text.length : sizeof slot->key;
    memcpy(slot->key, text.data, held);
    QINDEX_ZERO(slot->key + held, sizeof slot->key - held);
    if (text.length < sizeof slot->key) {
        HASH_ADD_STR(table.head, key, slot);
    } else {
        HASH_ADD_KEYPTR(hh, table.head, text.data, text.length, slot);
    }
}

inline void keyTableAdd(KeyTable<NumEntry>& table, NumEntry* slot, uint64_t word) {
    slot->key = word;
    HASH_ADD(hh, table.head, key, sizeof slot->key, slot);
}

// Accepts a key: returns the entry that already holds an equal key (the key is
// a repeat and nothing changes), or null after entering the key in the next
// slot with the next ordinal.
template <class Entry, class Key>
Entry* keyTableAccept(KeyTable<Entry>& table, Key key) {
    if (Entry* held = keyTableFind(table, key)) return held;
    Entry* slot = &table.slots[table.accepted];
    slot->index = static_cast<decltype(slot->index)>(table.accepted);
    keyTableAdd(table, slot, key);
    ++table.accepted;
    return nullptr;
}

// Releases the table's own storage; the entries stay in the entry array.
template <class Entry>
void keyTableRelease(KeyTable<Entry>& table) {
    HASH_CLEAR(hh, table.head);
}

// A sweep over count keys in order (see the open engine's): here a plain
// loop, each key its own probe, so visit(i, key, probe) finds or accepts
// with the key itself. Returns false when a visit stopped it.
template <class Entry, class KeyAt, class Visit>
bool keyTableSweep(const KeyTable<Entry>&, size_t count, KeyAt&& keyAt, Visit&& visit) {
    for (size_t i = 0; i < count; ++i) {
        const auto key = keyAt(i);
        if (!visit(i, key, key)) return false;
    }
    return true;
}

}  // namespace uthashengine

// ---- the open-addressing engine ------------------------------------------------

namespace openengine {

// The name a build reports for this engine.
constexpr const char kName[] = "open";
// False: its storage is one block, taken when the table is set up.
constexpr bool kStorageGrows = false;

// A key held by reference, with its length and hash kept beside it so that a
// probe compares the text's bytes only when both agree.
struct TextRefEntry {
    const char* key;
    uint32_t index;
    uint32_t hash;
    size_t length;
};

// A key copied into the entry's own 16-byte field (the bounded copy, as for
// the uthash engine). text and length name the bytes the table compares: the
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

// One call's table: the entry array it fills from the front, the slot array
// (a power of two of 32-bit slot words, 0 for empty), its size less one, the
// mask of the low bits of a slot word that hold the ordinal of the entry
// there, and the count of accepted keys, which is the next entry slot. The
// ordinal takes only as many bits as the most keys the table was set up for
// need; the bits above it hold a tag, high bits of the key's hash, so that a
// probe passes over a slot whose tag differs without reading its entry.
template <class E>
struct KeyTable {
    using Entry = E;
    Entry* slots;
    uint32_t* index;
    size_t mask;
    uint32_t ordinalMask;
    size_t accepted;
};

// The slot array of a table that can accept no key: one empty slot, never
// written, so that a find needs no test for an empty table.
inline uint32_t* emptySlotArray() {
    static uint32_t empty[1] = {0};
    return empty;
}

// The most keys one table can number: the ordinal must fit both the index
// field's own type and a 32-bit slot number.
template <class Entry>
constexpr uint64_t keyTableMaxKeys() {
    constexpr uint64_t field = std::numeric_limits<decltype(Entry::index)>::max();
    constexpr uint64_t slot = std::numeric_limits<uint32_t>::max();
    return field < slot ? field : slot;
}

// An empty table over an entry array of at least mostKeys slots, which is the
// most keys it will be asked to accept (at most keyTableMaxKeys). The slot
// array is taken here, once: the least power of two of at least 2 * mostKeys
// slots, so that the table is never more than half full. None is taken when
// mostKeys is 0.
template <class Entry>
KeyTable<Entry> setUp(Entry* slots, size_t mostKeys) {
    if (mostKeys == 0) return KeyTable<Entry>{slots, emptySlotArray(), 0, ~uint32_t{0}, 0};
    if (mostKeys > std::numeric_limits<size_t>::max() / 4 / sizeof(uint32_t))
        keyTableOutOfMemory();
    size_t count = 2;
    while (count < 2 * mostKeys) count *= 2;
    auto* index = static_cast<uint32_t*>(keyTableAlloc(count * sizeof(uint32_t)));
    if (!index) keyTableOutOfMemory();
    QINDEX_ZERO(index, count * sizeof(uint32_t));
    uint32_t ordinalMask = 1;
    while (ordinalMask < mostKeys && ordinalMask != ~uint32_t{0}) ordinalMask = ordinalMask << 1 | 1;
    return KeyTable<Entry>{slots, index, count - 1, ordinalMask, 0};
}

inline KeyTable<TextRefEntry> keyTableOn(TextRefEntry* slots, size_t mostKeys) {
    return setUp(slots, mostKeys);
}

inline KeyTable<TextEntry> keyTableOn(TextEntry* slots, size_t mostKeys) {
    return setUp(slots, mostKeys);
}

inline KeyTable<NumEntry> keyTableOn(NumEntry* slots, size_t mostKeys) {
    return setUp(slots, mostKeys);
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

// The hash of a word: a multiply-xorshift finalizer, whose every output bit
// depends on every input bit, so that the low bits index the slots well.
inline uint64_t hashWord(uint64_t word) {
    word ^= word >> 30;
    word *= 0xBF58476D1CE4E5B9u;
    word ^= word >> 27;
    word *= 0x94D049BB133111EBu;
    word ^= word >> 31;
    return word;
}

// The hash of a text's bytes: 8 bytes at a time, each multiplied in and
// rotated, the tail read as a short word, the length mixed in, then the word
// finalizer over the whole.
inline uint64_t hashText(const char* data, size_t length) {
    uint64_t h = 0x9E3779B97F4A7C15u ^ (length * 0xC2B2AE3D27D4EB4Fu);
    size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        uint64_t word;
        memcpy(&word, data + at, sizeof word);
        h ^= word * 0x87C37B91114253D5u;
        h = ((h << 31) | (h >> 33)) * 0x4CF5AD432745937Fu;
    }
    if (at < length) {
        uint64_t word = 0;
        memcpy(&word, data + at, length - at);
        h ^= word * 0x87C37B91114253D5u;
        h = ((h << 31) | (h >> 33)) * 0x4CF5AD432745937Fu;
    }
    return hashWord(h);
}

// What a probe needs of a key: the key and its hash, made once per key.
struct TextProbe {
    TextView text;
    uint64_t hash;
};

struct WordProbe {
    uint64_t word;
    uint64_t hash;
};

// A text without data (an element that has none) gets no hash: it is never
// looked up.
inline TextProbe probeFor(const KeyTable<TextRefEntry>&, TextView text) {
    return TextProbe{text, text.data ? hashText(text.data, text.length) : 0};
}

inline TextProbe probeFor(const KeyTable<TextEntry>&, TextView text) {
    return TextProbe{text, text.data ? hashText(text.data, text.length) : 0};
}

inline WordProbe probeFor(const KeyTable<NumEntry>&, uint64_t word) {
    return WordProbe{word, hashWord(word)};
}

inline uint64_t hashOf(const TextProbe& probe) { return probe.hash; }
inline uint64_t hashOf(const WordProbe& probe) { return probe.hash; }
inline bool probes(const TextProbe& probe) { return probe.text.data != nullptr; }
inline bool probes(const WordProbe&) { return true; }

inline bool holds(const TextRefEntry& entry, const TextProbe& probe) {
    return entry.hash == static_cast<uint32_t>(probe.hash) && entry.length == probe.text.length &&
           memcmp(entry.key, probe.text.data, probe.text.length) == 0;
}

inline bool holds(const TextEntry& entry, const TextProbe& probe) {
    return entry.hash == static_cast<uint32_t>(probe.hash) && entry.length == probe.text.length &&
           memcmp(entry.text, probe.text.data, probe.text.length) == 0;
}

inline bool holds(const NumEntry& entry, const WordProbe& probe) {
    return entry.key == probe.word;
}

// Writing a slot's key (index aside).
inline void keyTableAdd(TextRefEntry* slot, const TextProbe& probe) {
    slot->key = probe.text.data;
    slot->hash = static_cast<uint32_t>(probe.hash);
    slot->length = probe.text.length;
}

// The field takes the bounded copy of the text: its bytes up to 16, then zero
// bytes to the end of the field, as strncpy with limit 16 makes it. A text of
// at most 15 bytes is held whole there and compared from there; a longer one
// is compared whole from the caller's text, which must therefore stay valid
// for as long as the table is used (the host's text does, until the call ends).
inline void keyTableAdd(TextEntry* slot, const TextProbe& probe) {
    const size_t length = probe.text.length;
    const size_t held = length < sizeof slot->key ? length : sizeof slot->key;
    memcpy(slot->key, probe.text.data, held);
    QINDEX_ZERO(slot->key + held, sizeof slot->key - held);
    slot->hash = static_cast<uint32_t>(probe.hash);
    slot->text = length < sizeof slot->key ? slot->key : probe.text.data;
    slot->length = length;
}

inline void keyTableAdd(NumEntry* slot, const WordProbe& probe) {
    slot->key = probe.word;
}

// The tag of a hash in a slot word: its high bits, in the bits above the
// ordinal. None where the ordinal takes all 32 bits. The slot is picked by
// the hash's low bits, so the two never share a bit.
template <class Entry>
uint32_t tagOf(const KeyTable<Entry>& table, uint64_t hash) {
    return static_cast<uint32_t>(hash >> 32) & ~table.ordinalMask;
}

// The entry a nonempty slot word names.
template <class Entry>
Entry* entryAt(const KeyTable<Entry>& table, uint32_t word) {
    return &table.slots[(word & table.ordinalMask) - 1];
}

// The slot where a probe for the key ends: the one whose entry holds the key,
// or the empty one where it would go. The table is at most half full, so an
// empty slot is always reached. Always inlined: as a call it costs as much as
// the probe itself in the passes' loops.
template <class Entry, class Probe>
__attribute__((always_inline)) inline size_t keyTableSlot(const KeyTable<Entry>& table, const Probe& probe) {
    size_t at = static_cast<size_t>(hashOf(probe)) & table.mask;
    const uint32_t tag = tagOf(table, hashOf(probe));
    for (;;) {
        const uint32_t word = table.index[at];
        if (word == 0) return at;
        if ((word & ~table.ordinalMask) == tag && holds(*entryAt(table, word), probe)) return at;
        at = (at + 1) & table.mask;
    }
}

// A probe passed where a key is taken stands for itself, so that a sweep's
// visits find and accept with the probes it made.
template <class Entry>
const TextProbe& probeFor(const KeyTable<Entry>&, const TextProbe& probe) {
    return probe;
}

template <class Entry>
const WordProbe& probeFor(const KeyTable<Entry>&, const WordProbe& probe) {
    return probe;
}

// Finding: the entry holding a key equal to the given one, or null. A text is
// compared over its whole length, so it finds a key only when both have the
// same length and bytes (for fixed-width keys too). The key may be given as
// itself or as the probe a sweep made of it.
template <class Entry, class Key>
Entry* keyTableFind(const KeyTable<Entry>& table, const Key& key) {
    const uint32_t word = table.index[keyTableSlot(table, probeFor(table, key))];
    return word ? entryAt(table, word) : nullptr;
}

// Accepts a key: returns the entry that already holds an equal key (the key is
// a repeat and nothing changes), or null after entering the key in the next
// slot with the next ordinal. The table must have accepted fewer keys than the
// mostKeys it was set up for. The key may be given as itself or as its probe.
template <class Entry, class Key>
Entry* keyTableAccept(KeyTable<Entry>& table, const Key& key) {
    const auto& probe = probeFor(table, key);
    const size_t at = keyTableSlot(table, probe);
    if (const uint32_t word = table.index[at]) return entryAt(table, word);
    Entry* slot = &table.slots[table.accepted];
    slot->index = static_cast<decltype(slot->index)>(table.accepted);
    keyTableAdd(slot, probe);
    ++table.accepted;
    table.index[at] = tagOf(table, hashOf(probe)) | static_cast<uint32_t>(table.accepted);
    return nullptr;
}

// How many keys a sweep takes at a time: enough for their memory misses to
// overlap, few enough for its probes to stay in registers and the first cache.
constexpr size_t kSweepBlock = 32;

// A sweep over count keys in order: visit(i, key, probe) for every i, with
// key = keyAt(i) and probe its probe, which keyTableFind and keyTableAccept
// take in place of the key. A visit returns whether the sweep goes on; the
// sweep returns false when one stopped it, and visits nothing after.
//
// A table much larger than the cache would make every probe wait for its
// slot and then for its entry, one key after the other; a sweep takes the
// keys a block at a time, makes the block's probes and asks the cache for
// each one's first slot, then for the entry each such slot names, before it
// visits any key of the block, so that the block's misses overlap. The visits
// still run one at a time, in order, so the accepts of one block see each
// other exactly as in a plain loop; what was fetched ahead is only a hint to
// the cache.
template <class Entry, class KeyAt, class Visit>
bool keyTableSweep(const KeyTable<Entry>& table, size_t count, KeyAt&& keyAt, Visit&& visit) {
    using Key = decltype(keyAt(size_t{0}));
    using Probe = decltype(probeFor(table, keyAt(size_t{0})));
    Key keys[kSweepBlock];
    Probe block[kSweepBlock];
    for (size_t base = 0; base < count; base += kSweepBlock) {
        const size_t size = count - base < kSweepBlock ? count - base : kSweepBlock;
        for (size_t j = 0; j < size; ++j) {
            keys[j] = keyAt(base + j);
            block[j] = probeFor(table, keys[j]);
            if (probes(block[j])) __builtin_prefetch(&table.index[hashOf(block[j]) & table.mask]);
        }
        for (size_t j = 0; j < size; ++j) {
            if (!probes(block[j])) continue;
            const uint32_t word = table.index[hashOf(block[j]) & table.mask];
            if (word != 0 && (word & ~table.ordinalMask) == tagOf(table, hashOf(block[j])))
                __builtin_prefetch(entryAt(table, word));
        }
        for (size_t j = 0; j < size; ++j)
            if (!visit(base + j, keys[j], block[j])) return false;
    }
    return true;
}

// Releases the table's own storage; the entries stay in the entry array. The
// table is left empty, finding nothing.
template <class Entry>
void keyTableRelease(KeyTable<Entry>& table) {
    if (table.index != emptySlotArray()) keyTableFree(table.index, (table.mask + 1) * sizeof(uint32_t));
    table.index = emptySlotArray();
    table.mask = 0;
}

}  // namespace openengine

// ---- the engine of this build ----------------------------------------------------

#if defined(QINDEX_ENGINE_UTHASH)
namespace keytableengine = uthashengine;
#else
namespace keytableengine = openengine;
#endif

using keytableengine::KeyTable;
using keytableengine::NumEntry;
using keytableengine::TextEntry;
using keytableengine::TextRefEntry;
using keytableengine::keyTableAccept;
using keytableengine::keyTableFind;
using keytableengine::keyTableMaxKeys;
using keytableengine::keyTableOn;
using keytableengine::keyTableOrdinal;
using keytableengine::keyTableRelease;
using keytableengine::keyTableSweep;
