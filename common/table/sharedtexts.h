// The texts of a sequence of elements as threads read them, by position:
// a reader's own reads where threads may make them at once (kReadsInPlace),
// the few elements it leaves to the caller's thread kept apart, or a block
// of views the caller's thread read first (PackedViews). The threaded text
// passes of the text lookups and of qunique read their texts through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/compiler.h"
#include "platform/threads.h"
#include "table/keys.h"

// A reader of element texts that threads may call at once declares
// kReadsInPlace and readInPlace(i), which may leave an element to the
// caller's thread by giving TextView{deferred(), 0}; any other reader (a
// plain callable, or a host's whose reads are host operations) is called
// on the caller's thread alone.
template <class TextAt, class = void>
struct ReadsInPlace {
    static constexpr bool value = false;
};
template <class TextAt>
struct ReadsInPlace<TextAt, decltype(void(TextAt::kReadsInPlace))> {
    static constexpr bool value = TextAt::kReadsInPlace;
};

// The view of position i among `count` positions kept in rising order
// (positions), each with its view (views): i is one of them.
inline TextView viewAtPosition(const size_t* positions, const TextView* views, size_t count, size_t i) {
    size_t low = 0;
    size_t high = count;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (positions[mid] < i) low = mid + 1;
        else high = mid;
    }
    return views[low];
}

// The texts of elements [0, count) of a reader threads may not call, read
// in order on the caller's thread into a block of 8 bytes an element, which
// threads then read: a text's address in the low 48 bits and its length in
// the high 16 (all zero for an element without text). A text whose length
// or address does not fit (one of 65535 bytes or more, say) is marked
// apart, its view kept in a list of its own in rising position, which
// doubles as it fills. take(textAt, count, memory) and give(memory) on the
// caller's thread, where no thread runs; memory.take(bytes) gives plain
// call-scoped memory and memory.give(block) hands it back.
struct PackedViews {
    static constexpr uint64_t kAddressMask = (uint64_t{1} << 48) - 1;
    static constexpr size_t kApart = 0xFFFF;
    uint64_t* words = nullptr;
    size_t* apartPositions = nullptr;  // room for room of them, then their views
    size_t apart = 0;
    size_t room = 0;

    TextView at(size_t i) const {
        const uint64_t word = words[i];
        const size_t length = static_cast<size_t>(word >> 48);
        if (length != kApart) return TextView{reinterpret_cast<const char*>(word & kAddressMask), length};
        return apartText(i);
    }

    template <class TextAt, class Memory>
    void take(const TextAt& textAt, size_t count, Memory& memory) {
        words = static_cast<uint64_t*>(memory.take(count * sizeof(uint64_t)));
        for (size_t i = 0; i < count; ++i) {
            // A stopped call reads no more: its passes read none of them.
            if (i % kStopStride == 0 && callStopped()) return;
            const TextView text = textAt(i);
            const uint64_t address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text.data));
            if (text.length < kApart && (address & ~kAddressMask) == 0) {
                words[i] = address | static_cast<uint64_t>(text.length) << 48;
            } else {
                words[i] = static_cast<uint64_t>(kApart) << 48;
                keepApart(i, text, memory);
            }
        }
    }

    template <class Memory>
    void give(Memory& memory) {
        if (apartPositions) memory.give(apartPositions);
        if (words) memory.give(words);
        apartPositions = nullptr;
        words = nullptr;
    }

private:
    TextView* apartViews() const { return reinterpret_cast<TextView*>(apartPositions + room); }

    template <class Memory>
    QINDEX_NOINLINE void keepApart(size_t i, TextView text, Memory& memory) {
        if (apart == room) {
            const size_t more = room ? 2 * room : 64;
            auto* grown = static_cast<size_t*>(memory.take(more * (sizeof(size_t) + sizeof(TextView))));
            if (apart) {
                std::memcpy(grown, apartPositions, apart * sizeof(size_t));
                std::memcpy(reinterpret_cast<TextView*>(grown + more), apartViews(), apart * sizeof(TextView));
                memory.give(apartPositions);
            }
            apartPositions = grown;
            room = more;
        }
        apartPositions[apart] = i;
        apartViews()[apart] = text;
        ++apart;
    }

    QINDEX_NOINLINE TextView apartText(size_t i) const {
        return viewAtPosition(apartPositions, apartViews(), apart, i);
    }
};

// The texts as the threads of a pass read them, by position, from any
// thread: from the block the caller read (PackedViews), for a reader
// threads may not call (SharedTexts<TextAt, false>); or in place through the reader
// (kReadsInPlace), the few elements it leaves to the caller's thread read by
// the caller into a short list of their own, sorted by position
// (SharedTexts<TextAt, true>).
template <class TextAt, bool = ReadsInPlace<TextAt>::value>
struct SharedTexts {
    const PackedViews* views;

    static constexpr bool kInPlace = false;
    // Element i's text for a pass's first read: never left to the caller.
    TextView entering(size_t i) const { return views->at(i); }
    bool leftOut(TextView) const { return false; }
    TextView at(size_t i) const { return views->at(i); }
};

template <class TextAt>
struct SharedTexts<TextAt, true> {
    const TextAt* reader;
    const size_t* leftPositions;  // the elements left to the caller, rising
    const TextView* leftViews;    // and their texts as the caller read them
    size_t leftCount;

    static constexpr bool kInPlace = true;
    TextView entering(size_t i) const { return reader->readInPlace(i); }
    bool leftOut(TextView text) const { return text.data == TextAt::deferred(); }
    TextView at(size_t i) const {
        const TextView text = reader->readInPlace(i);
        return text.data != TextAt::deferred() ? text : leftText(i);
    }

private:
    QINDEX_NOINLINE TextView leftText(size_t i) const {
        return viewAtPosition(leftPositions, leftViews, leftCount, i);
    }
};

// The texts of elements [0, count) of textAt as a pass's threads read them
// from its start: in place, none yet left apart, or read first into views
// on the caller's thread (given back by views.give).
template <class TextAt, class Memory>
SharedTexts<TextAt> sharedTextsOf(const TextAt& textAt, size_t count, PackedViews& views, Memory& memory) {
    if constexpr (SharedTexts<TextAt>::kInPlace) {
        return SharedTexts<TextAt>{&textAt, nullptr, nullptr, 0};
    } else {
        views.take(textAt, count, memory);
        return SharedTexts<TextAt>{&views};
    }
}
