// What the core tests of the text lookups share: element texts as a core
// reads them, the outcome of one lookup, and a plain model of the lookup to
// check a core against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "table/keytable.h"
#include "outcome.h"
#include "textcases.h"

// Element texts, none where an element has no text.
struct Texts {
    std::vector<std::optional<std::string>> items;
};

// The texts as a core reads them, packed end to end in one buffer with no
// zero byte between them, as a host may hold texts in place: a core that read
// past a text's length would read its neighbour. The texts stay put for as
// long as the object lives.
class PackedTexts {
public:
    explicit PackedTexts(const Texts& texts) {
        for (const auto& item : texts.items) {
            spans_.push_back(item ? Span{pool_.size(), item->size()} : Span{kNone, 0});
            if (item) pool_ += *item;
        }
    }
    TextView operator()(size_t i) const {
        if (spans_[i].start == kNone) return TextView{nullptr, 0};
        return TextView{pool_.data() + spans_[i].start, spans_[i].length};
    }

private:
    static constexpr size_t kNone = ~size_t{0};
    struct Span {
        size_t start;
        size_t length;
    };
    std::string pool_;
    std::vector<Span> spans_;
};

inline Texts textsOf(const std::vector<Element>& elements) {
    Texts texts;
    for (const Element& e : elements)
        texts.items.push_back(e.kind == Element::Text ? std::optional<std::string>(e.text)
                                                      : std::nullopt);
    return texts;
}

// The part of a text a console line shows: up to its first zero byte.
inline std::string shownPart(const std::string& text) {
    return text.substr(0, text.find('\0'));
}

// The lookup told plainly: the first occurrence of a text numbers it, every
// later one is a duplicate line, and a query text that is not a key is a
// not-found line; an element without text is skipped among the keys and a
// silent miss among the queries. Texts are all their bytes, zeros too; a
// line shows a text up to its first zero byte.
// A query's position is the 1-based place among the key elements of the
// first occurrence of its key, NaN alike for a miss.
inline Outcome modelLookUp(const Texts& keys, const Texts& queries) {
    struct Held {
        uint32_t ordinal;
        double position;
    };
    std::unordered_map<std::string, Held> model;
    Outcome out;
    for (size_t i = 0; i < keys.items.size(); ++i) {
        const auto& key = keys.items[i];
        if (!key) continue;
        if (model.count(*key))
            out.console += "Warn: duplicate key " + shownPart(*key) + "\n";
        else
            model.emplace(*key, Held{static_cast<uint32_t>(model.size() + 1), static_cast<double>(i + 1)});
    }
    for (const auto& query : queries.items) {
        auto found = query ? model.find(*query) : model.end();
        if (found != model.end()) {
            out.answers.push_back(found->second.ordinal);
            out.positions.push_back(found->second.position);
        } else {
            if (query) out.console += "Warn: key " + shownPart(*query) + " not found\n";
            out.answers.push_back(kMiss);
            out.positions.push_back(kMiss);
        }
    }
    return out;
}
