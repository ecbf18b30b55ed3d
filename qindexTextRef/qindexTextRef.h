// The gateway body of [ordinals, positions] = qindexTextRef(keys, queries[, 'quiet']),
// over a host adapter (MexHost or OctHost): the text lookup over TextRefEntry
// entries (see textgateway.h).
// Keys are held by reference, so a key text of any length is indexed whole
// where the host put it.
#pragma once

#include "keytable.h"
#include "textgateway.h"

template <class Host>
void qindexTextRefGateway(Host& host) {
    static constexpr TextLookupIds ids{{"qindexTextRef:notEnoughInputs", "qindexTextRef:tooManyInputs",
                                        "qindexTextRef:tooManyOutputs", "qindexTextRef:badOption"},
                                       "qindexTextRef:keysNotCell",
                                       "qindexTextRef:queriesNotCell",
                                       "qindexTextRef:tooManyKeys"};
    textLookupGateway<TextRefEntry>(host, ids);
}
