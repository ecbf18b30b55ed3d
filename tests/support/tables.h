// The default key table and its reference model side by side, for the tests
// that run over both: each names its table and entry kinds and whether its
// storage grows.
#pragma once

#include <string>
#include <type_traits>

#include "table/keytable.h"
#include "uthashmodel.h"

struct DefaultTable {
    template <class Entry>
    using Table = openengine::KeyTable<Entry>;
    using TextRefEntry = openengine::TextRefEntry;
    using TextEntry = openengine::TextEntry;
    using NumEntry = openengine::NumEntry;
    // False: its storage is one block, taken when the table is set up.
    static constexpr bool kStorageGrows = false;
    // True while the table holds storage of its own.
    template <class Entry>
    static bool holdsStorage(const Table<Entry>& table) {
        return table.array.words != emptyHashArray().words;
    }
};

struct UthashModel {
    template <class Entry>
    using Table = uthashmodel::KeyTable<Entry>;
    using TextRefEntry = uthashmodel::TextRefEntry;
    using TextEntry = uthashmodel::TextEntry;
    using NumEntry = uthashmodel::NumEntry;
    // True: its storage grows by several allocations as keys are entered.
    static constexpr bool kStorageGrows = true;
    template <class Entry>
    static bool holdsStorage(const Table<Entry>& table) {
        return table.head != nullptr;
    }
};

// The model's entry record of the same kind as the default table's Entry.
template <class Entry>
struct ModelEntryOf;
template <>
struct ModelEntryOf<openengine::TextRefEntry> {
    using Type = uthashmodel::TextRefEntry;
};
template <>
struct ModelEntryOf<openengine::TextEntry> {
    using Type = uthashmodel::TextEntry;
};
template <>
struct ModelEntryOf<openengine::NumEntry> {
    using Type = uthashmodel::NumEntry;
};
template <class Entry>
using ModelEntry = typename ModelEntryOf<Entry>::Type;

// Whether Entry is a record of the default table, which the plug-ins' run
// functions take, rather than of the model, which the tests drive through
// the passes over its own table (entrylookups.h).
template <class Entry>
constexpr bool kDefaultEntry = std::is_same<Entry, openengine::TextRefEntry>::value ||
                               std::is_same<Entry, openengine::TextEntry>::value ||
                               std::is_same<Entry, openengine::NumEntry>::value;

// Names the tables in test names.
struct TableNames {
    template <class Tables>
    static std::string GetName(int) {
        return std::is_same<Tables, DefaultTable>::value ? "default" : "uthashModel";
    }
};
