// The key table every plug-in answers from: a hash index over one call's
// entry array, mapping keys to ordinals.
//
// The entry array is one zero-filled block of entry records taken from the
// host before the first key is read. The k-th accepted key (from 0) lives in
// entry k with index k; its ordinal is index + 1. A repeated key keeps the
// entry and ordinal of its first occurrence, and a skipped element takes none.
//
// The table is the open-addressing one of openengine.h (a hash array of
// 32-bit slot words, sized from the key count up front and probed linearly,
// over the entry array); its records and operations (keyTableSetUp,
// keyTableSweep, keyTableFind, keyTableAccept, keyTableOrdinal,
// keyTableMaxKeys, keyTableRelease) go by their plain names here.
#pragma once

#include "table/keys.h"
#include "table/openengine.h"

using openengine::KeyTable;
using openengine::NumEntry;
using openengine::TextEntry;
using openengine::TextRefEntry;
using openengine::keyTableAccept;
using openengine::keyTableFind;
using openengine::keyTableMaxKeys;
using openengine::keyTableOrdinal;
using openengine::keyTableRelease;
using openengine::keyTableSetUp;
using openengine::keyTableSweep;
