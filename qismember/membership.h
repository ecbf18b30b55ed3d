// The membership test of qismember without the host: for every element (or
// row, or text) of a, whether s holds an equal one and the lowest position
// in s of one. membershipRun is the one call sequence over a side's keys
// (values.h); valueMembershipRun, rowMembershipRun and textMembershipRun
// read values, rows and texts through it, and the gateway, the tests, the
// fuzz target and the benchmarks run those.
//
// The table is built over s, its keys entered in rising position so that a
// key's slot names its lowest position (one thread), or by the partitioned
// build (partitions.h), whose partitions finishPositions then leaves to the
// same key view (many threads, for a large s). Then a's keys are found: in
// order on one thread, or a chunk of positions at a time on a team, each
// writing its own answers. A location is the slot's reference, which is the
// 1-based position itself.
//
// Memory comes from memory.take(bytes) (which never returns null: it ends
// the call when there is no block) and goes back through memory.give(block),
// on the caller's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/threads.h"
#include "table/hash.h"
#include "table/keys.h"
#include "table/opentable.h"
#include "table/partitions.h"
#include "table/probe.h"
#include "values/values.h"

namespace membership {

// The fewest elements of s for which the partitioned build pays, and of a
// for which threaded finds pay.
constexpr size_t kThreadedBuild = parts::kThreadedWords;
constexpr size_t kThreadedFinds = size_t{1} << 15;
// The elements of a that a chunk of the threaded finds takes.
constexpr size_t kFindChunk = size_t{1} << 13;

// The most elements (rows, texts) either side may have: positions are 32-bit.
constexpr uint64_t kMostElements = (uint64_t{1} << 32) - 1;

// The threads a call of aCount and sCount elements takes of the host's,
// asked with hostThreads() only when the call is large enough for any.
template <class HostThreads>
unsigned membershipThreads(size_t aCount, size_t sCount, HostThreads&& hostThreads) {
    if (sCount < kThreadedBuild && aCount < kThreadedFinds) return 1;
    const unsigned threads = hostThreads();
    const size_t larger = aCount > sCount ? aCount : sCount;
    const size_t most = larger / kThreadedFinds;
    return most < threads ? static_cast<unsigned>(most > 0 ? most : 1) : threads;
}

// Where the answers go: tf[i] (0 or 1) and, when not null, loc[i] (the
// 1-based position in s, 0 for none), for every element of a.
struct Answers {
    uint8_t* tf;
    double* loc;
};

// How many threads a call takes, and from which sizes: the tests take the
// threaded paths at every size.
struct Threads {
    unsigned count = 1;
    size_t leastBuild = kThreadedBuild;
    size_t leastFinds = kThreadedFinds;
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

// Finds a's keys in positions [begin, end), writing their answers (some of
// them, once the call is stopped). The sweep walks each probe ahead to its
// first slot of its tag and asks for the key of s there, so that a key that
// lies past its home slot is in the cache when the find reads it, as one in
// its home slot is.
template <class Table, class Source>
void findRange(const Table& table, const Source& aSource, size_t begin, size_t end, uint64_t* scratch,
               const Answers& out) {
    sweepRange<SweepAhead::FirstTagKey>(table, aSource, begin, end, scratch,
                                        [&](size_t i, bool held, const auto& probe) {
                                            const uint32_t ref = held ? findRef(table, probe) : 0;
                                            out.tf[i] = ref != 0;
                                            if (out.loc) out.loc[i] = static_cast<double>(ref);
                                        });
}

// The finds of every key of a, on one thread or, for many, on `threads`,
// in chunks that each have scratch of their own: a chunk's scratch is its
// block's, whichever thread runs it, so the chunks are few (several for
// each thread) and long.
template <class Table, class Source, class Memory>
void findAll(const Table& table, const Source& aSource, size_t aCount, const Threads& threads, Memory& memory,
             const Answers& out) {
    const bool threaded = threads.count > 1 && aCount >= threads.leastFinds;
    size_t chunkLength = aCount;
    if (threaded) {
        const size_t most = size_t{8} * threads.count;
        chunkLength = (aCount + most - 1) / most;
        if (chunkLength < kFindChunk) chunkLength = kFindChunk;
    }
    const size_t chunks = aCount == 0 ? 0 : (aCount + chunkLength - 1) / chunkLength;
    const size_t scratchWords = aSource.scratchWords();
    auto* scratch = scratchWords ? static_cast<uint64_t*>(memory.take(chunks * scratchWords * sizeof(uint64_t)))
                                 : nullptr;
    if (!threaded) {
        findRange(table, aSource, 0, aCount, scratch, out);
    } else {
        auto work = [&](Team& team) {
            team.forEach(chunks, [&](size_t c) {
                const size_t begin = c * chunkLength;
                const size_t end = aCount - begin > chunkLength ? begin + chunkLength : aCount;
                findRange(table, aSource, begin, end, scratch ? scratch + c * scratchWords : nullptr, out);
            });
        };
        teamRun(threads.count, work);
    }
    if (scratch) memory.give(scratch);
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
    if (threads.count > 1 && sCount >= threads.leastBuild && parts::takesThreads(sCount, threads.count, 1)) {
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
    const size_t slots = slotCountFor(sCount);
    auto* words = static_cast<uint32_t*>(memory.take(slots * sizeof(uint32_t)));
    QINDEX_ZERO(words, slots * sizeof(uint32_t));
    const auto table = values::valueTableOver(view, words, sCount);
    const size_t scratchWords = sSource.scratchWords();
    auto* scratch = scratchWords ? static_cast<uint64_t*>(memory.take(scratchWords * sizeof(uint64_t))) : nullptr;
    const bool entered = sweepRange(table, sSource, 0, sCount, scratch, [&](size_t j, bool held, const auto& probe) {
        if (held) enterRef(table, probe, j + 1);
    });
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
