// The two key table engines side by side, for tests that run over both: each
// names its table and entry kinds and whether its storage grows.
#pragma once

#include <string>
#include <type_traits>

#include "table/keytable.h"
#include "table/openengine.h"
#include "table/uthashengine.h"

struct OpenEngine {
    template <class Entry>
    using Table = openengine::KeyTable<Entry>;
    using TextRefEntry = openengine::TextRefEntry;
    using TextEntry = openengine::TextEntry;
    using NumEntry = openengine::NumEntry;
    static constexpr bool kStorageGrows = openengine::kStorageGrows;
    // True while the table holds storage of its own.
    template <class Entry>
    static bool holdsStorage(const Table<Entry>& table) {
        return table.slotWords != openengine::emptyHashArray();
    }
};

struct UthashEngine {
    template <class Entry>
    using Table = uthashengine::KeyTable<Entry>;
    using TextRefEntry = uthashengine::TextRefEntry;
    using TextEntry = uthashengine::TextEntry;
    using NumEntry = uthashengine::NumEntry;
    static constexpr bool kStorageGrows = uthashengine::kStorageGrows;
    template <class Entry>
    static bool holdsStorage(const Table<Entry>& table) {
        return table.head != nullptr;
    }
};

// The engine this build's plain names (NumEntry, KeyTable, ...) stand for.
using BuildEngine = std::conditional_t<std::is_same<NumEntry, openengine::NumEntry>::value,
                                       OpenEngine, UthashEngine>;

// Names the engines in test names.
struct EngineNames {
    template <class Engine>
    static std::string GetName(int) {
        return std::is_same<Engine, OpenEngine>::value ? "open" : "uthash";
    }
};
