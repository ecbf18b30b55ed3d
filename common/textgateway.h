// The gateway body of the two text lookups, qindexTextRef and qindexText,
// which differ only in their entry kind (a key held by reference, or copied
// into a 16-byte field) and so in the most keys they can number. Written
// once over a host adapter (MexHost or OctHost): the argument checks in
// order, the key pass, the answer column, the query pass, the release.
#pragma once

#include <cstddef>

#include "keytable.h"
#include "textlookup.h"

// The error identifiers of one text lookup, each "NAME:reason".
struct TextLookupIds {
    const char* notEnoughInputs;
    const char* tooManyInputs;
    const char* tooManyOutputs;
    const char* keysNotCell;
    const char* queriesNotCell;
    const char* tooManyKeys;
};

// NAME(keys, queries) over the entry kind Entry: for every query text, the
// ordinal of the equal key text, or NaN. Prints the duplicate line for every
// repeated key and the not-found line for every query text that is not a
// key.
template <class Entry, class Host>
void textLookupGateway(Host& host, const TextLookupIds& ids) {
    if (host.inputCount() < 2) host.fail(ids.notEnoughInputs, "Two inputs are required: keys and queries.");
    if (host.inputCount() > 2) host.fail(ids.tooManyInputs, "Only two inputs are taken: keys and queries.");
    if (host.outputCount() > 1) host.fail(ids.tooManyOutputs, "Only one output is returned.");
    if (!host.isCell(0)) host.fail(ids.keysNotCell, "Keys must be a cell array of texts.");
    if (!host.isCell(1)) host.fail(ids.queriesNotCell, "Queries must be a cell array of texts.");

    const size_t keyCount = host.count(0);
    const size_t queryCount = host.count(1);
    if (keyCount > keyTableMaxKeys<Entry>())
        host.fail(ids.tooManyKeys, keyTableMaxKeys<Entry>() >= 0xFFFFFFFFu ? "Keys must number fewer than 2^32."
                                                                           : "Keys must number fewer than 2^31.");

    KeyTable<Entry> table = keyTableSetUp(host.template zeroed<Entry>(keyCount), keyCount);
    textIndexKeys(table, keyCount, host.texts(0), host.console());

    double* answers = host.doubleColumn(0, queryCount);
    textAnswerQueries(table, queryCount, host.texts(1), host.nan(), answers, host.console());
    keyTableRelease(table);
    // The table referred to the key texts; now nothing does.
    host.releaseTexts();
}
