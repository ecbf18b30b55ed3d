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
#include "entrylookups.h"
#include "runs.h"
#include "outcome.h"
#include "textlookup.h"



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
