// The gateway body of the two text lookups, qindexTextRef and qindexText,
// which differ only in their entry kind (a key held by reference, or copied
// into a 16-byte field) and so in the most keys they can number. Written
// once over a host adapter (MexHost or OctHost): the argument checks in
// order, the key pass, the answer columns, the query pass, the release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/arguments.h"
#include "host/calls.h"
#include "table/keytable.h"
#include "host/message.h"
#include "textlookup.h"

// The error identifiers of one text lookup, each "NAME:reason".
struct TextLookupIds {
    LookupCallIds call;
    const char* keysNotCell;
    const char* queriesNotCell;
    const char* tooManyKeys;
};

// Fails because argument `arg`, named `role` ("Keys") and `name` ("keys"),
// is not a cell array of texts, naming what it is; a char array is told how
// to make one.
template <class Host>
[[noreturn]] void textLookupFailNotCell(Host& host, const char* id, int arg, const char* role,
                                        const char* name) {
    MessageText m;
    m.add(role).add(" must be a cell array of texts, such as {'a', 'b'}; got ");
    host.describe(arg, m);
    m.add(".");
    if (host.kind(arg).klass == ArgClass::Char) m.add(" Use cellstr(").add(name).add(").");
    host.fail(id, m.text());
}

// [ordinals, positions] = NAME(keys, queries) or NAME(keys, queries, 'quiet')
// over the entry kind Entry: for every query text, the ordinal of the equal
// key text, or NaN, and when asked for, the position among the keys of that
// key's first occurrence, or NaN. Prints the duplicate line for every
// repeated key and the not-found line for every query text that is not a
// key, unless quiet. Keys and queries are cell arrays of texts; a host with
// string arrays (MATLAB) converts them to those first.
template <class Entry, class Host>
void textLookupGateway(Host& host, const TextLookupIds& ids) {
    host.stopOnInterrupt();
    const bool quiet = lookupCallIsQuiet(host, ids.call);
    if (!host.textCell(0)) textLookupFailNotCell(host, ids.keysNotCell, 0, "Keys", "keys");
    if (!host.textCell(1)) textLookupFailNotCell(host, ids.queriesNotCell, 1, "Queries", "queries");

    const size_t keyCount = host.count(0);
    const size_t queryCount = host.count(1);
    if (keyCount > keyTableMaxKeys<Entry>()) {
        MessageText m;
        m.add(keyTableMaxKeys<Entry>() >= 0xFFFFFFFFu ? "Keys must number fewer than 2^32"
                                                      : "Keys must number fewer than 2^31");
        m.add("; got ").number(uint64_t(keyCount)).add(".");
        host.fail(ids.tooManyKeys, m.text());
    }
    // Positions only when asked for: without them the call takes no memory
    // for them.
    const bool withPositions = host.outputCount() >= 2;
    Entry* entries = host.template zeroed<Entry>(keyCount);
    const unsigned threads = textLookupThreads(keyCount, queryCount, withPositions, [&] { return host.threads(); });
    const TextLookupCall<Entry> call{entries, keyCount, queryCount, host.nan(), withPositions, threads};
    const auto keyTexts = host.texts(0);
    const auto queryTexts = host.texts(1);
    auto memory = host.scratch();
    HostStorage<Host> storage{host};
    runWithConsole(host, quiet,
                   [&](auto&& console) { textLookupRun(call, keyTexts, queryTexts, memory, storage, console); });
    // The table referred to the key texts; now nothing does.
    host.releaseTexts();
}

// The two text lookups, one row each: the entry kind and the identifiers.
//
// qindexTextRef holds each key by reference, so a key text of any length is
// indexed whole where the host put it.
template <class Host>
void qindexTextRefGateway(Host& host) {
    static constexpr TextLookupIds ids{{"qindexTextRef:notEnoughInputs", "qindexTextRef:tooManyInputs",
                                        "qindexTextRef:tooManyOutputs", "qindexTextRef:badOption"},
                                       "qindexTextRef:keysNotCell",
                                       "qindexTextRef:queriesNotCell",
                                       "qindexTextRef:tooManyKeys"};
    textLookupGateway<TextRefEntry>(host, ids);
}

// qindexText copies each key into the 16-byte field of its entry: a key of at
// most 15 bytes is held whole there, and a longer one is still indexed and
// compared whole.
template <class Host>
void qindexTextGateway(Host& host) {
    static constexpr TextLookupIds ids{{"qindexText:notEnoughInputs", "qindexText:tooManyInputs",
                                        "qindexText:tooManyOutputs", "qindexText:badOption"},
                                       "qindexText:keysNotCell",
                                       "qindexText:queriesNotCell",
                                       "qindexText:tooManyKeys"};
    textLookupGateway<TextEntry>(host, ids);
}
