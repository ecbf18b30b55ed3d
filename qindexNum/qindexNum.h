// The gateway body of qindexNum(keys, queries), over a host adapter (MexHost
// or OctHost): for every query word, the ordinal of the equal key word, or
// NaN. Keys and queries are int64 or uint64 arrays (double arrays are read as
// their raw words), compared as 8-byte patterns. A key 0 takes no ordinal.
// Prints "Warn: duplicate key %s" for every repeated key, its value signed
// for int64 keys and unsigned otherwise; a miss prints nothing.
#pragma once

#include <cstddef>

#include "arguments.h"
#include "keytable.h"
#include "numlookup.h"

template <class Host>
void qindexNumGateway(Host& host) {
    if (host.inputCount() < 2) host.fail("qindexNum:notEnoughInputs", "Two inputs are required: keys and queries.");
    if (host.inputCount() > 2) host.fail("qindexNum:tooManyInputs", "Only two inputs are taken: keys and queries.");
    if (host.outputCount() > 1) host.fail("qindexNum:tooManyOutputs", "Only one output is returned.");
    // Checked before any word is read: a narrower class would be read past its end.
    const ArgKind keys = host.kind(0);
    if (!holdsWords(keys)) host.fail("qindexNum:keysNotInt64", "Keys must be a real int64 or uint64 array.");
    if (!holdsWords(host.kind(1)))
        host.fail("qindexNum:queriesNotInt64", "Queries must be a real int64 or uint64 array.");
    const WordFormat format = keys.klass == ArgClass::Int64 ? WordFormat::Signed : WordFormat::Unsigned;

    const void* keyWords = host.wordData(0);
    const void* queryWords = host.wordData(1);
    const size_t keyCount = host.count(0);
    const size_t queryCount = host.count(1);
    if (keyCount > keyTableMaxKeys<NumEntry>())
        host.fail("qindexNum:tooManyKeys", "Keys must number fewer than 2^32.");

    KeyTable<NumEntry> table = keyTableSetUp(host.template zeroed<NumEntry>(keyCount), keyCount);
    numIndexKeys(table, keyWords, keyCount, format, host.console());

    double* answers = host.doubleColumn(0, queryCount);
    numAnswerQueries(table, queryWords, queryCount, host.nan(), answers);
    keyTableRelease(table);
}
