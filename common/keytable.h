// The key table every plug-in answers from: a uthash index over one call's
// entry array, mapping keys to ordinals.
//
// The entry array is one zero-filled block of records taken from the host
// before the first key is read. The k-th accepted key (from 0) lives in slot k
// with index k; its ordinal is index + 1. A repeated key keeps the slot and
// ordinal of its first occurrence, and a skipped element takes none.
//
// This is the only file that includes uthash.h. The table's own storage (its
// buckets and bookkeeping, never the entries) comes from keyTableAlloc, which
// whoever links the table provides: the plug-ins take call-scoped host memory,
// so that a call ended by the host leaves nothing behind, and a failed
// allocation raises a host error instead of ending the host's process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

void* keyTableAlloc(size_t bytes);
void keyTableFree(void* block, size_t bytes);
[[noreturn]] void keyTableOutOfMemory();

#define uthash_malloc(sz) keyTableAlloc(sz)
#define uthash_free(ptr, sz) keyTableFree((ptr), (sz))
#define uthash_fatal(msg) keyTableOutOfMemory()
// Clears memory the way the platform's C library does: macOS has bzero.
#if defined(__APPLE__)
#define QINDEX_ZERO(block, bytes) bzero((block), (bytes))
#else
#define QINDEX_ZERO(block, bytes) memset((block), 0, (bytes))
#endif
#define uthash_bzero(a, n) QINDEX_ZERO((a), (n))
#include <uthash.h>

// The console lines of the lookups, always printed with the key's text as the
// argument, never as the format.
constexpr const char kDuplicateKeyLine[] = "Warn: duplicate key %s\n";
constexpr const char kKeyNotFoundLine[] = "Warn: key %s not found\n";

// A text as the lookups see it: its bytes up to (not including) its first
// zero byte. data is null for an element without text. Texts need not be
// NUL-terminated where they lie.
struct TextView {
    const char* data;
    size_t length;
};

// The view of a NUL-terminated text, or of none for null.
inline TextView textView(const char* text) {
    return TextView{text, text ? strlen(text) : 0};
}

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
// (null while empty) and the count of accepted keys, which is the next slot.
template <class Entry>
struct KeyTable {
    Entry* slots;
    Entry* head;
    size_t accepted;
};

// An empty table over an entry array of at least as many slots as keys.
template <class Entry>
KeyTable<Entry> keyTableOn(Entry* slots) {
    return KeyTable<Entry>{slots, nullptr, 0};
}

// The most keys one table can number: the ordinal index + 1 is computed in the
// index field's own type, so the largest index must leave room for it.
template <class Entry>
constexpr uint64_t keyTableMaxKeys() {
    return static_cast<uint64_t>(std::numeric_limits<decltype(Entry::index)>::max());
}

// The ordinal of a found entry, in the index field's own type.
template <class Entry>
auto keyTableOrdinal(const Entry* entry) -> decltype(entry->index) {
    return static_cast<decltype(entry->index)>(entry->index + 1);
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

// Writing a slot's key and entering the slot in the table.
inline void keyTableAdd(KeyTable<TextRefEntry>& table, TextRefEntry* slot, TextView text) {
    slot->key = text.data;
    HASH_ADD_KEYPTR(hh, table.head, slot->key, text.length, slot);
}

// The field takes the bounded copy of the text: its bytes up to 16, then zero
// bytes to the end of the field, as strncpy with limit 16 makes it. A text of
// at most 15 bytes is then held whole, ended by a zero byte, and is indexed by
// the field. A longer one fills the field without an ending zero, so the field
// cannot tell its length; it is indexed instead by the caller's text itself,
// whole, which must therefore stay valid for as long as the table is used (the
// host's text does, until the call ends).
inline void keyTableAdd(KeyTable<TextEntry>& table, TextEntry* slot, TextView text) {
    const size_t held = text.length < sizeof slot->key ? text.length : sizeof slot->key;
    memcpy(slot->key, text.data, held);
    QINDEX_ZERO(slot->key + held, sizeof slot->key - held);
    if (text.length < sizeof slot->key) {
        HASH_ADD_STR(table.head, key, slot);
    } else {
        HASH_ADD_KEYPTR(hh, table.head, text.data, text.length, slot);
    }
}

inline void keyTableAdd(KeyTable<NumEntry>& table, NumEntry* slot, uint64_t word) {
    slot->key = word;
    HASH_ADD(hh, table.head, key, sizeof slot->key, slot);
}

// Accepts a key: returns the entry that already holds an equal key (the key is
// a repeat and nothing changes), or null after entering the key in the next
// slot with the next ordinal.
template <class Entry, class Key>
Entry* keyTableAccept(KeyTable<Entry>& table, Key key) {
    if (Entry* held = keyTableFind(table, key)) return held;
    Entry* slot = &table.slots[table.accepted];
    slot->index = static_cast<decltype(slot->index)>(table.accepted);
    keyTableAdd(table, slot, key);
    ++table.accepted;
    return nullptr;
}

// Releases the table's own storage; the entries stay in the entry array.
template <class Entry>
void keyTableRelease(KeyTable<Entry>& table) {
    HASH_CLEAR(hh, table.head);
}
