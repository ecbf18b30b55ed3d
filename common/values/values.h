// Values as the drop-in functions (qismember, qunique) compare them: every
// element of a numeric, logical or char array as one 64-bit key word, a row
// of a matrix as its row of key words, and the key views through which the
// one table layer (common/table/) holds them. Host-free: a host adapter
// hands over a ValueRun (what the data block holds, where, how many) and the
// rest is plain memory.
//
//   key word     an element's value as a uint64_t: equal values give equal
//                words, and the words' unsigned order is the values'
//                numeric order, so that a sort of the words sorts the values:
//                  double   -0 made +0, then the bits with the sign bit
//                           flipped (0 and above) or all bits flipped
//                           (below 0);
//                  single   widened to double, exactly, then as double;
//                  int8..int64    the value with the sign bit flipped;
//                  uint8..uint64  the value;
//                  logical  0 or 1;  char  its code unit (a UTF-16 unit in
//                           MATLAB, a byte in GNU Octave).
//                NaN has no key word: it equals nothing, itself included.
//   domain       the class whose values one call compares (valueDomain):
//                the class of both sides, or for an integer class against
//                double, the integer class, whose key words a double element
//                takes when it is integral and within the class's range; any
//                other double element has no key (so it equals nothing).
//   row key      a row of k elements as k key words, read across the
//                column-major matrix in place; a row holding an element
//                without key has none.
//
// The pieces, lowest first:
//   ValueKind, ValueRun        what a host's data block holds
//   doubleKey, signedKey, ...  the key words
//   valueDomain                the one domain of a call, or a mismatch
//   ValueKeys<kKind, kDomain>  keyAt(i, key): element i's key word in the
//                              domain, false for none; withValueKeys picks
//                              the instance for a run at run time, once
//   RowKeys<Keys>              rowHash(r, hash), sameRow(r, other, r2),
//                              rowIs(r, words)
//   keyBlockReaderFor, rowBlockReaderFor
//                              a side's key words read out a block at a
//                              time, by a reader picked once at run time
//   PositionValues, PositionRows, PositionRowWords, PositionTexts
//                              key views (opentable.h) whose slot
//                              reference r names position r - 1 of the
//                              entered side, so a find gives the lowest
//                              position holding the key when the keys are
//                              entered in rising order
//   ValueTable                 one table over such a view: findRef,
//                              enterRef and sweep take it as they are
//   ValueRecords, RowRecords   record views for the partitioned build
//                              (partitions.h), and finishPositions, which
//                              leaves its partitions to a position view
//
// Texts are the host adapters' (MexHost::texts, OctHost::texts and
// charText give TextViews), gathered into an array for PositionTexts; two
// are equal when their lengths and bytes are.
//
// Code size: withValueKeys compiles its callable once for each of the 20
// pairings of a run's kind and a domain, and withValueKeyPair for every
// pairing of two (36): a callable that holds a table's passes should take
// only the entered side through withValueKeys and read the other side's
// keys a block at a time (keyBlockReaderFor), as qismember's run does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/compiler.h"
#include "table/hash.h"
#include "table/keys.h"
#include "table/opentable.h"
#include "table/partitions.h"
#include "table/probe.h"

namespace values {

// What a host's data block holds: one element type each. Char8 is a char
// array of bytes (GNU Octave), Char16 one of UTF-16 units (MATLAB); both are
// of the class char.
enum class ValueKind : uint8_t {
    Double,
    Single,
    Int8,
    Uint8,
    Int16,
    Uint16,
    Int32,
    Uint32,
    Int64,
    Uint64,
    Logical,
    Char8,
    Char16
};

// A run of elements: count of them at data, in the host's linear
// (column-major) order. data may be null when count is 0 (the host holds no
// data block for an empty array).
struct ValueRun {
    ValueKind kind;
    const void* data;
    size_t count;
};

// A run seen as a matrix of rows by cols elements (count = rows * cols).
struct ValueMatrix {
    ValueRun run;
    size_t rows;
    size_t cols;
};

constexpr size_t valueWidth(ValueKind kind) {
    switch (kind) {
        case ValueKind::Double:
        case ValueKind::Int64:
        case ValueKind::Uint64: return 8;
        case ValueKind::Single:
        case ValueKind::Int32:
        case ValueKind::Uint32: return 4;
        case ValueKind::Int16:
        case ValueKind::Uint16:
        case ValueKind::Char16: return 2;
        default: return 1;
    }
}

constexpr bool isIntegerKind(ValueKind kind) {
    return kind >= ValueKind::Int8 && kind <= ValueKind::Uint64;
}

constexpr bool isCharKind(ValueKind kind) {
    return kind == ValueKind::Char8 || kind == ValueKind::Char16;
}

// The class name of a kind, as the host's class() writes it.
inline const char* valueClassName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Double: return "double";
        case ValueKind::Single: return "single";
        case ValueKind::Int8: return "int8";
        case ValueKind::Uint8: return "uint8";
        case ValueKind::Int16: return "int16";
        case ValueKind::Uint16: return "uint16";
        case ValueKind::Int32: return "int32";
        case ValueKind::Uint32: return "uint32";
        case ValueKind::Int64: return "int64";
        case ValueKind::Uint64: return "uint64";
        case ValueKind::Logical: return "logical";
        default: return "char";
    }
}

// ---- key words --------------------------------------------------------------

constexpr uint64_t kSignBit = uint64_t{1} << 63;

// A double's key word, false for NaN.
QINDEX_ALWAYS_INLINE bool doubleKey(double value, uint64_t& key) {
    if (value != value) return false;
    // -0 + 0 is +0, and every other value stays itself: -0 is +0 without a
    // branch (a seventh of a column of small integers may be zero).
    value += 0.0;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // A negative double's bits all flip, a positive one's sign bit alone: by
    // a mask of its sign, so that no branch waits on it (half the values of
    // a mixed input would take the other way).
    key = bits ^ (static_cast<uint64_t>(static_cast<int64_t>(bits) >> 63) | kSignBit);
    return true;
}

QINDEX_ALWAYS_INLINE uint64_t signedKey(int64_t value) {
    return static_cast<uint64_t>(value) ^ kSignBit;
}

QINDEX_ALWAYS_INLINE uint64_t unsignedKey(uint64_t value) {
    return value;
}

// The double a key word of a double stands for (doubleKey undone; -0 comes
// back as +0).
inline double doubleOfKey(uint64_t key) {
    const uint64_t bits = (key & kSignBit) ? key ^ kSignBit : ~key;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// ---- elements ---------------------------------------------------------------

template <ValueKind kKind>
struct ElementOf;
template <> struct ElementOf<ValueKind::Double> { using Type = double; };
template <> struct ElementOf<ValueKind::Single> { using Type = float; };
template <> struct ElementOf<ValueKind::Int8> { using Type = int8_t; };
template <> struct ElementOf<ValueKind::Uint8> { using Type = uint8_t; };
template <> struct ElementOf<ValueKind::Int16> { using Type = int16_t; };
template <> struct ElementOf<ValueKind::Uint16> { using Type = uint16_t; };
template <> struct ElementOf<ValueKind::Int32> { using Type = int32_t; };
template <> struct ElementOf<ValueKind::Uint32> { using Type = uint32_t; };
template <> struct ElementOf<ValueKind::Int64> { using Type = int64_t; };
template <> struct ElementOf<ValueKind::Uint64> { using Type = uint64_t; };
template <> struct ElementOf<ValueKind::Logical> { using Type = uint8_t; };
template <> struct ElementOf<ValueKind::Char8> { using Type = uint8_t; };
template <> struct ElementOf<ValueKind::Char16> { using Type = uint16_t; };

template <ValueKind kKind>
using ElementType = typename ElementOf<kKind>::Type;

// The key word of an element of its own kind, false for none (NaN).
template <ValueKind kKind>
QINDEX_ALWAYS_INLINE bool ownKey(ElementType<kKind> value, uint64_t& key) {
    if constexpr (kKind == ValueKind::Double || kKind == ValueKind::Single) {
        return doubleKey(static_cast<double>(value), key);
    } else if constexpr (kKind == ValueKind::Int8 || kKind == ValueKind::Int16 || kKind == ValueKind::Int32 ||
                         kKind == ValueKind::Int64) {
        key = signedKey(static_cast<int64_t>(value));
        return true;
    } else if constexpr (kKind == ValueKind::Logical) {
        key = value != 0;  // a logical holds 0 or 1; any other byte is true
        return true;
    } else {
        key = unsignedKey(static_cast<uint64_t>(value));
        return true;
    }
}

// The key word in the integer domain kDomain of a double, false when it is
// not integral or lies outside the class's range (NaN and the infinities
// among them).
template <ValueKind kDomain>
QINDEX_ALWAYS_INLINE bool integralKey(double value, uint64_t& key) {
    using Int = ElementType<kDomain>;
    constexpr bool kSigned = static_cast<Int>(-1) < 0;
    constexpr double kLowest = kSigned ? -static_cast<double>(uint64_t{1} << (8 * sizeof(Int) - 1)) : 0.0;
    // The least double past the range: 2^(bits - 1) or 2^bits, exact.
    constexpr double kPast = kSigned ? static_cast<double>(uint64_t{1} << (8 * sizeof(Int) - 1))
                                     : 2.0 * static_cast<double>(uint64_t{1} << (8 * sizeof(Int) - 1));
    if (!(value >= kLowest && value < kPast)) return false;
    const Int integer = static_cast<Int>(value);
    if (static_cast<double>(integer) != value) return false;
    return ownKey<kDomain>(integer, key);
}

// The key words of a run of kKind in the domain kDomain: kDomain itself, or
// an integer class for a run of doubles.
template <ValueKind kKind, ValueKind kDomain>
struct ValueKeys {
    static_assert(kKind == kDomain || (kKind == ValueKind::Double && isIntegerKind(kDomain)),
                  "a run is read in its own class or, for doubles, in an integer class");
    using Element = ElementType<kKind>;
    static constexpr ValueKind kind = kKind;
    static constexpr ValueKind domain = kDomain;
    const void* data;

    QINDEX_ALWAYS_INLINE Element elementAt(size_t i) const {
        Element value;
        std::memcpy(&value, static_cast<const unsigned char*>(data) + i * sizeof(Element), sizeof value);
        return value;
    }
    const void* addressOf(size_t i) const { return static_cast<const unsigned char*>(data) + i * sizeof(Element); }
    QINDEX_ALWAYS_INLINE bool keyAt(size_t i, uint64_t& key) const {
        if constexpr (kKind == kDomain)
            return ownKey<kKind>(elementAt(i), key);
        else
            return integralKey<kDomain>(elementAt(i), key);
    }
};

// ---- the domain of a call ---------------------------------------------------

// The domain two runs are compared in: a's kind when both kinds are of one
// class, the integer class for an integer class against double; false for
// any other pairing (the caller's error names both classes).
inline bool valueDomain(ValueKind a, ValueKind s, ValueKind& domain) {
    if (a == s || (isCharKind(a) && isCharKind(s))) {
        domain = a;
        return true;
    }
    if (isIntegerKind(a) && s == ValueKind::Double) {
        domain = a;
        return true;
    }
    if (a == ValueKind::Double && isIntegerKind(s)) {
        domain = s;
        return true;
    }
    return false;
}

// The conversion that makes a pairing valueDomain refuses one it takes: the
// class to convert to and the side to convert ("a" or "s"), as a message
// writes it ("double(a)"). Against a double, the other side becomes double;
// otherwise s takes a's class.
struct ValueConversion {
    const char* className;
    const char* side;
};

inline ValueConversion conversionFor(ValueKind a, ValueKind s) {
    if (s == ValueKind::Double) return ValueConversion{"double", "a"};
    if (a == ValueKind::Double) return ValueConversion{"double", "s"};
    return ValueConversion{valueClassName(a), "s"};
}

// Calls f(keys) with the ValueKeys of a run of `kind` read in `domain`
// (which valueDomain gave for it), so that f's loops are compiled for the
// run's element type and domain.
template <class F>
decltype(auto) withValueKeys(ValueKind kind, ValueKind domain, const void* data, F&& f) {
#define QINDEX_VALUE_DOMAIN(D)                                                 \
    case ValueKind::D:                                                         \
        if (kind == ValueKind::D) return f(ValueKeys<ValueKind::D, ValueKind::D>{data}); \
        return f(ValueKeys<ValueKind::Double, ValueKind::D>{data});
    switch (domain) {
        QINDEX_VALUE_DOMAIN(Int8)
        QINDEX_VALUE_DOMAIN(Uint8)
        QINDEX_VALUE_DOMAIN(Int16)
        QINDEX_VALUE_DOMAIN(Uint16)
        QINDEX_VALUE_DOMAIN(Int32)
        QINDEX_VALUE_DOMAIN(Uint32)
        QINDEX_VALUE_DOMAIN(Int64)
        QINDEX_VALUE_DOMAIN(Uint64)
        case ValueKind::Single: return f(ValueKeys<ValueKind::Single, ValueKind::Single>{data});
        case ValueKind::Logical: return f(ValueKeys<ValueKind::Logical, ValueKind::Logical>{data});
        case ValueKind::Char8: return f(ValueKeys<ValueKind::Char8, ValueKind::Char8>{data});
        case ValueKind::Char16: return f(ValueKeys<ValueKind::Char16, ValueKind::Char16>{data});
        default: return f(ValueKeys<ValueKind::Double, ValueKind::Double>{data});
    }
#undef QINDEX_VALUE_DOMAIN
}

// Calls f(aKeys, sKeys) for two runs in the domain valueDomain gave them.
template <class F>
decltype(auto) withValueKeyPair(const ValueRun& a, const ValueRun& s, ValueKind domain, F&& f) {
    return withValueKeys(a.kind, domain, a.data, [&](auto aKeys) {
        return withValueKeys(s.kind, domain, s.data, [&](auto sKeys) { return f(aKeys, sKeys); });
    });
}

// ---- rows -------------------------------------------------------------------

// A row's running hash before its first key word, for a row of cols.
QINDEX_ALWAYS_INLINE uint64_t rowHashSeed(size_t cols) {
    return 0x9E3779B97F4A7C15u ^ (cols * 0xC2B2AE3D27D4EB4Fu);
}

// Mixes one key word into a row's running hash.
QINDEX_ALWAYS_INLINE uint64_t rowHashStep(uint64_t h, uint64_t key) {
    h ^= key * 0x87C37B91114253D5u;
    return ((h << 31) | (h >> 33)) * 0x4CF5AD432745937Fu;
}

// The rows of a rows-by-cols matrix over a run's keys: row r is the elements
// r, r + rows, r + 2 rows, ... of the run.
template <class Keys>
struct RowKeys {
    Keys keys;
    size_t rows;
    size_t cols;

    // Row r's hash over its key words, false when one element has no key.
    QINDEX_ALWAYS_INLINE bool rowHash(size_t r, uint64_t& hash) const {
        uint64_t h = rowHashSeed(cols);
        for (size_t j = 0, at = r; j < cols; ++j, at += rows) {
            uint64_t key;
            if (!keys.keyAt(at, key)) return false;
            h = rowHashStep(h, key);
        }
        hash = hashWord(h);
        return true;
    }
    // Whether every element of row r has a key word (the row has a key).
    QINDEX_ALWAYS_INLINE bool rowHeld(size_t r) const {
        for (size_t j = 0, at = r; j < cols; ++j, at += rows) {
            uint64_t key;
            if (!keys.keyAt(at, key)) return false;
        }
        return true;
    }
    // Row r's key words into out (cols of them), false when one has none.
    bool rowWords(size_t r, uint64_t* out) const {
        for (size_t j = 0, at = r; j < cols; ++j, at += rows)
            if (!keys.keyAt(at, out[j])) return false;
        return true;
    }
    // Whether row r equals row r2 of other (a row of as many columns, both
    // holding keys: a row without key is never compared).
    template <class Other>
    QINDEX_ALWAYS_INLINE bool sameRow(size_t r, const RowKeys<Other>& other, size_t r2) const {
        for (size_t j = 0, at = r, at2 = r2; j < cols; ++j, at += rows, at2 += other.rows) {
            uint64_t key = 0;
            uint64_t key2 = 0;
            keys.keyAt(at, key);
            other.keys.keyAt(at2, key2);
            if (key != key2) return false;
        }
        return true;
    }
    // Whether row r's key words are words[0..cols) (row r holding keys).
    QINDEX_ALWAYS_INLINE bool rowIs(size_t r, const uint64_t* words) const {
        for (size_t j = 0, at = r; j < cols; ++j, at += rows) {
            uint64_t key = 0;
            keys.keyAt(at, key);
            if (key != words[j]) return false;
        }
        return true;
    }
    const void* addressOf(size_t r) const { return keys.addressOf(r); }
    // Asks the cache for row r's elements, each column's a line apart in a
    // tall matrix; the first kPrefetchColumns of them.
    static constexpr size_t kPrefetchColumns = 8;
    QINDEX_ALWAYS_INLINE void prefetchRow(size_t r) const {
        for (size_t j = 0, at = r; j < cols && j < kPrefetchColumns; ++j, at += rows)
            QINDEX_PREFETCH(keys.addressOf(at));
    }
};

// A row's hash over its key words, as RowKeys::rowHash makes it.
inline uint64_t rowHashOfWords(const uint64_t* words, size_t cols) {
    uint64_t h = rowHashSeed(cols);
    for (size_t j = 0; j < cols; ++j) h = rowHashStep(h, words[j]);
    return hashWord(h);
}

template <class Keys>
RowKeys<Keys> rowKeysOf(Keys keys, size_t rows, size_t cols) {
    return RowKeys<Keys>{keys, rows, cols};
}

// A row as a table's probe takes it: its side (0: the entered side, 1: the
// other), its row, and its hash, made once; held is false for a row without
// key, which is never looked up.
struct RowKey {
    uint32_t side;
    bool held;
    size_t row;
    uint64_t hash;
};

using RowProbe = Probe<RowKey>;

// The table layer's hooks for a row key (found by argument-dependent lookup).
inline uint64_t hashOfKey(const RowKey& key) { return key.hash; }
inline bool probes(const RowProbe& probe) { return probe.key.held; }

// The row key of row r of a side.
template <class Rows>
QINDEX_ALWAYS_INLINE RowKey rowKeyOf(const Rows& rows, uint32_t side, size_t r) {
    RowKey key{side, false, r, 0};
    key.held = rows.rowHash(r, key.hash);
    return key;
}

// A row as a table's probe takes it when its key words were read out
// (rowBlockReaderFor): where they lie, the hash over them, and whether the
// row has them at all (held is false for a row without key, never looked
// up). The words must stay where they are while the probe is used.
struct RowWordsKey {
    const uint64_t* words;
    uint64_t hash;
    bool held;
};

using RowWordsProbe = Probe<RowWordsKey>;

inline uint64_t hashOfKey(const RowWordsKey& key) { return key.hash; }
inline bool probes(const RowWordsProbe& probe) { return probe.key.held; }

// ---- reading keys a block at a time ---------------------------------------------
//
// A side's keys may be read out a block at a time into plain words through
// a reader picked once for the run's kind and domain, so that the code that
// takes them is compiled once for all kinds, not once for every pairing of
// two sides' kinds.

// The key words of elements [begin, begin + count) of a run read in a
// domain: keys[k], and held[k] 1 for an element with a key, else 0 (keys[k]
// then 0).
using KeyBlockReader = void (*)(const void* data, size_t begin, size_t count, uint64_t* keys, uint8_t* held);

template <class Keys>
void readKeyBlock(const void* data, size_t begin, size_t count, uint64_t* keys, uint8_t* held) {
    const Keys reader{data};
    for (size_t k = 0; k < count; ++k) {
        uint64_t key = 0;
        held[k] = reader.keyAt(begin + k, key);
        keys[k] = key;
    }
}

inline KeyBlockReader keyBlockReaderFor(ValueKind kind, ValueKind domain) {
    return withValueKeys(kind, domain, nullptr,
                         [](auto keys) -> KeyBlockReader { return &readKeyBlock<decltype(keys)>; });
}

// The key words of rows [begin, begin + count) of a rows-by-cols matrix
// read in a domain: row k's at words + k * cols, and held[k] 0 for a row
// without key.
using RowBlockReader = void (*)(const void* data, size_t rows, size_t cols, size_t begin, size_t count,
                                uint64_t* words, uint8_t* held);

template <class Keys>
void readRowBlock(const void* data, size_t rows, size_t cols, size_t begin, size_t count, uint64_t* words,
                  uint8_t* held) {
    const RowKeys<Keys> reader{Keys{data}, rows, cols};
    for (size_t k = 0; k < count; ++k) held[k] = reader.rowWords(begin + k, words + k * cols);
}

inline RowBlockReader rowBlockReaderFor(ValueKind kind, ValueKind domain) {
    return withValueKeys(kind, domain, nullptr,
                         [](auto keys) -> RowBlockReader { return &readRowBlock<decltype(keys)>; });
}

// ---- key views ----------------------------------------------------------------

// The key view of a run's elements: reference r names element r - 1, whose
// key word a probe's word is compared with. Only elements with a key are
// entered.
template <class Keys>
struct PositionValues {
    static constexpr bool kBytesElsewhere = false;
    Keys keys;

    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const WordProbe& probe) const {
        uint64_t key = 0;
        keys.keyAt(ref - 1, key);
        return key == probe.key;
    }
    QINDEX_ALWAYS_INLINE void prefetch(uint32_t ref) const { QINDEX_PREFETCH(keys.addressOf(ref - 1)); }
    QINDEX_ALWAYS_INLINE void prefetchFound(uint32_t ref) const { prefetch(ref); }
    QINDEX_ALWAYS_INLINE void prefetchBytes(uint32_t) const {}
};

// The key view of a matrix's rows: reference r names row r - 1 of the
// entered side (Rows); a probe's row lies on that side or on the other
// (Other), as its key says.
template <class Rows, class Other>
struct PositionRows {
    static constexpr bool kBytesElsewhere = false;
    Rows rows;
    Other other;

    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const RowProbe& probe) const {
        return probe.key.side == 0 ? rows.sameRow(ref - 1, rows, probe.key.row)
                                   : rows.sameRow(ref - 1, other, probe.key.row);
    }
    QINDEX_ALWAYS_INLINE void prefetch(uint32_t ref) const { QINDEX_PREFETCH(rows.addressOf(ref - 1)); }
    QINDEX_ALWAYS_INLINE void prefetchFound(uint32_t ref) const { prefetch(ref); }
    QINDEX_ALWAYS_INLINE void prefetchBytes(uint32_t) const {}
};

// The key view of a matrix's rows against probes of read-out key words:
// reference r names row r - 1.
template <class Rows>
struct PositionRowWords {
    static constexpr bool kBytesElsewhere = false;
    Rows rows;

    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const RowWordsProbe& probe) const {
        return rows.rowIs(ref - 1, probe.key.words);
    }
    QINDEX_ALWAYS_INLINE void prefetch(uint32_t ref) const { rows.prefetchRow(ref - 1); }
    QINDEX_ALWAYS_INLINE void prefetchFound(uint32_t ref) const { prefetch(ref); }
    QINDEX_ALWAYS_INLINE void prefetchBytes(uint32_t) const {}
};

// The key view of texts gathered into an array (a TextView each, data null
// for none): reference r names text r - 1, compared over its whole length.
struct PositionTexts {
    static constexpr bool kBytesElsewhere = true;
    const TextView* texts;

    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const TextProbe& probe) const {
        return sameText(texts[ref - 1], probe.key);
    }
    QINDEX_ALWAYS_INLINE void prefetch(uint32_t ref) const { QINDEX_PREFETCH(&texts[ref - 1]); }
    QINDEX_ALWAYS_INLINE void prefetchFound(uint32_t ref) const { prefetch(ref); }
    QINDEX_ALWAYS_INLINE void prefetchBytes(uint32_t ref) const { QINDEX_PREFETCH(texts[ref - 1].data); }
};

// ---- one table ----------------------------------------------------------------

// One hash array over a key view of positions, for at most mostKeys keys
// (fewer than 2^32), of slotCountFor(mostKeys) words the caller takes and
// clears.
// findRef, enterRef and sweep (opentable.h) take it as it is.
template <class View>
struct ValueTable {
    View keys;
    HashArray array;

    const HashArray& arrayFor(uint64_t) const { return array; }
    template <class Key>
    QINDEX_ALWAYS_INLINE Probe<Key> probeFor(Key key) const {
        return probeIn(*this, key);
    }
};

// A table over a view and a cleared block of slotCountFor(mostKeys) words.
template <class View>
ValueTable<View> valueTableOver(View view, uint32_t* words, size_t mostKeys) {
    return ValueTable<View>{view, hashArrayOver(words, slotCountFor(mostKeys), mostKeys)};
}

// ---- record views for the partitioned build -----------------------------------

// The record view (partitions.h) of a run's key words: an element without
// key is skipped, a record keeps the key word.
template <class Keys>
struct ValueRecords {
    Keys keys;
    QINDEX_ALWAYS_INLINE bool skips(size_t i) const {
        uint64_t key;
        return !keys.keyAt(i, key);
    }
    QINDEX_ALWAYS_INLINE uint64_t firstValue(size_t i) const { return value(i); }
    QINDEX_ALWAYS_INLINE uint64_t value(size_t i) const {
        uint64_t key = 0;
        keys.keyAt(i, key);
        return key;
    }
    uint64_t hashOf(uint64_t value) const { return hashWord(value); }
    bool same(uint64_t a, uint32_t, uint64_t b, uint32_t) const { return a == b; }
};

// The record view of a matrix's rows: a row without key is skipped, a record
// keeps the row's hash, and two records hold the same key when their hashes
// and rows are equal. skips only reads the row's keys: the hash is made
// once per pass, by value.
template <class Rows>
struct RowRecords {
    Rows rows;
    QINDEX_ALWAYS_INLINE bool skips(size_t r) const { return !rows.rowHeld(r); }
    QINDEX_ALWAYS_INLINE uint64_t firstValue(size_t r) const { return value(r); }
    QINDEX_ALWAYS_INLINE uint64_t value(size_t r) const {
        uint64_t hash = 0;
        rows.rowHash(r, hash);
        return hash;
    }
    uint64_t hashOf(uint64_t value) const { return value; }
    bool same(uint64_t a, uint32_t ra, uint64_t b, uint32_t rb) const {
        return a == b && rows.sameRow(ra, rows, rb);
    }
};

// The partitioned build's last phase for a position view: partition p's
// slots, which name the record that first held each key (its number within
// the partition, plus 1), are made to name that record's position plus 1,
// so that the partitions serve finds through a position view
// (parts::PartitionedTable), each key at its lowest position.
template <class Records>
void finishPositions(const parts::Build<Records>& build, size_t p) {
    const parts::Partition& part = build.blocks.partitions[p];
    const uint32_t mask = part.array.refMask;
    const uint32_t* positions = build.blocks.recordPosition + part.firstRecord;
    for (size_t at = 0; at < part.array.slots; ++at) {
        const uint32_t word = part.array.words[at];
        if (word == 0) continue;
        part.array.words[at] = (word & ~mask) | (positions[(word & mask) - 1] + 1);
    }
}

}  // namespace values
