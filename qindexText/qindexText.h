// The gateway body of [ordinals, positions] = qindexText(keys, queries[, 'quiet']),
// over a host adapter (MexHost or OctHost): the text lookup over TextEntry
// entries (see textgateway.h).
// Each key is copied into the 16-byte field of its entry: a key of at most 15
// bytes is held whole there, and a longer one is still indexed and compared
// whole.
#pragma once

#include "keytable.h"
#include "textgateway.h"

template <class Host>
void qindexTextGateway(Host& host) {
    static constexpr TextLookupIds ids{{"qindexText:notEnoughInputs", "qindexText:tooManyInputs",
                                        "qindexText:tooManyOutputs", "qindexText:badOption"},
                                       "qindexText:keysNotCell",
                                       "qindexText:queriesNotCell",
                                       "qindexText:tooManyKeys"};
    textLookupGateway<TextEntry>(host, ids);
}
