// Fuzzes qindexNum's core against a plain model: ordinals of nonzero key
// words by first occurrence, a duplicate line per repeat written signed or
// unsigned, and silent misses.
#include <string>
#include <unordered_map>
#include <vector>

#include "consolelines.h"
#include "fuzzinput.h"
#include "numlookup.h"
#include "textcases.h"

namespace {

// Words with many zeros, repeats, near neighbours and the edges of both
// signed and unsigned ranges.
std::vector<uint64_t> fuzzWords(FuzzInput& in, size_t count, std::vector<uint64_t>& pool) {
    std::vector<uint64_t> words;
    // The count is only an upper bound: the loop also stops when the input runs out, so the
    // buffers later take their sizes from the returned vectors.
    for (size_t i = 0; i < count && !in.empty(); ++i) {
        const uint8_t kind = in.byte();
        uint64_t w;
        if (kind < 40) {
            w = 0;
        } else if (kind < 120 && !pool.empty()) {
            // Kinds 40 to 103 repeat a pooled word exactly, and 104 to 119 flip one bit of it.
            // While the pool is still empty, these kinds fall through to the edge words.
            w = pool[in.byte() % pool.size()];
            if (kind >= 104) w ^= uint64_t{1} << (in.byte() % 64);  // one bit off
        } else if (kind < 144) {
            const uint64_t edges[] = {1, ~uint64_t{0}, uint64_t{1} << 63, (uint64_t{1} << 63) - 1,
                                      0x3FF0000000000000u, 0x8000000000000000u + 1, 0xFFFFFFFFu,
                                      uint64_t{1} << 32};
            w = edges[kind % 8];
        } else if (kind < 200) {
            w = in.byte();
        } else {
            w = in.word();
        }
        pool.push_back(w);
        words.push_back(w);
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint64_t failAt = fuzzFailurePoint(in);
    const WordFormat format = in.byte() % 2 ? WordFormat::Signed : WordFormat::Unsigned;
    // Keys and queries share one pool, filled by the keys first, so queries can repeat a key or
    // miss it by one bit.
    std::vector<uint64_t> pool;
    const std::vector<uint64_t> keys = fuzzWords(in, in.count(4096), pool);
    const std::vector<uint64_t> queries = fuzzWords(in, in.count(4096), pool);

    std::vector<NumEntry> slots(keys.size());
    // Ordinals start at 1, so a -1 left unwritten cannot pass for a hit.
    std::vector<double> answers(queries.size(), -1.0);
    ConsoleLines console;
    KeyTable<NumEntry> table{};
    if (!fuzzTableWork(table, slots.data(), slots.size(), failAt, [&](KeyTable<NumEntry>& t) {
            numIndexKeys(t, keys.data(), keys.size(), format, console);
            numAnswerQueries(t, queries.data(), queries.size(), kMiss, answers.data());
        }))
        return 0;

    std::unordered_map<uint64_t, double> model;
    std::string lines;
    for (uint64_t k : keys) {
        // Zero words take no ordinal and give no line: keys 0, 7, 0, 7, 9 number 7 as 1 and 9 as
        // 2, with one line for the second 7.
        if (k == 0) continue;
        if (model.count(k)) {
            // The format changes only the printed text: a repeated all-ones word reads -1 when
            // signed and 18446744073709551615 when unsigned.
            lines += "Warn: duplicate key " +
                     (format == WordFormat::Signed ? std::to_string(static_cast<int64_t>(k))
                                                   : std::to_string(k)) +
                     "\n";
        } else {
            model.emplace(k, static_cast<double>(model.size() + 1));
        }
    }
    for (size_t r = 0; r < queries.size(); ++r) {
        // A zero query is never in the model, so it must answer kMiss even when zeros are among
        // the keys.
        const auto found = model.find(queries[r]);
        FUZZ_CHECK(sameAnswer(answers[r], found == model.end() ? kMiss : found->second),
                   "answer equals the model's");
    }
    FUZZ_CHECK(console.text == lines, "console lines equal the model's");
    return 0;
}
