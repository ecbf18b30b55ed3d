// Fuzzes qindexNum's core against its plain model (nummodel.h): over
// numtable.h's table, on one thread or three, and over the entry array.
#include <vector>

#include "consolelines.h"
#include "entrylookups.h"
#include "runs.h"
#include "fuzzinput.h"
#include "nummodel.h"

namespace {

// Words with many zeros, repeats, near neighbours and the edges of both
// signed and unsigned ranges.
std::vector<uint64_t> fuzzWords(FuzzInput& in, size_t count, std::vector<uint64_t>& pool) {
    std::vector<uint64_t> words;
    for (size_t i = 0; i < count && !in.empty(); ++i) {
        const uint8_t kind = in.byte();
        uint64_t w;
        if (kind < 40) {
            w = 0;
        } else if (kind < 120 && !pool.empty()) {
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
    std::vector<uint64_t> pool;
    const std::vector<uint64_t> keys = fuzzWords(in, in.count(4096), pool);
    const std::vector<uint64_t> queries = fuzzWords(in, in.count(4096), pool);

    // The one-thread passes, or the threaded ones on three threads.
    const unsigned threads = in.byte() % 4 == 0 ? 3 : 1;
    const Outcome model = modelNumLookUp(keys, queries, format);

    // numtable.h's table, as the plug-in takes it.
    Outcome got;
    got.answers.assign(queries.size(), -1.0);
    ConsoleLines console;
    if (!fuzzTableWork(failAt, [&] {
            runNumLookup(keys.data(), keys.size(), queries.data(), queries.size(), format, kMiss,
                           got.answers.data(), console, nullptr, threads);
        }))
        return 0;
    got.console = console.text;
    FUZZ_CHECK(outcomeDifference(got, model).empty(), "outcome equals the model's");

    // The key table's entry array, which qgroupNum takes, over the same keys.
    std::vector<NumEntry> entries(keys.size());
    Outcome overEntries;
    overEntries.answers.assign(queries.size(), -1.0);
    ConsoleLines entryConsole;
    if (!fuzzTableWork(failAt, [&] {
            driveNumEntryLookup(entries.data(), keys.data(), keys.size(), queries.data(), queries.size(),
                                format, kMiss, overEntries.answers.data(), entryConsole);
        }))
        return 0;
    overEntries.console = entryConsole.text;
    FUZZ_CHECK(outcomeDifference(overEntries, model).empty(), "outcome over the entries equals the model's");
    return 0;
}
