// One driver per core, as a gateway runs it over plain memory (outcome.h has
// the one comparison of their outcomes): shared by the core tests, the
// differential tests against the reference model, the fuzz targets and the
// benchmarks, so that each runs a core exactly as the plug-ins do (set up,
// passes, release) and judges it the same way.
//
// A driver takes the caller's zeroed entry array (none for numtable.h's
// table, which takes its storage from keyTableAlloc), answer storage and a
// console sink, and works for the entries of the default table and of the
// reference model alike: the table's operations are found by the entry kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "grouping.h"
#include "table/keytable.h"
#include "numentrylookup.h"
#include "runs.h"
#include "outcome.h"
#include "textlookup.h"

// A text lookup over keyCount key elements and queryCount query elements:
// keyText(i) and queryText(r) give the elements' texts (TextView, data null
// for none), answers gets one answer per query, `missing` for a miss. With
// positions (one per query), keyPositions has room for keyCount and the
// passes fill both, as a call asked for its second output does.
template <class Entry, class KeyTexts, class QueryTexts, class Console>
void driveTextLookup(Entry* entries, size_t keyCount, const KeyTexts& keyText, size_t queryCount,
                     const QueryTexts& queryText, double missing, double* answers, Console& console,
                     double* keyPositions = nullptr, double* positions = nullptr) {
    auto table = keyTableSetUp(entries, keyCount);
    textIndexKeys(table, keyCount, keyText, console, keyPositions);
    textAnswerQueries(table, queryCount, queryText, missing, answers, console, keyPositions, positions);
    keyTableRelease(table);
}

// qindexNum's lookup over an entry array (numentrylookup.h), of the default
// table or of the reference model: the caller's zeroed entries, positions as
// for the text lookup above.
template <class Entry, class Console>
void driveNumEntryLookup(Entry* entries, const uint64_t* keys, size_t keyCount, const uint64_t* queries,
                         size_t queryCount, WordFormat format, double missing, double* answers,
                         Console& console, double* keyPositions = nullptr, double* positions = nullptr) {
    auto table = keyTableSetUp(entries, keyCount);
    numIndexKeys(table, keys, keyCount, format, console, keyPositions);
    numAnswerQueries(table, queries, queryCount, missing, answers, keyPositions, positions);
    keyTableRelease(table);
}

// qgroupNum's grouping of n words within capacity groups, with the gateway's
// blocks: capacity zeroed entries and counters, the five zero-filled output
// blocks, and offsets of capacity + 1 words. *groups gets the number of
// groups the table accepted.
template <class Entry>
GroupingPass driveGrouping(Entry* entries, const uint64_t* values, size_t n, uint64_t capacity,
                           uint64_t* counts, const GroupingOutputs& out, uint64_t* offsets,
                           size_t* groups) {
    auto table = keyTableSetUp(entries, static_cast<size_t>(groupingMostKeys(n, capacity)));
    const GroupingPass pass =
        groupingRun(table, values, n, capacity, counts, out, [offsets] { return offsets; });
    *groups = table.accepted;
    keyTableRelease(table);
    return pass;
}
