// The cores' run functions as the tests, the fuzz targets and the benchmarks
// call them: each fills its function's call from plain arguments and runs
// it, over the key table's counted storage (tablememory.h) and the caller's
// answer storage, so that each runs exactly what the gateway runs. A thread
// count above 1 takes the threaded passes at every size. The model's
// lookups, over its own table, are in entrylookups.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "grouping.h"
#include "membership.h"
#include "numlookup.h"
#include "table/keys.h"
#include "textlookup.h"

// The key table's storage as a run takes it: blocks from keyTableAlloc, so
// counted, failed on request and checked for leaks. take never returns null,
// as a host's scratch memory: it raises the out-of-memory error when
// keyTableAlloc has no block.
struct TableScratch {
    void* take(size_t bytes) const {
        void* block = keyTableAlloc(bytes);
        if (!block) keyTableOutOfMemory();
        return block;
    }
    void give(void* block) const { keyTableFree(block, 0); }
};

// What a run asks of its caller, as a host gives it: the answer columns in
// the caller's storage, with room for every query, and zero-filled blocks:
// the first of entries and the first of words the caller's own, when it
// gives them (zeroed and with room), the others blocks that live as long as
// this.
struct StorageAt {
    double* answersAt = nullptr;
    double* positionsAt = nullptr;
    NumEntry* entriesAt = nullptr;
    uint64_t* wordsAt = nullptr;
    std::vector<std::vector<uint64_t>> blocks;

    double* answers(size_t) const { return answersAt; }
    double* positions(size_t) const { return positionsAt; }
    template <class Record>
    Record* zeroed(size_t count) {
        if constexpr (std::is_same<Record, NumEntry>::value) {
            if (NumEntry* given = entriesAt) return entriesAt = nullptr, given;
        }
        if constexpr (std::is_same<Record, uint64_t>::value) {
            if (uint64_t* given = wordsAt) return wordsAt = nullptr, given;
        }
        blocks.emplace_back((count * sizeof(Record) + 7) / 8 + 1, 0);
        return reinterpret_cast<Record*>(blocks.back().data());
    }
};

// qindexNum's lookup over runs of 8-byte words: with positions (one per
// query), each found key's first position too.
template <class Console>
void runNumLookup(const uint64_t* keys, size_t keyCount, const uint64_t* queries, size_t queryCount,
                  WordFormat format, double missing, double* answers, Console& console,
                  double* positions = nullptr, unsigned threads = 1) {
    TableScratch memory;
    StorageAt storage{answers, positions, nullptr, nullptr, {}};
    const NumLookupCall call{keys,    keyCount, queries,           queryCount, format,
                             missing, positions != nullptr, threads, 0, 0};
    numLookupRun(call, memory, storage, console);
}

// A text lookup over the entries given (keyCount zeroed entries, as a host
// hands them out): keyText(i) and queryText(r) give the elements' texts
// (TextView, data null for none), answers gets one answer per query,
// `missing` for a miss, and positions, when given, each found key's first
// position.
template <class Entry, class KeyTexts, class QueryTexts, class Console>
void runTextLookup(Entry* entries, size_t keyCount, const KeyTexts& keyText, size_t queryCount,
                   const QueryTexts& queryText, double missing, double* answers, Console& console,
                   double* positions = nullptr, unsigned threads = 1) {
    TableScratch memory;
    StorageAt storage{answers, positions, nullptr, nullptr, {}};
    const TextLookupCall<Entry> call{entries, keyCount, queryCount, missing, positions != nullptr, threads, 0, 0};
    textLookupRun(call, keyText, queryText, memory, storage, console);
}

// qgroupNum's grouping of n words within capacity groups, with the gateway's
// blocks: capacity zeroed counters and the five zero-filled output blocks,
// and the entries (capacity) and offsets (capacity + 1 words) the run asks
// for, zeroed, in the caller's storage, so that the caller can read them
// after. *groups gets the number of groups.
inline GroupingPass runGrouping(NumEntry* entries, const uint64_t* values, size_t n, uint64_t capacity,
                                uint64_t* counts, const GroupingOutputs& out, uint64_t* offsets, size_t* groups,
                                unsigned threads = 1) {
    TableScratch memory;
    StorageAt storage{nullptr, nullptr, entries, offsets, {}};
    const GroupingCall call{values, n, capacity, threads, 0, 0};
    const GroupingResult result = groupingRunCall(call, counts, out, memory, storage);
    *groups = result.groups;
    return result.pass;
}

// qismember's membership test over the key table's counted storage: values
// (a and s runs in their domain), rows (matrices of as many columns) or
// gathered texts, on `threads` threads, which a count above 1 takes at every
// size, building s's table into one shared hash array (in chunks of 64
// elements, so that the threads race for the slots even at small sizes) or,
// with partitioned, by the partitioned build; tf and, when given, loc get
// one answer per element (row) of a.
inline membership::Threads membershipThreadsAt(unsigned threads, bool partitioned) {
    membership::Threads at;
    at.count = threads;
    at.leastBuild = 1;
    at.leastPartitioned = partitioned ? 1 : ~size_t{0};
    at.leastFinds = 1;
    at.enterChunk = 64;
    return at;
}

inline void runValueMembership(const values::ValueRun& a, const values::ValueRun& s, values::ValueKind domain,
                               uint8_t* tf, double* loc, unsigned threads = 1, bool partitioned = false) {
    TableScratch memory;
    membership::valueMembershipRun(a, s, domain, membershipThreadsAt(threads, partitioned), memory, membership::Answers{tf, loc});
}

inline void runRowMembership(const values::ValueMatrix& a, const values::ValueMatrix& s, values::ValueKind domain,
                             uint8_t* tf, double* loc, unsigned threads = 1, bool partitioned = false) {
    TableScratch memory;
    membership::rowMembershipRun(a, s, domain, membershipThreadsAt(threads, partitioned), memory, membership::Answers{tf, loc});
}

inline void runTextMembership(const TextView* a, size_t aCount, const TextView* s, size_t sCount, uint8_t* tf,
                              double* loc, unsigned threads = 1, bool partitioned = false) {
    TableScratch memory;
    membership::textMembershipRun(a, aCount, s, sCount, membershipThreadsAt(threads, partitioned), memory,
                                  membership::Answers{tf, loc});
}
