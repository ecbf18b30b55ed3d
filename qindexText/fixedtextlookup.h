// The lookup of qindexText without the host: each key copied into the 16-byte
// field of its entry. A key text of at most 15 bytes is held whole there; a
// longer one keeps its first 16 bytes in the field and is indexed whole by the
// caller's text (see keyTableAdd for TextEntry).
//
// The caller owns the entry array, which has one zeroed slot per key element,
// and every key text for as long as the table is used.
#pragma once

#include <cstddef>

#include "keytable.h"
#include "textlookup.h"

// Builds the table over keyCount key elements (see textIndexKeys). The table
// is a KeyTable<TextEntry> of either engine.
template <class Table, class TextAt, class Console>
void fixedTextIndexKeys(Table& table, size_t keyCount, TextAt&& keyText,
                        Console&& console) {
    textIndexKeys(table, keyCount, keyText, console);
}

// Answers queryCount query elements into answers (see textAnswerQueries).
template <class Table, class TextAt, class Console>
void fixedTextAnswerQueries(const Table& table, size_t queryCount,
                            TextAt&& queryText, double missing, double* answers,
                            Console&& console) {
    textAnswerQueries(table, queryCount, queryText, missing, answers, console);
}
