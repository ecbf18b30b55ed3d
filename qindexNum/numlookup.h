// The lookup of qindexNum without the host: keys and queries are runs of
// 8-byte words, compared as bit patterns. A key word 0 is skipped, and a query
// that is not a key is answered silently.
//
// Here: how a key's value is written, and the passes over a KeyTable<NumEntry>
// of either engine, which a build of the uthash engine answers from. The
// caller owns both runs of words, the entry array (one zeroed entry per key
// word) and the answer storage. A build of the open engine answers from
// numtable.h's table instead, which needs no entry array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "table/keytable.h"
#include "host/numbertext.h"
#include "platform/threads.h"

// How a duplicate line writes a key's value: as the signed number an int64
// user reads, as the unsigned word of a uint64, or as the double whose
// bytes the word holds (see doubleText).
enum class WordFormat { Signed, Unsigned, Double };

// Room for any 64-bit word written as a number, sign and NUL included.
constexpr size_t kWordTextSize = kDoubleTextSize;
static_assert(kWordTextSize >= 21, "room for every 64-bit integer in decimal");

// Writes a word as a number into text; returns text.
inline const char* numWordText(uint64_t word, WordFormat format, char (&text)[kWordTextSize]) {
    if (format == WordFormat::Double) {
        double value;
        memcpy(&value, &word, sizeof value);
        return doubleText(value, text);
    }
    const bool negative = format == WordFormat::Signed && (word >> 63) != 0;
    // The magnitude of a negative int64 is its two's complement, which fits
    // the unsigned word even for the most negative value.
    uint64_t magnitude = negative ? ~word + 1 : word;
    char* end = text + kWordTextSize - 1;
    char* digits = end;
    *end = '\0';
    do {
        *--digits = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--digits = '-';
    // Move the number to the front, so the text is text itself.
    memmove(text, digits, static_cast<size_t>(end - digits) + 1);
    return text;
}

// The key pass: enters every nonzero key word in storage order. A zero is
// passed over silently; a repeat prints the duplicate line with its value in
// the given format, and the first occurrence keeps its ordinal.
// console(format, text) prints one console line. When keyPositions is not
// null, keyPositions[k] gets the 1-based position among the key words of
// the key of ordinal k + 1; it has room for keyCount. The table is a
// KeyTable<NumEntry> of either engine.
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

// ---- The threaded paths, for large inputs ---------------------------------

// The length of a word written as a number in the given format.
inline size_t numWordLength(uint64_t word, WordFormat format) {
    char text[kWordTextSize];
    return strlen(numWordText(word, format, text));
}

// Queries of one chunk of a threaded query pass.
constexpr size_t kQueryChunkWords = size_t{1} << 14;

// The answers of queries [from, to) from a KeyTable.
template <class Table>
void numAnswerRange(const Table& table, const void* words, size_t from, size_t to, double missing,
                    double* answers) {
    const unsigned char* first = static_cast<const unsigned char*>(words) + from * sizeof(uint64_t);
    numAnswerQueries(table, first, to - from, missing, answers + from);
}

// The query pass on a team of `threads` threads, a chunk of queries at a
// time, over a table of either engine: the same answers as numAnswerQueries.
template <class Table>
void numAnswerQueriesThreaded(const Table& table, const void* words, size_t queryCount,
                              double missing, double* answers, unsigned threads) {
    const size_t chunk = kQueryChunkWords;
    const size_t chunks = (queryCount + chunk - 1) / chunk;
    auto answerAll = [&](Team& team) {
        team.forEach(chunks, [&](size_t c) {
            const size_t from = c * chunk;
            const size_t to = from + chunk < queryCount ? from + chunk : queryCount;
            numAnswerRange(table, words, from, to, missing, answers);
        });
    };
    teamRun(threads, answerAll);
}
