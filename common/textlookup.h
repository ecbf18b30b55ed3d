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
// naming it, and the first occurrence keeps its ordinal. When keyPositions
// is not null, keyPositions[k] gets the 1-based position of the key of
// ordinal k + 1 among the key elements; it has room for keyCount.
template <class Table, class TextAt, class Console>
void textIndexKeys(Table& table, size_t keyCount, TextAt&& textAt, Console&& console,
                   double* keyPositions = nullptr) {
    keyTableSweep(table, keyCount, textAt, [&](size_t i, TextView text, const auto& probe) {
        if (!text.data) return true;
        if (keyTableAccept(table, probe))
            console(kDuplicateKeyLine, text);
        else if (keyPositions)
            keyPositions[table.accepted - 1] = static_cast<double>(i + 1);
        return true;
    });
}

// The query pass: writes answers[r] for every query element r, the ordinal of
// the equal key or `missing`. A text that is not a key prints the not-found
// line naming it. An element without text has nothing to name, so it is
// answered with `missing` and prints nothing. When positions is not null,
// positions[r] gets the key's position from keyPositions (as the key pass
// wrote it), or `missing` alike.
template <class Table, class TextAt, class Console>
void textAnswerQueries(const Table& table, size_t queryCount, TextAt&& textAt, double missing,
                       double* answers, Console&& console, const double* keyPositions = nullptr,
                       double* positions = nullptr) {
    keyTableSweep(table, queryCount, textAt, [&](size_t r, TextView text, const auto& probe) {
        const auto* found = text.data ? keyTableFind(table, probe) : nullptr;
        if (found) {
            answers[r] = static_cast<double>(keyTableOrdinal(found));
        } else {
            if (text.data) console(kKeyNotFoundLine, text);
            answers[r] = missing;
        }
        if (positions) positions[r] = found ? keyPositions[keyTableOrdinal(found) - 1] : missing;
        return true;
    });
}
