// What the fuzz targets share: a reader that turns the fuzzer's bytes into
// counts, words, texts and failure points, texts laid out so that a read past
// their end is caught, and the way a target stops on a wrong answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outcome.h"
#include "runs.h"
#include "table/keytable.h"
#include "tablememory.h"
#include "textmodel.h"

// Stops the run on the first difference from the model, naming it, so that
// libFuzzer saves the input that caused it.
#define FUZZ_CHECK(condition, what)                                                  \
    do {                                                                             \
        if (!(condition)) {                                                          \
            std::fprintf(stderr, "fuzz check failed: %s (%s, line %d)\n", (what),    \
                         #condition, __LINE__);                                      \
            std::abort();                                                            \
        }                                                                            \
    } while (0)

// The fuzzer's bytes, read from the front; past the end every read gives 0.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint64_t word() {
        uint64_t w = 0;
        for (int k = 0; k < 8; ++k) w |= uint64_t{byte()} << (8 * k);
        return w;
    }
    double real() {
        const uint64_t w = word();
        double x;
        std::memcpy(&x, &w, sizeof x);
        return x;
    }
    // A count up to most, small ones far more often than large ones.
    size_t count(size_t most) {
        const uint8_t b = byte();
        size_t n = b < 192 ? b % 16 : b < 248 ? b : static_cast<size_t>(b) * 8 + byte();
        return n > most ? most : n;
    }
    // Up to n bytes of the input as they are.
    std::string bytes(size_t n) {
        const size_t left = at_ < size_ ? size_ - at_ : 0;
        const size_t take = n < left ? n : left;
        std::string s(reinterpret_cast<const char*>(data_) + (size_ - left), take);
        at_ += take;
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The length of a new text: mostly short, often at the 15, 16 and 17 bytes
// around the field width of qindexText, sometimes long.
inline size_t fuzzTextLength(FuzzInput& in) {
    const uint8_t b = in.byte();
    if (b < 128) return b % 8;
    if (b < 224) return 14 + b % 5;  // 14 .. 18
    if (b < 252) return 19 + b % 48;
    return 1000;
}

// Element texts for a text lookup: new texts from the input bytes (any byte,
// '%', non-ASCII and zero bytes included, as a text holds them all),
// repeats of earlier texts and of their prefixes, and elements without text.
// pool holds every text made so far, keys' and queries' alike.
inline Texts fuzzTexts(FuzzInput& in, size_t count, std::vector<std::string>& pool) {
    Texts texts;
    for (size_t i = 0; i < count && !in.empty(); ++i) {
        const uint8_t kind = in.byte();
        if (kind < 24) {
            texts.items.push_back(std::nullopt);
        } else if (kind < 128 && !pool.empty()) {
            const std::string& earlier = pool[in.byte() % pool.size()];
            if (kind < 112) {
                texts.items.push_back(earlier);
            } else {
                // A prefix or an extension of an earlier text: shares its
                // first bytes, differs in length.
                const size_t cut = in.byte() % (earlier.size() + 2);
                texts.items.push_back(cut <= earlier.size() ? earlier.substr(0, cut) : earlier + "x");
            }
        } else {
            const size_t length = fuzzTextLength(in);
            std::string text = in.bytes(length);
            text.resize(length, static_cast<char>('a' + kind % 26));
            pool.push_back(text);
            texts.items.push_back(text);
        }
    }
    return texts;
}

// The texts as a core reads them, each in a block of its own of exactly its
// length and without a zero byte after it, so that AddressSanitizer stops any
// read past a text's end. They stay put for as long as the object lives.
class SeparateTexts {
public:
    explicit SeparateTexts(const Texts& texts) {
        for (const auto& item : texts.items) {
            if (!item) {
                blocks_.emplace_back();
                lengths_.push_back(0);
                continue;
            }
            blocks_.emplace_back(new char[item->size()]);
            if (!item->empty()) std::memcpy(blocks_.back().get(), item->data(), item->size());
            lengths_.push_back(item->size());
        }
    }
    TextView operator()(size_t i) const {
        return TextView{blocks_[i].get(), lengths_[i]};  // data null where there is no text
    }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<size_t> lengths_;
};

// Which allocation of the key table's storage fails: none for most inputs.
inline uint64_t fuzzFailurePoint(FuzzInput& in) {
    const uint8_t b = in.byte();
    return b < 224 ? 0 : 1 + (b - 224) % 16 + (b >= 240 ? in.byte() : 0);
}

// Runs one call's table work (a run of runs.h, which sets its table
// up, so that the set-up's storage fails too) with the chosen allocation of
// the table's storage failing (failAt, 0 for none), and checks how the
// storage went: true when the work ran to the end and the released table left
// nothing behind; false when it ended out of memory, which must be at exactly
// the chosen allocation (what the call took is then freed, as the host frees
// it).
template <class Work>
bool fuzzTableWork(uint64_t failAt, Work&& work) {
    tablememory::failAllocation(failAt);
    try {
        work();
    } catch (const TableOutOfMemory&) {
        FUZZ_CHECK(failAt != 0 && tablememory::countedAllocations() == failAt,
                   "out of memory only at the chosen allocation");
        tablememory::releaseAll();
        tablememory::failAllocation(0);
        return false;
    }
    FUZZ_CHECK(failAt == 0 || tablememory::countedAllocations() < failAt,
               "a failed allocation went unnoticed");
    FUZZ_CHECK(tablememory::liveBlocks() == 0, "the released table left blocks behind");
    tablememory::failAllocation(0);
    return true;
}
