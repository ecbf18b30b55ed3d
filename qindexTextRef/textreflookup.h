// The lookup of qindexTextRef without the host: keys held by reference, so a
// key text of any length is indexed whole where its owner put it.
//
// The caller owns every text for as long as the table is used, and the entry
// array, which has one zeroed slot per key element.
#pragma once

#include <cstddef>

#include "keytable.h"
#include "textlookup.h"

// Builds the table over keyCount key elements (see textIndexKeys). The table
// is a KeyTable<TextRefEntry> of either engine.
template <class Table, class TextAt, class Console>
void textRefIndexKeys(Table& table, size_t keyCount, TextAt&& keyText,
                      Console&& console) {
    textIndexKeys(table, keyCount, keyText, console);
}

// Answers queryCount query elements into answers (see textAnswerQueries).
template <class Table, class TextAt, class Console>
void textRefAnswerQueries(const Table& table, size_t queryCount,
                          TextAt&& queryText, double missing, double* answers,
                          Console&& console) {
    textAnswerQueries(table, queryCount, queryText, missing, answers, console);
}
