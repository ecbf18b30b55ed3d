// The membership test of qismember without the host: for every element (or
// row, or text) of a, whether s holds an equal one and the lowest position
// in s of one. membershipRun is the one call sequence over a side's keys
// (values.h); valueMembershipRun, rowMembershipRun and textMembershipRun
// read values, rows and texts through it, and the gateway, the tests, the
// fuzz target and the benchmarks run those.
//
// The table is built over s in one of three ways, each leaving a key's slot
// naming its lowest position: its keys entered in rising position (one
// thread); entered a chunk of positions at a time by a team into the one
// hash array they share, by compare-and-swap, the lower position winning
// (enterSharedFirst, firstmarks.h, keeping no marks); or by the partitioned
// build (partitions.h), whose partitions finishPositions then leaves to the
// same key view. Then a's keys are found: in order on one thread, or a chunk
// of positions at a time on a team, each writing its own answers. A
// threaded call clears the slots, enters s and finds a in one parallel
// region. A location is the slot's reference, which is the 1-based position
// itself.
//
// Memory comes from memory.take(bytes) (which never returns null: it ends
// the call when there is no block) and goes back through memory.give(block),
// on the caller's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/threads.h"
#include "table/firstmarks.h"
#include "table/hash.h"
#include "table/keys.h"
#include "table/opentable.h"
#include "table/partitions.h"
#include "table/probe.h"
#include "values/values.h"

namespace membership {

// The fewest elements of s for which the threaded build pays, and from
// which the partitioned build takes the shared one's place, and of a for
// which threaded finds pay: from 1e5 to 1e6 elements the shared hash array
// measures 1.1 to 1.8 times as fast as the partitioned build, and at 4e6
// the two are about even (docs/BENCHMARKS.md).
constexpr size_t kThreadedBuild = size_t{1} << 15;
constexpr size_t kPartitionedBuild = size_t{1} << 22;
constexpr size_t kThreadedFinds = size_t{1} << 15;
// The elements of the larger side per thread a call takes: at 1e5 a
// thread per 2^14 measures 1.1 to 1.4 times as fast as one per 2^15.
constexpr size_t kThreadElements = size_t{1} << 14;
// The elements of s that a chunk of the shared build takes.
constexpr size_t kEnterChunk = size_t{1} << 13;
// The fewest elements of a that a chunk of the threaded finds takes: at
// 1e5 on 5 threads, chunks of 2^13 made 13, so that the last round of them
// kept three threads busy and two waiting; the finds cut a into 8 chunks a
// thread, down to this length.
constexpr size_t kFindChunk = size_t{1} << 11;

// The fewest elements of s from which a sweep of words over its one hash
// array asks for the keys its probes reach ahead of its visits (s's keys a
// home slot of their tag names, for its enters; a's first slot of their tag,
// walking on to it, for its finds): below, the slots and keys are near in
// the caches, and a sweep that asks for home slots alone measures 0.80 to
// 0.95 times the time at 1e5 (docs/BENCHMARKS.md). Rows and texts, and the
// partitioned build, always ask.
constexpr size_t kKeysAheadElements = size_t{1} << 19;

// The most elements (rows, texts) either side may have: positions are 32-bit.
constexpr uint64_t kMostElements = (uint64_t{1} << 32) - 1;

// The threads a call of aCount and sCount elements takes of the host's,
// asked with hostThreads() only when the call is large enough for any.
template <class HostThreads>
unsigned membershipThreads(size_t aCount, size_t sCount, HostThreads&& hostThreads) {
    if (sCount < kThreadedBuild && aCount < kThreadedFinds) return 1;
    const unsigned threads = hostThreads();
    const size_t larger = aCount > sCount ? aCount : sCount;
    const size_t most = larger / kThreadElements;
    return most < threads ? static_cast<unsigned>(most > 0 ? most : 1) : threads;
}

// Where the answers go: tf[i] (0 or 1) and, when not null, loc[i] (the
// 1-based position in s, 0 for none), for every element of a.
struct Answers {
    uint8_t* tf;
    double* loc;
};

// How many threads a call takes, from which sizes of s the threaded build
// and the partitioned one in its place, and of a the threaded finds, and the
// elements of s a chunk of the shared build takes: the tests take each
// threaded path at every size, in short chunks.
struct Threads {
    unsigned count = 1;
    size_t leastBuild = kThreadedBuild;
    size_t leastPartitioned = kPartitionedBuild;
    size_t leastFinds = kThreadedFinds;
    size_t enterChunk = kEnterChunk;
};

// The keys of a side a block at a time: fill(begin, count, keys, held,
// scratch) writes the keys of elements [begin, begin + count) (count at most
// block()) and held[k] 0 for one without key, using scratchWords() words of
// scratch its caller gives each thread.
constexpr size_t kBlock = 256;

// Plain values, read out through the reader of their kind and domain.
struct ValueSource {
    using Key = uint64_t;
    values::KeyBlockReader read;
    const void* data;
    size_t block() const { return kBlock; }
    size_t scratchWords() const { return 0; }
    void fill(size_t begin, size_t count, Key* keys, uint8_t* held, uint64_t*) const {
        read(data, begin, count, keys, held);
    }
};

// Rows, each read out into its key words in the scratch; a block of rows
// takes at most 4096 words (or one row).
struct RowSource {
    using Key = values::RowWordsKey;
    values::RowBlockReader read;
    const void* data;
    size_t rows;
    size_t cols;
    size_t block() const {
        const size_t most = cols ? 4096 / cols : kBlock;
        return most == 0 ? 1 : most < kBlock ? most : kBlock;
    }
    size_t scratchWords() const { return block() * (cols ? cols : 1); }
    void fill(size_t begin, size_t count, Key* keys, uint8_t* held, uint64_t* scratch) const {
        read(data, rows, cols, begin, count, scratch, held);
        for (size_t k = 0; k < count; ++k) {
            const uint64_t* words = scratch + k * cols;
            keys[k] = Key{words, held[k] ? values::rowHashOfWords(words, cols) : 0, held[k] != 0};
        }
    }
};

// Texts gathered into views, every one a text.
struct TextSource {
    using Key = TextView;
    const TextView* texts;
    size_t block() const { return kBlock; }
    size_t scratchWords() const { return 0; }
    void fill(size_t begin, size_t count, Key* keys, uint8_t* held, uint64_t*) const {
        for (size_t k = 0; k < count; ++k) {
            keys[k] = texts[begin + k];
            held[k] = 1;
        }
    }
};

// The record view of gathered texts for the partitioned build: a record
// keeps the text's hash, and two records hold the same key when their
// hashes and texts are equal.
struct TextRecords {
    const TextView* texts;
    bool skips(size_t) const { return false; }
    uint64_t firstValue(size_t i) const { return value(i); }
    uint64_t value(size_t i) const { return hashText(texts[i].data, texts[i].length); }
    uint64_t hashOf(uint64_t value) const { return value; }
    bool same(uint64_t a, uint32_t pa, uint64_t b, uint32_t pb) const {
        return a == b && sameText(texts[pa], texts[pb]);
    }
};

// Visits the keys of positions [begin, end) of a side in order, a block at
// a time, through a sweep of the table: visit(i, held, probe). Returns false,
// having visited only some, once the call is stopped (callStopped).
template <SweepAhead kAhead = SweepAhead::HomeKey, class Table, class Source, class Visit>
bool sweepRange(const Table& table, const Source& source, size_t begin, size_t end, uint64_t* scratch,
                Visit&& visit) {
    using Key = typename Source::Key;
    Key keys[kBlock];
    uint8_t held[kBlock];
    const size_t block = source.block();
    for (size_t at = begin; at < end; at += block) {
        const size_t count = end - at < block ? end - at : block;
        source.fill(at, count, keys, held, scratch);
        const bool swept = sweep<kAhead>(table, count, [&](size_t k) { return keys[k]; },
                                         [&](size_t k, const Key&, const auto& probe) {
                                             visit(at + k, held[k] != 0, probe);
                                             return true;
                                         });
        if (!swept) return false;
    }
    return true;
}

// Whether a key of kind Key is a word.
template <class Key>
constexpr bool kWordKey = false;
template <>
constexpr bool kWordKey<uint64_t> = true;

// Whether a sweep of Source's keys over table asks for keys ahead of its
// visits (see kKeysAheadElements).
template <class Source, class Table>
bool asksKeysAhead(const Table& table) {
    if constexpr (kWordKey<typename Source::Key> && holdsOneArray<Table>(0))
        return table.array.slots >= slotCountFor(kKeysAheadElements);
    else
        return true;
}

// Finds a's keys in positions [begin, end), writing their answers (some of
// them, once the call is stopped). In a table that asks for keys ahead
// (asksKeysAhead), the sweep walks each probe ahead to its first slot of its
// tag and asks for the key of s there, so that a key that lies past its
// home slot is in the cache when the find reads it, as one in its home slot
// is.
template <class Table, class Source>
void findRange(const Table& table, const Source& aSource, size_t begin, size_t end, uint64_t* scratch,
               const Answers& out) {
    auto find = [&](size_t i, bool held, const auto& probe) {
        const uint32_t ref = held ? findRef(table, probe) : 0;
        out.tf[i] = ref != 0;
        if (out.loc) out.loc[i] = static_cast<double>(ref);
    };
    if (asksKeysAhead<Source>(table))
        sweepRange<SweepAhead::FirstTagKey>(table, aSource, begin, end, scratch, find);
    else
        sweepRange<SweepAhead::HomeOnly>(table, aSource, begin, end, scratch, find);
}

// How the finds of a's keys are cut: into one chunk on one thread or, for
// many, into chunks that each have scratch of their own: a chunk's scratch
// is its block's, whichever thread runs it, so the chunks are few (several
// for each thread) and long.
struct FindChunks {
    bool threaded;
    size_t length;
    size_t count;
    size_t scratchWords;
    uint64_t* scratch;  // count * scratchWords words, or null for none
};

template <class Source, class Memory>
FindChunks findChunksFor(const Source& aSource, size_t aCount, const Threads& threads, Memory& memory) {
    FindChunks chunks{threads.count > 1 && aCount >= threads.leastFinds, aCount, 0, aSource.scratchWords(), nullptr};
    if (chunks.threaded) {
        const size_t most = size_t{8} * threads.count;
        chunks.length = (aCount + most - 1) / most;
        if (chunks.length < kFindChunk) chunks.length = kFindChunk;
    }
    chunks.count = aCount == 0 ? 0 : (aCount + chunks.length - 1) / chunks.length;
    if (chunks.scratchWords)
        chunks.scratch = static_cast<uint64_t*>(memory.take(chunks.count * chunks.scratchWords * sizeof(uint64_t)));
    return chunks;
}

// The finds of chunk c.
template <class Table, class Source>
void findChunk(const Table& table, const Source& aSource, size_t aCount, const FindChunks& chunks, size_t c,
               const Answers& out) {
    const size_t begin = c * chunks.length;
    const size_t end = aCount - begin > chunks.length ? begin + chunks.length : aCount;
    findRange(table, aSource, begin, end, chunks.scratch ? chunks.scratch + c * chunks.scratchWords : nullptr, out);
}

// The finds of every key of a, on the caller's thread or on a team of
// threads.count of its own.
template <class Table, class Source, class Memory>
void findAll(const Table& table, const Source& aSource, size_t aCount, const Threads& threads, Memory& memory,
             const Answers& out) {
    const FindChunks chunks = findChunksFor(aSource, aCount, threads, memory);
    if (!chunks.threaded) {
        if (chunks.count) findChunk(table, aSource, aCount, chunks, 0, out);
    } else {
        auto work = [&](Team& team) {
            team.forEach(chunks.count, [&](size_t c) { findChunk(table, aSource, aCount, chunks, c, out); });
        };
        teamRun(threads.count, work);
    }
    if (chunks.scratch) memory.give(chunks.scratch);
}

// Enters s's keys of positions [begin, end) into the hash array the build's
// threads share, a block of kSweepBlock at a time, each block's home slots
// asked for (to be written) before any of its keys is entered. The slots
// are read and written only by enterSharedFirst's atomic accesses while the
// threads enter.
template <class Table, class Source>
void enterSharedRange(const Table& table, const Source& sSource, size_t begin, size_t end, uint64_t* scratch) {
    using Key = typename Source::Key;
    Key keys[kBlock];
    uint8_t held[kBlock];
    Probe<Key> probes[kSweepBlock];
    const size_t block = sSource.block();
    for (size_t at = begin; at < end; at += block) {
        const size_t count = end - at < block ? end - at : block;
        sSource.fill(at, count, keys, held, scratch);
        for (size_t base = 0; base < count; base += kSweepBlock) {
            const size_t size = count - base < kSweepBlock ? count - base : kSweepBlock;
            for (size_t k = 0; k < size; ++k) {
                probes[k] = table.probeFor(keys[base + k]);
                QINDEX_PREFETCH_WRITE(&table.array.words[probes[k].at]);
            }
            for (size_t k = 0; k < size; ++k) {
                if (!held[base + k]) continue;
                const Probe<Key>& probe = probes[k];
                enterSharedFirst(table.array, NoMarks{}, at + base + k, probe.hash, probe.at,
                                 [&](uint32_t ref) { return table.keys.same(ref, probe); });
            }
        }
    }
}

// The table over s built by the team of `threads` into one shared hash
// array, then a's finds, in one parallel region: the slots are cleared a
// piece at a time, s's chunks entered, a's found. A chunk's scratch (for
// rows) is its own, whichever thread runs it.
template <class View, class SSource, class ASource, class Memory>
void sharedRun(const View& view, const SSource& sSource, size_t sCount, const ASource& aSource, size_t aCount,
               const Threads& threads, Memory& memory, const Answers& out) {
    const size_t slots = slotCountFor(sCount);
    auto* words = static_cast<uint32_t*>(memory.take(slots * sizeof(uint32_t)));
    const auto table = values::valueTableOver(view, words, sCount);
    const size_t chunkLength = threads.enterChunk ? threads.enterChunk : 1;
    const size_t enterChunks = (sCount + chunkLength - 1) / chunkLength;
    const size_t enterWords = sSource.scratchWords();
    auto* enterScratch =
        enterWords ? static_cast<uint64_t*>(memory.take(enterChunks * enterWords * sizeof(uint64_t))) : nullptr;
    const FindChunks chunks = findChunksFor(aSource, aCount, threads, memory);
    auto work = [&](Team& team) {
        clearOnTeam(team, words, slots * sizeof(uint32_t));
        team.forEach(enterChunks, [&](size_t c) {
            const size_t begin = c * chunkLength;
            const size_t end = sCount - begin > chunkLength ? begin + chunkLength : sCount;
            enterSharedRange(table, sSource, begin, end, enterScratch ? enterScratch + c * enterWords : nullptr);
        });
        // A stopped call skips the finds: the table may be half entered.
        if (callStopped()) return;
        team.forEach(chunks.count, [&](size_t c) { findChunk(table, aSource, aCount, chunks, c, out); });
    };
    teamRun(threads.count, work);
    if (chunks.scratch) memory.give(chunks.scratch);
    if (enterScratch) memory.give(enterScratch);
    memory.give(words);
}

// The call: the table over s's keys in a key view (view), then the finds of
// a's. records is the record view of s for the partitioned build. A call
// stopped (callStopped) while the table is built gives back what it took
// and returns, its answers unwritten; one stopped in the finds returns with
// some written, which the gateway's host then assigns to nothing.
template <class View, class Records, class SSource, class ASource, class Memory>
void membershipRun(const View& view, const Records& records, const SSource& sSource, size_t sCount,
                   const ASource& aSource, size_t aCount, const Threads& threads, Memory& memory,
                   const Answers& out) {
    if (aCount == 0) return;
    const bool threadedBuild = threads.count > 1 && sCount >= threads.leastBuild && sCount > 0;
    if (threadedBuild && sCount >= threads.leastPartitioned && parts::takesThreads(sCount, threads.count, 1)) {
        const parts::Layout layout = parts::layoutFor(sCount, threads.count);
        const parts::Blocks blocks = parts::takeBlocks(layout, memory);
        const parts::Build<Records> build{layout, blocks, records};
        auto enter = [&](Team& team) {
            build.enterAll(team, [](size_t) { return size_t{0}; }, [](size_t) {});
            team.forEach(layout.parts, [&](size_t p) { values::finishPositions(build, p); });
        };
        teamRun(threads.count, enter);
        // The records go back before the finds: only the partitions are read.
        // A stopped build leaves partitions half entered: nothing reads them.
        const bool stopped = callStopped();
        parts::giveBlocks(blocks, memory, !stopped);
        if (stopped) return;
        const parts::PartitionedTable<View> table{view, blocks.partitions, layout.bits, 0, blocks.table};
        findAll(table, aSource, aCount, threads, memory, out);
        memory.give(blocks.table);
        return;
    }
    if (threadedBuild) {
        sharedRun(view, sSource, sCount, aSource, aCount, threads, memory, out);
        return;
    }
    const size_t slots = slotCountFor(sCount);
    auto* words = static_cast<uint32_t*>(memory.take(slots * sizeof(uint32_t)));
    QINDEX_ZERO(words, slots * sizeof(uint32_t));
    const auto table = values::valueTableOver(view, words, sCount);
    const size_t scratchWords = sSource.scratchWords();
    auto* scratch = scratchWords ? static_cast<uint64_t*>(memory.take(scratchWords * sizeof(uint64_t))) : nullptr;
    auto enter = [&](size_t j, bool held, const auto& probe) {
        if (held) enterRef(table, probe, j + 1);
    };
    const bool entered = asksKeysAhead<SSource>(table)
                             ? sweepRange(table, sSource, 0, sCount, scratch, enter)
                             : sweepRange<SweepAhead::HomeOnly>(table, sSource, 0, sCount, scratch, enter);
    if (scratch) memory.give(scratch);
    if (entered) findAll(table, aSource, aCount, threads, memory, out);
    memory.give(words);
}

// qismember(a, s) over runs of values compared in `domain` (valueDomain).
template <class Memory>
void valueMembershipRun(const values::ValueRun& a, const values::ValueRun& s, values::ValueKind domain,
                        const Threads& threads, Memory& memory, const Answers& out) {
    const ValueSource aSource{values::keyBlockReaderFor(a.kind, domain), a.data};
    const ValueSource sSource{values::keyBlockReaderFor(s.kind, domain), s.data};
    values::withValueKeys(s.kind, domain, s.data, [&](auto sKeys) {
        using SKeys = decltype(sKeys);
        membershipRun(values::PositionValues<SKeys>{sKeys}, values::ValueRecords<SKeys>{sKeys}, sSource, s.count,
                      aSource, a.count, threads, memory, out);
    });
}

// qismember(a, s, 'rows') over matrices of as many columns, compared in
// `domain`.
template <class Memory>
void rowMembershipRun(const values::ValueMatrix& a, const values::ValueMatrix& s, values::ValueKind domain,
                      const Threads& threads, Memory& memory, const Answers& out) {
    // A row of k columns is the work of k elements: the thresholds, in
    // elements, count a row k times.
    Threads rowThreads = threads;
    const size_t cols = s.cols ? s.cols : 1;
    rowThreads.leastBuild = threads.leastBuild > cols ? threads.leastBuild / cols : 1;
    rowThreads.leastPartitioned = threads.leastPartitioned > cols ? threads.leastPartitioned / cols : 1;
    rowThreads.leastFinds = threads.leastFinds > cols ? threads.leastFinds / cols : 1;
    const RowSource aSource{values::rowBlockReaderFor(a.run.kind, domain), a.run.data, a.rows, a.cols};
    const RowSource sSource{values::rowBlockReaderFor(s.run.kind, domain), s.run.data, s.rows, s.cols};
    values::withValueKeys(s.run.kind, domain, s.run.data, [&](auto sKeys) {
        const auto sRows = values::rowKeysOf(sKeys, s.rows, s.cols);
        using SRows = decltype(sRows);
        membershipRun(values::PositionRowWords<SRows>{sRows}, values::RowRecords<SRows>{sRows}, sSource, s.rows,
                      aSource, a.rows, rowThreads, memory, out);
    });
}

// The first position whose text a reader gives none of, or count when each
// has one, having gathered them into views (count of them).
template <class TextAt>
size_t gatherTexts(const TextAt& textAt, size_t count, TextView* views) {
    for (size_t i = 0; i < count; ++i) {
        views[i] = textAt(i);
        if (!views[i].data) return i;
    }
    return count;
}

// qismember over texts already gathered: aTexts (aCount) against sTexts
// (sCount), each a text.
template <class Memory>
void textMembershipRun(const TextView* aTexts, size_t aCount, const TextView* sTexts, size_t sCount,
                       const Threads& threads, Memory& memory, const Answers& out) {
    membershipRun(values::PositionTexts{sTexts}, TextRecords{sTexts}, TextSource{sTexts}, sCount,
                  TextSource{aTexts}, aCount, threads, memory, out);
}

}  // namespace membership
