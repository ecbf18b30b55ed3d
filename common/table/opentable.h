// The open-addressing core every table of the toolbox is made of: a hash
// array (probe.h) whose slots refer to keys through a key view, the find and
// the enter of one key, and the sweep that walks many keys through the table
// with their memory misses overlapped.
//
// A key view says where the key a slot's reference names lies and how it
// compares with a probe's key (its Key: an 8-byte word or a TextView):
//   EntryKeys<Entry>   an entry array (openengine.h): reference r names entry
//                      r - 1, which holds the key; the slots hold ordinals;
//   PositionKeys       the caller's key words in place (qindexNum/numtable.h):
//                      reference r names position r - 1; the slots hold
//                      first positions.
// A view has same(ref, probe), prefetch(ref), prefetchFound(ref) (what a
// find reads of a found key) and, where its keys' bytes lie outside what the
// reference names (kBytesElsewhere), prefetchBytes(ref). The prefetches are
// always inlined: g++ drops a call of a small function that only
// prefetches, as one without effect.
// A table over a view has `keys`, its view, arrayFor(hash), the hash array
// that holds the hash's keys (its own, or its partition's), and
// probeFor(key).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/compiler.h"
#include "platform/threads.h"
#include "table/hash.h"
#include "table/keys.h"
#include "table/probe.h"

// A key with its hash and the slot its probe starts from, in the hash array
// its table keeps for that hash: made once per key, by the table's
// probeFor.
template <class Key>
struct Probe {
    Key key;
    uint64_t hash;
    size_t at;
};

using WordProbe = Probe<uint64_t>;
using TextProbe = Probe<TextView>;

// The hash of a key of either kind. An element without text gets none: it
// is never looked up.
inline uint64_t hashOfKey(uint64_t word) { return hashWord(word); }
inline uint64_t hashOfKey(TextView text) { return text.data ? hashText(text.data, text.length) : 0; }

// Whether a probe is looked up at all: a text without data is not.
inline bool probes(const WordProbe&) { return true; }
inline bool probes(const TextProbe& probe) { return probe.key.data != nullptr; }

// Whether a table keeps all its keys in one hash array (Table::kOneArray),
// whose home slots take no shift (wholeHomeSlot); a partitioned table says
// nothing and gets false.
// (Told without <type_traits>, which the macOS builds do without.)
template <class Table>
constexpr auto oneArray(int) -> decltype(Table::kOneArray) {
    return Table::kOneArray;
}
template <class Table>
constexpr bool oneArray(...) {
    return false;
}
template <class Table>
inline constexpr bool kOneArray = oneArray<Table>(0);

// The probe of a key in a table.
template <class Table, class Key>
QINDEX_ALWAYS_INLINE Probe<Key> probeIn(const Table& table, Key key) {
    const uint64_t hash = hashOfKey(key);
    const HashArray& array = table.arrayFor(hash);
    return Probe<Key>{key, hash, kOneArray<Table> ? wholeHomeSlot(array, hash) : homeSlot(array, hash)};
}

// Finding: the reference of the slot that holds the probe's key, or 0.
template <class Table, class Key>
QINDEX_ALWAYS_INLINE uint32_t findRef(const Table& table, const Probe<Key>& probe) {
    ProbeSequence sequence(table.arrayFor(probe.hash), probe.hash, probe.at);
    return sequence.refOf(sequence.walk([&](uint32_t ref) { return table.keys.same(ref, probe); }));
}

// Entering: the reference of the slot that holds the probe's key, or 0
// after writing ref (with the probe's tag) into the empty slot the probe
// ended at.
template <class Table, class Key>
QINDEX_ALWAYS_INLINE uint32_t enterRef(const Table& table, const Probe<Key>& probe, size_t ref) {
    ProbeSequence sequence(table.arrayFor(probe.hash), probe.hash, probe.at);
    if (const uint32_t word = sequence.walk([&](uint32_t held) { return table.keys.same(held, probe); }))
        return sequence.refOf(word);
    *sequence.slot() = sequence.wordFor(ref);
    return 0;
}

// How many keys a sweep takes at a time: enough for their memory misses to
// overlap, few enough for its probes to stay in registers and the first
// cache.
constexpr size_t kSweepBlock = 32;

// The sweep of a view whose keys' bytes lie elsewhere (texts), whose probes
// wait for three misses one after the other: the home slot's word, the
// entry it names, and the key bytes the entry refers to. So the blocks go
// through four stages, each block one stage further at every step, so that
// a block's misses of one stage have a whole step to come in before the next
// stage reads them: its keys are read, hashed and their home slots asked
// for; the slot words are read and the entries they name (for a tag equal
// to the probe's) asked for; those entries' key bytes are asked for; the
// keys are visited, in order.
template <class Table, class KeyAt, class Visit>
bool stagedSweep(const Table& table, size_t count, KeyAt& keyAt, Visit& visit) {
    using Key = decltype(keyAt(size_t{0}));
    constexpr size_t kStages = 4;
    struct Block {
        Probe<Key> probes[kSweepBlock];
        uint32_t refs[kSweepBlock];
    };
    Block blocks[kStages];
    const size_t blockCount = (count + kSweepBlock - 1) / kSweepBlock;
    auto sizeOf = [&](size_t b) { return count - b * kSweepBlock < kSweepBlock ? count - b * kSweepBlock : kSweepBlock; };
    for (size_t step = 0; step < blockCount + kStages - 1; ++step) {
        if (step % (kStopStride / kSweepBlock) == 0 && callStopped()) return false;
        if (step < blockCount) {
            Block& block = blocks[step % kStages];
            const size_t base = step * kSweepBlock;
            for (size_t j = 0, size = sizeOf(step); j < size; ++j) {
                block.probes[j] = table.probeFor(keyAt(base + j));
                if (probes(block.probes[j])) prefetchHome(table.arrayFor(block.probes[j].hash), block.probes[j].at);
            }
        }
        if (step >= 1 && step - 1 < blockCount) {
            Block& block = blocks[(step - 1) % kStages];
            for (size_t j = 0, size = sizeOf(step - 1); j < size; ++j) {
                const Probe<Key>& probe = block.probes[j];
                block.refs[j] = 0;
                if (!probes(probe)) continue;
                const ProbeSequence sequence(table.arrayFor(probe.hash), probe.hash, probe.at);
                const uint32_t word = *sequence.slot();
                if (word != 0 && sequence.tagged(word)) {
                    block.refs[j] = sequence.refOf(word);
                    table.keys.prefetch(block.refs[j]);
                }
            }
        }
        if (step >= 2 && step - 2 < blockCount) {
            Block& block = blocks[(step - 2) % kStages];
            for (size_t j = 0, size = sizeOf(step - 2); j < size; ++j)
                if (block.refs[j]) table.keys.prefetchBytes(block.refs[j]);
        }
        if (step >= 3) {
            Block& block = blocks[(step - 3) % kStages];
            const size_t base = (step - 3) * kSweepBlock;
            for (size_t j = 0, size = sizeOf(step - 3); j < size; ++j)
                if (!visit(base + j, block.probes[j].key, block.probes[j])) return false;
        }
    }
    return true;
}

// What a sweep asks the cache for, past each key's home slot, before it
// visits the keys of a block: the key the home slot names when its tag is
// the probe's (the default), nothing more, or the key of the probe's first
// slot of its tag, walking on to it (for finds in a table past the caches).
enum class SweepAhead { HomeKey, HomeOnly, FirstTagKey };

// The most slots of a table's one hash array that a sweep of words walks
// key after key, without blocks: such an array and its keys stay in the
// nearer caches, where a block's probes and prefetches cost more than the
// misses they spare.
constexpr size_t kNearSweepSlots = size_t{1} << 15;

// Whether a table is one hash array (its member `array`), not partitions.
template <class Table>
constexpr auto holdsOneArray(int) -> decltype(static_cast<const Table& (*)()>(nullptr)().array, true) {
    return true;
}
template <class Table>
constexpr bool holdsOneArray(...) {
    return false;
}

// The sweep of a view whose keys lie where the references name them (words),
// over the table t: see sweep.
template <SweepAhead kAhead, class Table, class KeyAt, class Visit>
QINDEX_ALWAYS_INLINE bool blockSweep(const Table& t, size_t count, KeyAt& keyAt, Visit&& visit) {
    using Key = decltype(keyAt(size_t{0}));
    if constexpr (holdsOneArray<Table>(0)) {
        if (t.array.slots <= kNearSweepSlots) {
            for (size_t i = 0; i < count; ++i) {
                if (i % kStopStride == 0 && callStopped()) return false;
                const Key key = keyAt(i);
                if (!visit(i, key, t.probeFor(key))) return false;
            }
            return true;
        }
    }
    Probe<Key> block[kSweepBlock];
    for (size_t base = 0; base < count; base += kSweepBlock) {
        if (base % kStopStride == 0 && callStopped()) return false;
        const size_t size = count - base < kSweepBlock ? count - base : kSweepBlock;
        for (size_t j = 0; j < size; ++j) {
            block[j] = t.probeFor(keyAt(base + j));
            if (probes(block[j])) prefetchHome(t.arrayFor(block[j].hash), block[j].at);
        }
        for (size_t j = 0; j < size && kAhead != SweepAhead::HomeOnly; ++j) {
            Probe<Key>& probe = block[j];
            if (!probes(probe)) continue;
            ProbeSequence sequence(t.arrayFor(probe.hash), probe.hash, probe.at);
            if constexpr (kAhead == SweepAhead::FirstTagKey) {
                const uint32_t word = sequence.walk([](uint32_t) { return true; });
                probe.at = sequence.at();
                if (word != 0) t.keys.prefetchFound(sequence.refOf(word));
            } else {
                const uint32_t word = *sequence.slot();
                if (word != 0 && sequence.tagged(word)) t.keys.prefetch(sequence.refOf(word));
            }
        }
        for (size_t j = 0; j < size; ++j)
            if (!visit(base + j, block[j].key, block[j])) return false;
    }
    return true;
}

// Whether visit(i, key, probe, table) is a call (see sweep).
template <class Visit, class Key, class Table>
constexpr auto visitTakesTable(int)
    -> decltype(static_cast<Visit& (*)()>(nullptr)()(size_t{0}, Key{}, static_cast<const Probe<Key>& (*)()>(nullptr)(),
                                                     static_cast<const Table& (*)()>(nullptr)()),
                true) {
    return true;
}
template <class Visit, class Key, class Table>
constexpr bool visitTakesTable(...) {
    return false;
}

// A sweep over count keys in order: visit(i, key, probe) for every i, with
// key = keyAt(i) and probe the table's probe of it, which findRef and
// enterRef take. A visit returns whether the sweep goes on; the sweep
// returns false when one stopped it, and visits nothing after. It also stops,
// returning false, when the call is stopped (callStopped, asked every
// kStopStride keys): a caller tells the two apart by asking callStopped().
//
// A table much larger than the cache would make every probe wait for its
// slot word and then for its key, one key after the other; a sweep takes
// the keys a block at a time, makes the block's probes and prefetches each
// one's home slot, then the key each such slot names (for a tag equal to the
// probe's), before it visits any key of the block, so that the block's
// misses overlap; kAhead says what it asks for past the home slot (with
// FirstTagKey each probe walks on to its first slot of the same tag, or to
// an empty one, and the visit starts there). A view whose keys' bytes lie
// elsewhere sweeps in stages (stagedSweep). The visits still run one at a
// time, in order, so the enters of one block see each other exactly as in a
// plain loop; a prefetch is only a hint.
//
// In a sweep of words, a visit that changes nothing of the table itself
// (only what its hash array and key view point to) may take the table as a
// fourth argument,
// visit(i, key, probe, own): own is the sweep's copy of it, for its finds and
// enters. Every store into the slots or marks could otherwise change the
// caller's table, as far as the compiler knows, and each visit would read
// the table's fields from memory again; the copy's fields stay in registers.
template <SweepAhead kAhead = SweepAhead::HomeKey, class Table, class KeyAt, class Visit>
bool sweep(const Table& table, size_t count, KeyAt&& keyAt, Visit&& visit) {
    using Keys = decltype(table.keys);
    if constexpr (Keys::kBytesElsewhere) {
        return stagedSweep(table, count, keyAt, visit);
    } else {
        using Key = decltype(keyAt(size_t{0}));
        if constexpr (visitTakesTable<Visit, Key, Table>(0)) {
            const Table own = table;
            return blockSweep<kAhead>(own, count, keyAt, [&](size_t i, Key key, const Probe<Key>& probe) {
                return visit(i, key, probe, own);
            });
        } else {
            return blockSweep<kAhead>(table, count, keyAt, visit);
        }
    }
}
