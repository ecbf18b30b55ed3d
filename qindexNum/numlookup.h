// The lookup of qindexNum without the host: keys and queries are runs of
// 8-byte words, compared as bit patterns. A key word 0 is skipped, and a query
// that is not a key is answered silently. numLookupRun is the one call
// sequence, which the gateway runs once it has checked and read its
// arguments, and which the tests, fuzz targets and benchmarks run too; the
// table and its passes are numtable.h's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numtable.h"
#include "wordtext.h"

// One call over plain memory: the key and query words, how the duplicate
// lines write a key, the answer for a miss, whether positions are asked for,
// and the threads the call may take (1 for none). The passes take them for
// at least leastThreaded key or query words (numtable::kThreadedWords but
// in the tests, which take them at every size).
struct NumLookupCall {
    const void* keys;
    size_t keyCount;
    const void* queries;
    size_t queryCount;
    WordFormat format;
    double missing;
    bool withPositions;
    unsigned threads;
    size_t leastThreadedKeys = numtable::kThreadedWords;
    size_t leastThreadedQueries = numtable::kThreadedWords;
};

// The threads a call of keyCount keys and queryCount queries takes of the
// host's, asked for with hostThreads() only when the call is large enough
// to take any (a host reads its setting on the caller's thread).
template <class HostThreads>
unsigned numLookupThreads(size_t keyCount, size_t queryCount, HostThreads&& hostThreads) {
    const size_t words = keyCount > queryCount ? keyCount : queryCount;
    return words >= numtable::kThreadedWords ? numtable::threadsFor(words, hostThreads()) : 1;
}

// The call: the table over the key words, its answer columns (storage.answers
// and, when asked for, storage.positions, each of queryCount doubles, made
// once the table is taken), the key pass and the query pass, both on one
// team when the keys take threads, and the release. memory.take(bytes) and
// memory.give(block) give the table its storage (numtable.h); console
// prints the duplicate lines. A stopped call (callStopped) returns as soon as
// its pass sees the stop, its table released and its answers unfinished.
template <class Memory, class Storage, class Console>
void numLookupRun(const NumLookupCall& call, Memory& memory, Storage& storage, Console&& console) {
    numtable::Table table = numtable::setUp(call.keys, call.keyCount, memory);
    double* answers = storage.answers(call.queryCount);
    double* positions = call.withPositions ? storage.positions(call.queryCount) : nullptr;
    if (call.threads > 1 && call.keyCount >= call.leastThreadedKeys) {
        numtable::lookUpThreaded(table, call.format, call.threads, memory, console, call.queries,
                                 call.queryCount, call.missing, answers, positions);
    } else {
        numtable::indexKeys(table, call.format, console);
        if (callStopped()) {
            numtable::release(table, memory);
            return;
        }
        if (call.threads > 1 && call.queryCount >= call.leastThreadedQueries)
            numtable::answerQueriesThreaded(table, call.queries, call.queryCount, call.missing, answers,
                                            positions, call.threads);
        else
            numtable::answerQueries(table, call.queries, call.queryCount, call.missing, answers, positions);
    }
    numtable::release(table, memory);
}
