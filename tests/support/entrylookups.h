// The lookups over an entry array of either table's records, one thread: the
// form in which the reference model (uthashmodel.h) answers the lookups'
// cases, for the tests to compare the run functions' answers, positions and
// lines against, and in which the default table's NumEntry table, which
// qgroupNum takes, meets qindexNum's cases too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grouping.h"
#include "numlookup.h"
#include "table/keys.h"
#include "textlookup.h"

// The key pass: enters every nonzero key word in storage order. A zero is
// passed over silently; a repeat prints the duplicate line with its value in
// the given format, and the first occurrence keeps its ordinal.
// console(format, text) prints one console line. When keyPositions is not
// null, keyPositions[k] gets the 1-based position among the key words of
// the key of ordinal k + 1; it has room for keyCount.
template <class Table, class Console>
void numIndexKeys(Table& table, const void* words, size_t keyCount, WordFormat format, Console&& console,
                  double* keyPositions = nullptr) {
    keyTableSweep(
        table, keyCount, [words](size_t i) { return wordAt(words, i); },
        [&](size_t i, uint64_t word, const auto& probe) {
            if (word == 0) return true;
            if (keyTableAccept(table, probe)) {
                char text[kWordTextSize];
                console(kDuplicateKeyLine, numWordText(word, format, text));
            } else if (keyPositions) {
                keyPositions[table.accepted - 1] = static_cast<double>(i + 1);
            }
            return true;
        });
}

// The query pass: writes answers[r] for every query word r, the ordinal of
// the equal key or `missing`. Prints nothing; a word 0 is never a key. When
// positions is not null, positions[r] gets the key's position from
// keyPositions (as the key pass wrote it), or `missing` alike.
template <class Table>
void numAnswerQueries(const Table& table, const void* words, size_t queryCount, double missing,
                      double* answers, const double* keyPositions = nullptr, double* positions = nullptr) {
    keyTableSweep(
        table, queryCount, [words](size_t r) { return wordAt(words, r); },
        [&](size_t r, uint64_t, const auto& probe) {
            const auto* found = keyTableFind(table, probe);
            answers[r] = found ? static_cast<double>(keyTableOrdinal(found)) : missing;
            if (positions) positions[r] = found ? keyPositions[keyTableOrdinal(found) - 1] : missing;
            return true;
        });
}

// A text lookup over the entries given (keyCount zeroed entries), keyCount
// key elements and queryCount query elements: keyText(i) and queryText(r)
// give the elements' texts (TextView, data null for none), answers gets one
// answer per query, `missing` for a miss. With positions (one per query),
// keyPositions has room for keyCount and the passes fill both, as a call
// asked for its second output does.
template <class Entry, class KeyTexts, class QueryTexts, class Console>
void driveTextEntryLookup(Entry* entries, size_t keyCount, const KeyTexts& keyText, size_t queryCount,
                          const QueryTexts& queryText, double missing, double* answers, Console& console,
                          double* keyPositions = nullptr, double* positions = nullptr) {
    auto table = keyTableSetUp(entries, keyCount);
    textIndexKeys(table, keyCount, keyText, console, keyPositions);
    textAnswerQueries(table, queryCount, queryText, missing, answers, console, keyPositions, positions);
    keyTableRelease(table);
}

// qindexNum's lookup over the entries given: the caller's zeroed entries,
// positions as for the text lookup above.
template <class Entry, class Console>
void driveNumEntryLookup(Entry* entries, const uint64_t* keys, size_t keyCount, const uint64_t* queries,
                         size_t queryCount, WordFormat format, double missing, double* answers,
                         Console& console, double* keyPositions = nullptr, double* positions = nullptr) {
    auto table = keyTableSetUp(entries, keyCount);
    numIndexKeys(table, keys, keyCount, format, console, keyPositions);
    numAnswerQueries(table, queries, queryCount, missing, answers, keyPositions, positions);
    keyTableRelease(table);
}

// qgroupNum's grouping of n words within capacity groups over the entries
// given, one thread: capacity zeroed entries and counters, the five
// zero-filled output blocks, and offsets of capacity + 1 words. *groups gets
// the number of groups the table accepted.
template <class Entry>
GroupingPass driveEntryGrouping(Entry* entries, const uint64_t* values, size_t n, uint64_t capacity,
                                uint64_t* counts, const GroupingOutputs& out, uint64_t* offsets,
                                size_t* groups) {
    auto table = keyTableSetUp(entries, static_cast<size_t>(groupingMostKeys(n, capacity)));
    const GroupingPass pass =
        groupingRun(table, values, n, capacity, counts, out, [offsets] { return offsets; });
    *groups = table.accepted;
    keyTableRelease(table);
    return pass;
}
