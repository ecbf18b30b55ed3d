// The reference model of the key table: uthash with its default hash, its
// buckets grown by doubling, each entry linked into them through its handle
// hh, behind the key table's interface (keytable.h) with entry records of its
// own. The differential tests run every core over it and over the default
// table and compare entries, answers and lines; no plug-in includes it. This
// is the only file that includes uthash.h, with its hooks set first: the
// table's storage comes from keyTableAlloc, and a failed allocation ends the
// call through keyTableOutOfMemory rather than the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "table/keys.h"

#define uthash_malloc(sz) keyTableAlloc(sz)
#define uthash_free(ptr, sz) keyTableFree((ptr), (sz))
#define uthash_fatal(msg) keyTableOutOfMemory()
#define uthash_bzero(a, n) QINDEX_ZERO((a), (n))
#include <uthash.h>

namespace uthashmodel {

// A key held by reference: the text lives in host memory for the whole call.
struct TextRefEntry {
    const char* key;
    uint32_t index;
    UT_hash_handle hh;
};

// A key copied into the entry's own 16-byte field.
struct TextEntry {
    char key[16];
    int32_t index;
    UT_hash_handle hh;
};

// A 64-bit key, compared as its 8-byte pattern.
struct NumEntry {
    uint64_t key;
    uint64_t index;
    UT_hash_handle hh;
};

// One call's table: the entry array it fills from the front, the uthash head
// (null while empty) and the count of accepted keys, which is the next entry
// to fill.
template <class E>
struct KeyTable {
    using Entry = E;
    Entry* entries;
    Entry* head;
    size_t accepted;
};

// An empty table over an entry array of at least mostKeys entries. uthash sizes
// its buckets as it goes, so the count is not needed here. One overload per
// entry kind (as for keyTableOrdinal), so that a call never matches the
// default table's records.
inline KeyTable<TextRefEntry> keyTableSetUp(TextRefEntry* entries, size_t /*mostKeys*/) {
    return KeyTable<TextRefEntry>{entries, nullptr, 0};
}

inline KeyTable<TextEntry> keyTableSetUp(TextEntry* entries, size_t /*mostKeys*/) {
    return KeyTable<TextEntry>{entries, nullptr, 0};
}

inline KeyTable<NumEntry> keyTableSetUp(NumEntry* entries, size_t /*mostKeys*/) {
    return KeyTable<NumEntry>{entries, nullptr, 0};
}

// The most keys one table can number: the ordinal index + 1 is computed in the
// index field's own type, so the largest index must leave room for it.
template <class Entry>
constexpr uint64_t keyTableMaxKeys() {
    return static_cast<uint64_t>(std::numeric_limits<decltype(Entry::index)>::max());
}

// The ordinal of a found entry, in the index field's own type.
inline uint32_t keyTableOrdinal(const TextRefEntry* entry) {
    return static_cast<uint32_t>(entry->index + 1);
}

inline int32_t keyTableOrdinal(const TextEntry* entry) {
    return static_cast<int32_t>(entry->index + 1);
}

inline uint64_t keyTableOrdinal(const NumEntry* entry) {
    return entry->index + 1;
}

// Finding: the entry holding a key equal to the given one, or null. A text
// is hashed and compared over its whole length, so it finds a key only when
// both have the same length and bytes (for fixed-width keys too).
template <class Entry>
Entry* keyTableFindText(const KeyTable<Entry>& table, TextView text) {
    Entry* found = nullptr;
    if (table.head) HASH_FIND(hh, table.head, text.data, text.length, found);
    return found;
}

inline TextRefEntry* keyTableFind(const KeyTable<TextRefEntry>& table, TextView text) {
    return keyTableFindText(table, text);
}

inline TextEntry* keyTableFind(const KeyTable<TextEntry>& table, TextView text) {
    return keyTableFindText(table, text);
}

inline NumEntry* keyTableFind(const KeyTable<NumEntry>& table, uint64_t word) {
    NumEntry* found = nullptr;
    if (table.head) HASH_FIND(hh, table.head, &word, sizeof word, found);
    return found;
}

// Writing an entry's key and entering the entry in the table.
inline void keyTableAdd(KeyTable<TextRefEntry>& table, TextRefEntry* entry, TextView text) {
    entry->key = text.data;
    HASH_ADD_KEYPTR(hh, table.head, entry->key, text.length, entry);
}

// The field takes the bounded copy of the text: its first 16 bytes (a zero
// byte among them too), then zero bytes to the end of the field. A text of at
// most 15 bytes is then held whole and is indexed by the field, over the
// text's own length, since a zero byte in the text would end it for
// HASH_ADD_STR. A longer one fills the field, which holds only its start; it
// is indexed instead by the caller's text itself, whole, which must therefore
// stay valid for as long as the table is used (the host's text does, until
// the call ends).
inline void keyTableAdd(KeyTable<TextEntry>& table, TextEntry* entry, TextView text) {
    const size_t held = text.length < sizeof entry->key ? text.length : sizeof entry->key;
    memcpy(entry->key, text.data, held);
    QINDEX_ZERO(entry->key + held, sizeof entry->key - held);
    if (text.length < sizeof entry->key) {
        HASH_ADD_KEYPTR(hh, table.head, entry->key, text.length, entry);
    } else {
        HASH_ADD_KEYPTR(hh, table.head, text.data, text.length, entry);
    }
}

inline void keyTableAdd(KeyTable<NumEntry>& table, NumEntry* entry, uint64_t word) {
    entry->key = word;
    HASH_ADD(hh, table.head, key, sizeof entry->key, entry);
}

// Accepts a key: returns the entry that already holds an equal key (the key is
// a repeat and nothing changes), or null after entering the key in the next
// entry with the next ordinal.
template <class Entry, class Key>
Entry* keyTableAccept(KeyTable<Entry>& table, Key key) {
    if (Entry* held = keyTableFind(table, key)) return held;
    Entry* entry = &table.entries[table.accepted];
    entry->index = static_cast<decltype(entry->index)>(table.accepted);
    keyTableAdd(table, entry, key);
    ++table.accepted;
    return nullptr;
}

// Releases the table's own storage; the entries stay in the entry array.
template <class Entry>
void keyTableRelease(KeyTable<Entry>& table) {
    HASH_CLEAR(hh, table.head);
}

// A sweep over count keys in order (see the default table's): here a plain
// loop, each key its own probe, so visit(i, key, probe) finds or accepts
// with the key itself. Returns false when a visit stopped it.
template <class Entry, class KeyAt, class Visit>
bool keyTableSweep(const KeyTable<Entry>&, size_t count, KeyAt&& keyAt, Visit&& visit) {
    for (size_t i = 0; i < count; ++i) {
        const auto key = keyAt(i);
        if (!visit(i, key, key)) return false;
    }
    return true;
}

}  // namespace uthashmodel
