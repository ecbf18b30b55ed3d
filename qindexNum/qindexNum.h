// The gateway body of [ordinals, positions] = qindexNum(keys, queries[, 'quiet']),
// over a host adapter (MexHost or OctHost): for every query word, the
// ordinal of the equal key word, or NaN, and when asked for, the position
// among the keys of that key's first occurrence, or NaN. Keys and queries
// are int64 or uint64 arrays (double arrays are read as their raw words),
// compared as 8-byte patterns, whatever the class of either. A key 0 takes
// no ordinal. Unless quiet, prints "Warn: duplicate key %s" for every
// repeated key, its value signed for int64 keys, unsigned for uint64 keys
// and as a double for double keys; a miss prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/arguments.h"
#include "host/calls.h"
#include "table/keytable.h"
#include "host/message.h"
#include "numlookup.h"

template <class Host>
void qindexNumGateway(Host& host) {
    static constexpr LookupCallIds ids{"qindexNum:notEnoughInputs", "qindexNum:tooManyInputs",
                                       "qindexNum:tooManyOutputs", "qindexNum:badOption"};
    host.stopOnInterrupt();
    const bool quiet = lookupCallIsQuiet(host, ids);
    // Checked before any word is read: a narrower class would be read past its end.
    const ArgKind keys = host.kind(0);
    const char* const convert = "Convert keys and queries to one class, as int64(keys) and int64(queries).";
    const char* const forTexts = "For texts, use qindexTextRef.";
    if (!holdsWords(keys)) failNotWords(host, "qindexNum:keysNotInt64", 0, "Keys", convert, forTexts);
    if (!holdsWords(host.kind(1)))
        failNotWords(host, "qindexNum:queriesNotInt64", 1, "Queries", convert, forTexts);
    const WordFormat format = keys.klass == ArgClass::Int64    ? WordFormat::Signed
                              : keys.klass == ArgClass::Double ? WordFormat::Double
                                                               : WordFormat::Unsigned;

    const void* keyWords = host.wordData(0);
    const void* queryWords = host.wordData(1);
    const size_t keyCount = host.count(0);
    const size_t queryCount = host.count(1);
    if (keyCount > keyTableMaxKeys<NumEntry>()) {
        MessageText m;
        m.add("Keys must number fewer than 2^32; got ").number(uint64_t(keyCount)).add(".");
        host.fail("qindexNum:tooManyKeys", m.text());
    }
    // Positions only when asked for: without them the call takes no memory
    // for them. Threads only for inputs large enough to pay for them.
    const bool withPositions = host.outputCount() >= 2;
    const unsigned threads = numLookupThreads(keyCount, queryCount, [&] { return host.threads(); });
    const NumLookupCall call{keyWords,   keyCount,   queryWords,    queryCount,
                             format,     host.nan(), withPositions, threads};
    auto memory = host.scratch();
    HostStorage<Host> storage{host};
    runWithConsole(host, quiet, [&](auto&& console) { numLookupRun(call, memory, storage, console); });
}
