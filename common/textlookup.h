// The two passes of a text lookup, over plain sequences of optional texts.
//
// textAt(i) gives the i-th element's text as a TextView, its data null when
// the element has none. console(format, text) prints one console line with the
// text in place of the format's %s. Both passes
// work for any key table, of either engine, whose entries hold texts.
#pragma once

#include <cstddef>

#include "keytable.h"

// The key pass: enters every key element's text in input order. An element
// without text is passed over silently; a repeat prints the duplicate line
// naming it, and the first occurrence keeps its ordinal.
template <class Table, class TextAt, class Console>
void textIndexKeys(Table& table, size_t keyCount, TextAt&& textAt, Console&& console) {
    keyTableSweep(table, keyCount, textAt, [&](size_t, TextView text, const auto& probe) {
        if (text.data && keyTableAccept(table, probe)) console(kDuplicateKeyLine, text);
        return true;
    });
}

// The query pass: writes answers[r] for every query element r, the ordinal of
// the equal key or `missing`. A text that is not a key prints the not-found
// line naming it. An element without text has nothing to name, so it is
// answered with `missing` and prints nothing.
template <class Table, class TextAt, class Console>
void textAnswerQueries(const Table& table, size_t queryCount, TextAt&& textAt,
                       double missing, double* answers, Console&& console) {
    keyTableSweep(table, queryCount, textAt, [&](size_t r, TextView text, const auto& probe) {
        if (!text.data) {
            answers[r] = missing;
        } else if (const auto* found = keyTableFind(table, probe)) {
            answers[r] = static_cast<double>(keyTableOrdinal(found));
        } else {
            console(kKeyNotFoundLine, text);
            answers[r] = missing;
        }
        return true;
    });
}
