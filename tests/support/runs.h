// The cores' run functions as the tests, the fuzz targets and the benchmarks
// call them: each fills its function's call from plain arguments and runs
// it, over the key table's counted storage (tablememory.h) and the caller's
// answer storage, so that each runs exactly what the gateway runs. A thread
// count above 1 takes the threaded passes at every size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
// the caller's storage, with room for every query, and zero-filled blocks
// that live as long as this.
struct StorageAt {
    double* answersAt;
    double* positionsAt;
    std::vector<std::vector<uint64_t>> blocks;

    double* answers(size_t) const { return answersAt; }
    double* positions(size_t) const { return positionsAt; }
    template <class Record>
    Record* zeroed(size_t count) {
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
    StorageAt storage{answers, positions, {}};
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
    StorageAt storage{answers, positions, {}};
    const TextLookupCall<Entry> call{entries, keyCount, queryCount, missing, positions != nullptr, threads, 0, 0};
    textLookupRun(call, keyText, queryText, memory, storage, console);
}
