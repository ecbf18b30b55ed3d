// The key table's open addressing: a hash array of
// 32-bit slot words over the call's entry array, sized from the key count up
// front and probed linearly.
//
//   entry array  Entry entries[n]: the k-th accepted key (from 0) in entry k,
//                with index k; its ordinal is index + 1.
//   hash array   uint32_t slotWords[2^m], at least twice as many slots as the
//                most keys, so that it is never more than half full. A slot
//                word is 0 for an empty slot; otherwise its low bits
//                (ordinalMask) hold the ordinal of the entry there, and the
//                bits above them a tag, high bits of the key's hash.
//   a probe      starts at the slot of the hash's low bits and walks on, one
//                slot at a time, to the slot whose entry holds the key or to
//                an empty slot; a slot whose tag differs is passed over
//                without reading its entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/compiler.h"
#include "table/keys.h"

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

// One call's table: the entry array it fills from the front, the hash array
// of slot words, the hash array's size less one, the mask of the low bits of
// a slot word that hold the ordinal, and the count of accepted keys, which is
// the next entry to fill. The ordinal takes only as many bits as the most keys
// the table was set up for need; the bits above it hold the tag.
template <class E>
struct KeyTable {
    using Entry = E;
    Entry* entries;
    uint32_t* slotWords;
    size_t mask;
    uint32_t ordinalMask;
    size_t accepted;
};

// The hash array of a table that can accept no key: one empty slot, never
// written, so that a find needs no test for an empty table.
inline uint32_t* emptyHashArray() {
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

// An empty table over an entry array of at least mostKeys entries, which is
// the most keys it will be asked to accept (at most keyTableMaxKeys). The
// hash array is taken here, once: the least power of two of at least
// 2 * mostKeys slots, so that the table is never more than half full. None is
// taken when mostKeys is 0.
template <class Entry>
KeyTable<Entry> setUp(Entry* entries, size_t mostKeys) {
    if (mostKeys == 0) return KeyTable<Entry>{entries, emptyHashArray(), 0, ~uint32_t{0}, 0};
    if (mostKeys > std::numeric_limits<size_t>::max() / 4 / sizeof(uint32_t))
        keyTableOutOfMemory();
    size_t count = 2;
    while (count < 2 * mostKeys) count *= 2;
    auto* slotWords = static_cast<uint32_t*>(keyTableAlloc(count * sizeof(uint32_t)));
    if (!slotWords) keyTableOutOfMemory();
    QINDEX_ZERO(slotWords, count * sizeof(uint32_t));
    uint32_t ordinalMask = 1;
    while (ordinalMask < mostKeys && ordinalMask != ~uint32_t{0}) ordinalMask = ordinalMask << 1 | 1;
    return KeyTable<Entry>{entries, slotWords, count - 1, ordinalMask, 0};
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

// The hash of a word: a multiply-xorshift finalizer, whose every output bit
// depends on every input bit, so that the low bits pick slots well.
inline uint64_t hashWord(uint64_t word) {
    word ^= word >> 30;
    word *= 0xBF58476D1CE4E5B9u;
    word ^= word >> 27;
    word *= 0x94D049BB133111EBu;
    word ^= word >> 31;
    return word;
}

// The last `tail` bytes of a text of `length` bytes (0 < tail < 8), as
// memcpy copies them into a zero word: read with loads of fixed size, which
// every compiler makes plain moves, where a copy of a varying size is a call.
// A text of 8 bytes or more gives them from its last 8, shifted; a shorter
// one from its first and last 4, or from its first, middle and last byte.
inline uint64_t tailWord(const char* data, size_t length, size_t tail) {
#if defined(QINDEX_BIG_ENDIAN)
    uint64_t word = 0;
    memcpy(&word, data + length - tail, tail);
    return word;
#else
    const auto* bytes = reinterpret_cast<const unsigned char*>(data + length - tail);
    if (length >= 8) {
        uint64_t last;
        memcpy(&last, data + length - 8, sizeof last);
        return last >> (8 * (8 - tail));
    }
    if (tail >= 4) {
        uint32_t first;
        uint32_t last;
        memcpy(&first, bytes, sizeof first);
        memcpy(&last, bytes + tail - 4, sizeof last);
        return first | (uint64_t{last} >> (8 * (8 - tail))) << 32;
    }
    return uint64_t{bytes[0]} | uint64_t{bytes[tail / 2]} << (8 * (tail / 2)) |
           uint64_t{bytes[tail - 1]} << (8 * (tail - 1));
#endif
}

// Whether `length` bytes at a and at b are the same, for a length of
// sizeof(Word) to twice that: the first and the last Word of each, which
// overlap for a shorter length.
template <class Word>
inline bool sameEnds(const char* a, const char* b, size_t length) {
    Word a0, a1, b0, b1;
    memcpy(&a0, a, sizeof a0);
    memcpy(&b0, b, sizeof b0);
    memcpy(&a1, a + length - sizeof a1, sizeof a1);
    memcpy(&b1, b + length - sizeof b1, sizeof b1);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether `length` bytes at a and at b are the same: a text of at most 16
// bytes in two loads a side, of fixed size, a longer one by memcmp.
inline bool sameBytes(const char* a, const char* b, size_t length) {
    if (length > 16) return memcmp(a, b, length) == 0;
    if (length >= 8) return sameEnds<uint64_t>(a, b, length);
    if (length >= 4) return sameEnds<uint32_t>(a, b, length);
    for (size_t k = 0; k < length; ++k)
        if (a[k] != b[k]) return false;
    return true;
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
        const uint64_t word = tailWord(data, length, length - at);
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
           sameBytes(entry.key, probe.text.data, probe.text.length);
}

inline bool holds(const TextEntry& entry, const TextProbe& probe) {
    return entry.hash == static_cast<uint32_t>(probe.hash) && entry.length == probe.text.length &&
           sameBytes(entry.text, probe.text.data, probe.text.length);
}

inline bool holds(const NumEntry& entry, const WordProbe& probe) {
    return entry.key == probe.word;
}

// Writing an entry's key (index aside).
inline void keyTableAdd(TextRefEntry* entry, const TextProbe& probe) {
    entry->key = probe.text.data;
    entry->hash = static_cast<uint32_t>(probe.hash);
    entry->length = probe.text.length;
}

// The field takes the bounded copy of the text: its bytes up to 16, then zero
// bytes to the end of the field, as strncpy with limit 16 makes it. A text of
// at most 15 bytes is held whole there and compared from there; a longer one
// is compared whole from the caller's text, which must therefore stay valid
// for as long as the table is used (the host's text does, until the call ends).
inline void keyTableAdd(TextEntry* entry, const TextProbe& probe) {
    const size_t length = probe.text.length;
    const size_t held = length < sizeof entry->key ? length : sizeof entry->key;
    memcpy(entry->key, probe.text.data, held);
    QINDEX_ZERO(entry->key + held, sizeof entry->key - held);
    entry->hash = static_cast<uint32_t>(probe.hash);
    entry->text = length < sizeof entry->key ? entry->key : probe.text.data;
    entry->length = length;
}

inline void keyTableAdd(NumEntry* entry, const WordProbe& probe) {
    entry->key = probe.word;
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
    return &table.entries[(word & table.ordinalMask) - 1];
}

// The slot where a probe for the key ends: the one whose entry holds the key,
// or the empty one where it would go. The table is at most half full, so an
// empty slot is always reached. Always inlined: as a call it costs as much as
// the probe itself in the passes' loops.
template <class Entry, class Probe>
QINDEX_ALWAYS_INLINE size_t probeSlot(const KeyTable<Entry>& table, const Probe& probe) {
    size_t at = static_cast<size_t>(hashOf(probe)) & table.mask;
    const uint32_t tag = tagOf(table, hashOf(probe));
    for (;;) {
        const uint32_t word = table.slotWords[at];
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
    const uint32_t word = table.slotWords[probeSlot(table, probeFor(table, key))];
    return word ? entryAt(table, word) : nullptr;
}

// Accepts a key: returns the entry that already holds an equal key (the key is
// a repeat and nothing changes), or null after entering the key in the next
// entry with the next ordinal. The table must have accepted fewer keys than the
// mostKeys it was set up for. The key may be given as itself or as its probe.
template <class Entry, class Key>
Entry* keyTableAccept(KeyTable<Entry>& table, const Key& key) {
    const auto& probe = probeFor(table, key);
    const size_t at = probeSlot(table, probe);
    if (const uint32_t word = table.slotWords[at]) return entryAt(table, word);
    Entry* entry = &table.entries[table.accepted];
    entry->index = static_cast<decltype(entry->index)>(table.accepted);
    keyTableAdd(entry, probe);
    ++table.accepted;
    table.slotWords[at] = tagOf(table, hashOf(probe)) | static_cast<uint32_t>(table.accepted);
    return nullptr;
}

// Whether an entry's key bytes may lie outside it (a text held by
// reference, or a long one), and a hint for the cache line where they start,
// given for an entry whose tag is the probe's, which the probe will most
// likely compare. The text a TextEntry names lies in the entry itself when it
// is short, so that hint costs nothing.
template <class Entry>
inline constexpr bool kKeyElsewhere = false;
template <>
inline constexpr bool kKeyElsewhere<TextRefEntry> = true;
template <>
inline constexpr bool kKeyElsewhere<TextEntry> = true;

inline void prefetchKey(const TextRefEntry& entry) { QINDEX_PREFETCH(entry.key); }
inline void prefetchKey(const TextEntry& entry) { QINDEX_PREFETCH(entry.text); }

// How many keys a sweep takes at a time: enough for their memory misses to
// overlap, few enough for its probes to stay in registers and the first cache.
constexpr size_t kSweepBlock = 32;

// The sweep of a table of texts (see keyTableSweep), whose probes wait for
// three misses one after the other: the first slot word, the entry it names,
// and the key bytes the entry refers to. So the blocks go through four
// stages, each block one stage further at every step, so that a block's
// misses of one stage have a whole step to come in before the next stage
// reads them: its texts are read, hashed and their first slot words asked
// for; the slot words are read and the entries they name (for a tag equal
// to the probe's) asked for; those entries' key bytes are asked for; the
// texts are visited, in order. probeOf(text) makes a text's probe,
// slotOf(probe) gives its first slot word, entryOf(word, probe) the entry
// that word names when its tag is the probe's, else null.
template <class Entry, class KeyAt, class ProbeOf, class SlotOf, class EntryOf, class Visit>
bool textSweep(size_t count, KeyAt& keyAt, ProbeOf&& probeOf, SlotOf&& slotOf, EntryOf&& entryOf,
               Visit& visit) {
    constexpr size_t kStages = 4;
    struct Block {
        TextView keys[kSweepBlock];
        TextProbe probes[kSweepBlock];
        const uint32_t* slots[kSweepBlock];
        const Entry* entries[kSweepBlock];
    };
    Block blocks[kStages];
    const size_t blockCount = (count + kSweepBlock - 1) / kSweepBlock;
    auto sizeOf = [&](size_t b) { return count - b * kSweepBlock < kSweepBlock ? count - b * kSweepBlock : kSweepBlock; };
    for (size_t step = 0; step < blockCount + kStages - 1; ++step) {
        if (step < blockCount) {
            Block& block = blocks[step % kStages];
            const size_t base = step * kSweepBlock;
            for (size_t j = 0, size = sizeOf(step); j < size; ++j) {
                block.keys[j] = keyAt(base + j);
                block.probes[j] = probeOf(block.keys[j]);
                if (!block.keys[j].data) continue;
                block.slots[j] = slotOf(block.probes[j]);
                QINDEX_PREFETCH(block.slots[j]);
            }
        }
        if (step >= 1 && step - 1 < blockCount) {
            Block& block = blocks[(step - 1) % kStages];
            for (size_t j = 0, size = sizeOf(step - 1); j < size; ++j) {
                if (!block.keys[j].data) continue;
                block.entries[j] = entryOf(*block.slots[j], block.probes[j]);
                if (block.entries[j]) QINDEX_PREFETCH(block.entries[j]);
            }
        }
        if (step >= 2 && step - 2 < blockCount) {
            Block& block = blocks[(step - 2) % kStages];
            for (size_t j = 0, size = sizeOf(step - 2); j < size; ++j)
                if (block.keys[j].data && block.entries[j]) prefetchKey(*block.entries[j]);
        }
        if (step >= 3) {
            Block& block = blocks[(step - 3) % kStages];
            const size_t base = (step - 3) * kSweepBlock;
            for (size_t j = 0, size = sizeOf(step - 3); j < size; ++j)
                if (!visit(base + j, block.keys[j], block.probes[j])) return false;
        }
    }
    return true;
}

// A sweep over count keys in order: visit(i, key, probe) for every i, with
// key = keyAt(i) and probe its probe, which keyTableFind and keyTableAccept
// take in place of the key. A visit returns whether the sweep goes on; the
// sweep returns false when one stopped it, and visits nothing after.
//
// A table much larger than the cache would make every probe wait for its
// slot word and then for its entry, one key after the other; a sweep takes
// the keys a block at a time, makes the block's probes and prefetches each
// one's first slot word, then the entry each such slot word names, before it
// visits any key of the block, so that the block's misses overlap. A table
// of texts, whose entries refer to their key bytes, sweeps in stages
// (textSweep). The visits
// still run one at a time, in order, so the accepts of one block see each
// other exactly as in a plain loop; a prefetch is only a hint.
template <class Entry, class KeyAt, class Visit>
bool keyTableSweep(const KeyTable<Entry>& table, size_t count, KeyAt&& keyAt, Visit&& visit) {
    if constexpr (kKeyElsewhere<Entry>) {
        return textSweep<Entry>(
            count, keyAt, [&](TextView text) { return probeFor(table, text); },
            [&](const TextProbe& probe) { return &table.slotWords[probe.hash & table.mask]; },
            [&](uint32_t word, const TextProbe& probe) -> const Entry* {
                return word != 0 && (word & ~table.ordinalMask) == tagOf(table, probe.hash) ? entryAt(table, word)
                                                                                             : nullptr;
            },
            visit);
    }
    using Key = decltype(keyAt(size_t{0}));
    using Probe = decltype(probeFor(table, keyAt(size_t{0})));
    Key keys[kSweepBlock];
    Probe block[kSweepBlock];
    for (size_t base = 0; base < count; base += kSweepBlock) {
        const size_t size = count - base < kSweepBlock ? count - base : kSweepBlock;
        for (size_t j = 0; j < size; ++j) {
            keys[j] = keyAt(base + j);
            block[j] = probeFor(table, keys[j]);
            if (probes(block[j])) QINDEX_PREFETCH(&table.slotWords[hashOf(block[j]) & table.mask]);
        }
        for (size_t j = 0; j < size; ++j) {
            if (!probes(block[j])) continue;
            const uint32_t word = table.slotWords[hashOf(block[j]) & table.mask];
            if (word != 0 && (word & ~table.ordinalMask) == tagOf(table, hashOf(block[j])))
                QINDEX_PREFETCH(entryAt(table, word));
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
    if (table.slotWords != emptyHashArray()) keyTableFree(table.slotWords, (table.mask + 1) * sizeof(uint32_t));
    table.slotWords = emptyHashArray();
    table.mask = 0;
}

}  // namespace openengine
