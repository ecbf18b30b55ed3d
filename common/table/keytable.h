// The key table every plug-in answers from: a hash index over one call's
// entry array, mapping keys to ordinals.
//
// The entry array is one zero-filled block of entry records taken from the
// host before the first key is read. The k-th accepted key (from 0) lives in
// entry k with index k; its ordinal is index + 1. A repeated key keeps the
// entry and ordinal of its first occurrence, and a skipped element takes none.
//
// Two engines stand behind one interface (keyTableSetUp, keyTableSweep,
// keyTableFind, keyTableAccept, keyTableOrdinal, keyTableMaxKeys,
// keyTableRelease), each in its own namespace with its own entry records:
//   openengine    the default (openengine.h): a hash array of 32-bit slot
//                 words, sized from the key count up front and probed
//                 linearly, over the entry array;
//   uthashengine  uthash with its default hash, its buckets grown by
//                 doubling (uthashengine.h).
// A build takes the uthash engine when QINDEX_ENGINE_UTHASH is defined (this
// is the only file that reads it); the plain names TextRefEntry, TextEntry,
// NumEntry, KeyTable and the operations are then that engine's. Only builds
// of the uthash engine include uthash.h.
#pragma once

#include "table/keys.h"

#if defined(QINDEX_ENGINE_UTHASH)
#include "table/uthashengine.h"
namespace keytableengine = uthashengine;
constexpr bool kOpenEngineBuild = false;
#else
#include "table/openengine.h"
namespace keytableengine = openengine;
// True in a build of the open engine, whose qindexNum answers from its own
// table over the key words (qindexNum/numtable.h) rather than from an entry
// array.
constexpr bool kOpenEngineBuild = true;
#endif

using keytableengine::KeyTable;
using keytableengine::NumEntry;
using keytableengine::TextEntry;
using keytableengine::TextRefEntry;
using keytableengine::keyTableAccept;
using keytableengine::keyTableFind;
using keytableengine::keyTableMaxKeys;
using keytableengine::keyTableOrdinal;
using keytableengine::keyTableRelease;
using keytableengine::keyTableSetUp;
using keytableengine::keyTableSweep;
