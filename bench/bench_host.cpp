// Every plug-in through the stand-in host beside its core on the same data:
// Core/NAME/N runs the core over plain memory, as bench_core does, with a
// console sink that formats every line as the host's console would; Host/NAME/N
// calls the built NAME.mexa64 through standin::call, the path a MATLAB user
// takes, on host arrays holding the same keys and queries. Both check their
// answers against a checksum. At the end a table gives host / core per size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "benchdata.h"
#include "runs.h"
#include "standin.h"
#include "tablememory.h"

namespace {

// A console sink that formats every line into one text, as mexPrintf does.
struct FormattedLines {
    std::string text;
    size_t lines = 0;
    // The view carries a length and need not end in a NUL, while a %s format does need one, so the
    // text is copied into a temporary string that lives until the inner call returns.
    void operator()(const char* format, TextView arg) {
        (*this)(format, std::string(arg.data, arg.length).c_str());
    }
    void operator()(const char* format, const char* arg) {
        char line[256];
        const int length = std::snprintf(line, sizeof line, format, arg);
        text.append(line, static_cast<size_t>(length));
        ++lines;
    }
    // Takes text that is already formatted and may hold several lines, so lines are counted by
    // their newlines: "a\nb\n" adds 2, and a tail without a newline adds nothing. The call
    // operators count one line per call instead.
    void write(const char* block, size_t bytes) {
        text.append(block, bytes);
        for (size_t k = 0; k < bytes; ++k) lines += block[k] == '\n';
    }
};

// The library multiplies n by the iterations run, divides by the elapsed time and inverts the
// result, which gives seconds per key. With n = 100000 and 5 ms an iteration the counter is 5e-3 /
// 1e5 = 50 ns.
void perKey(benchmark::State& state, size_t n) {
    state.counters["per_key"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- data, made once per size ----------------------------------------------------

// N words with about N/10 distinct values and the checksum of their group
// numbers and grouped positions, each weighted by its row.
struct GroupData {
    std::vector<uint64_t> values;
    // An upper bound on the number of distinct values, at least 1. It sizes the per-group blocks
    // in CoreGroup and is the second argument of the plug-in in HostGroup.
    size_t capacity = 0;
    uint64_t checksum = 0;
};

// Folds both outputs into one word. The row weight makes a change of order count, and the factor 3
// keeps the two arrays from being interchangeable. For values 7, 9, 7 the numbers are 1, 2, 1 and
// the grouped positions 1, 3, 2, so the sum is 4*1 + 9*2 + 5*3 = 37. Large n may wrap modulo 2^64,
// which is well defined for unsigned words and the same on both sides of the comparison.
uint64_t groupChecksum(const uint64_t* numbers, const uint64_t* grouped, size_t n) {
    uint64_t sum = 0;
    for (size_t r = 0; r < n; ++r) sum += (numbers[r] * 3 + grouped[r]) * (r + 1);
    return sum;
}

GroupData makeGroupData(size_t n) {
    // Seeded by n alone, so the Core and Host runs of one size get identical values and can be
    // compared.
    std::mt19937_64 random(n);
    GroupData data;
    data.capacity = std::max<size_t>(n / 10, 1);
    std::vector<uint64_t> pool(data.capacity);
    for (uint64_t& v : pool) v = random();
    // Drawing only from the pool keeps the distinct values within capacity; some pool entries may
    // never be drawn, so there can be fewer.
    for (size_t i = 0; i < n; ++i) data.values.push_back(pool[random() % pool.size()]);
    std::unordered_map<uint64_t, uint64_t> group;
    std::vector<uint64_t> numbers;
    // Numbers groups from 1 in order of first appearance. The size is read before the insertion,
    // and emplace leaves an existing entry alone, so a repeated value gets the number of its first
    // row.
    for (uint64_t v : data.values) numbers.push_back(group.emplace(v, group.size() + 1).first->second);
    std::vector<uint64_t> positions(n);
    std::iota(positions.begin(), positions.end(), 1);
    // Positions are 1-based, hence the a - 1 and b - 1. The sort has to be stable: rows of one
    // group must stay in ascending order, or the expected checksum would depend on how the sort
    // breaks ties.
    std::stable_sort(positions.begin(), positions.end(),
                     [&](uint64_t a, uint64_t b) { return numbers[a - 1] < numbers[b - 1]; });
    data.checksum = groupChecksum(numbers.data(), positions.data(), n);
    return data;
}

// NaN marks a miss and is counted apart, because a single NaN added to the sum would make it
// unequal to everything. Exact comparison of doubles works for ordinals: sums of whole numbers are
// exact up to 2^53, far above what a million answers can reach.
template <class Data>
bool answersMatch(const Data& data, const double* answers, size_t n) {
    double hitSum = 0;
    size_t misses = 0;
    for (size_t r = 0; r < n; ++r) std::isnan(answers[r]) ? (void)++misses : (void)(hitSum += answers[r]);
    return hitSum == data.hitSum && misses == data.misses;
}

// ---- host arrays --------------------------------------------------------------

mxArray* cellOf(const std::vector<std::string>& texts) {
    mxArray* cell = mxCreateCellMatrix(1, texts.size());
    // The cell takes ownership of each string, so destroying the cell frees them all.
    for (size_t i = 0; i < texts.size(); ++i) mxSetCell(cell, i, mxCreateString(texts[i].c_str()));
    return cell;
}

mxArray* wordsOf(const std::vector<uint64_t>& words) {
    mxArray* array = mxCreateNumericMatrix_730(words.size(), 1, mxUINT64_CLASS, mxREAL);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!words.empty()) std::memcpy(mxGetData(array), words.data(), words.size() * sizeof(uint64_t));
    return array;
}

mxArray* doubleOf(double value) {
    mxArray* array = mxCreateDoubleMatrix_730(1, 1, mxREAL);
    *mxGetPr(array) = value;
    return array;
}

// Loads a plug-in on first use and keeps it for the rest of the process. The returned reference
// stays valid while others are loaded, since inserting into a std::map moves no existing element.
// A failed load ends the whole run.
const standin::Plugin& plugin(const std::string& name) {
    static std::map<std::string, standin::Plugin> loaded;
    auto found = loaded.find(name);
    if (found == loaded.end()) {
        standin::Plugin p;
        std::string why;
        if (!standin::load(std::string(QINDEX_TOOLBOX_DIR) + "/" + name + ".mexa64", &p, &why)) {
            std::fprintf(stderr, "cannot load %s: %s\n", name.c_str(), why.c_str());
            std::abort();
        }
        found = loaded.emplace(name, p).first;
    }
    return found->second;
}

// Calls a plug-in once per iteration; the outputs pass to the caller and are
// destroyed outside the timing. check(result) tells a right answer.
template <class Check>
void timeHostCalls(benchmark::State& state, const std::string& name, int nlhs,
                   const std::vector<const mxArray*>& inputs, Check&& check) {
    // Looked up before the loop, so the cost of loading never enters the timing.
    const standin::Plugin& p = plugin(name);
    for (auto _ : state) {
        standin::CallResult result = standin::call(p, nlhs, inputs);
        state.PauseTiming();
        // The order matters: check reads the outputs, so it runs only after a call that succeeded.
        // Both the check and the destruction fall in the paused stretch, and freeing here keeps
        // memory from growing with the iteration count.
        if (!result.ok || !check(result)) state.SkipWithError("wrong answers");
        for (mxArray* output : result.outputs) mxDestroyArray(output);
        state.ResumeTiming();
    }
}

// ---- the four plug-ins -----------------------------------------------------------

template <class Entry>
void textCore(benchmark::State& state) {
    // Runs the lookup for either entry type; the two differ only in the table's element, so their
    // times compare directly.
    const size_t n = static_cast<size_t>(state.range(0));
    const TextData data = makeTextData(n);
    auto texts = [](const std::vector<std::string>& items) {
        // Captures the vector by reference, so the accessor is valid only while data lives, which
        // here is the whole function.
        return [&items](size_t i) { return TextView{items[i].data(), items[i].size()}; };
    };
    std::vector<double> answers(n);
    std::vector<Entry> entries(n);
    for (auto _ : state) {
        // Entries left from the previous iteration would be taken for keys already present, so the
        // table is cleared each time. The clearing is part of the measured time.
        std::memset(static_cast<void*>(entries.data()), 0, n * sizeof(Entry));
        // A fresh sink each iteration starts the line count at zero for the check below.
        FormattedLines console;
        runTextLookup(entries.data(), n, texts(data.keys), n, texts(data.queries), NAN,
                      answers.data(), console);
        benchmark::DoNotOptimize(console.text.data());
        // The keys are expected to be unique, so the only lines should be one for each query that
        // misses.
        if (console.lines != data.misses) state.SkipWithError("wrong console lines");
    }
    if (!answersMatch(data, answers.data(), n)) state.SkipWithError("wrong answers");
    perKey(state, n);
}

void textHost(benchmark::State& state, const std::string& name) {
    const size_t n = static_cast<size_t>(state.range(0));
    const TextData data = makeTextData(n);
    mxArray* keys = cellOf(data.keys);
    mxArray* queries = cellOf(data.queries);
    // The inputs are built once and reused by every call; only the output is new each time.
    timeHostCalls(state, name, 1, {keys, queries}, [&](const standin::CallResult& result) {
        return answersMatch(data, mxGetPr(result.outputs[0]), n);
    });
    mxDestroyArray(keys);
    mxDestroyArray(queries);
    perKey(state, n);
}

void CoreTextRef(benchmark::State& state) { textCore<TextRefEntry>(state); }
void CoreText(benchmark::State& state) { textCore<TextEntry>(state); }

void HostTextRef(benchmark::State& state) { textHost(state, "qindexTextRef"); }
void HostText(benchmark::State& state) { textHost(state, "qindexText"); }

void CoreNum(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const NumData data = makeNumData(n);
    std::vector<double> answers(n);
    for (auto _ : state) {
        FormattedLines console;
        // Unsigned matches the uint64 class that wordsOf gives the host arrays, so both paths read
        // the words alike.
        runNumLookup(data.keys.data(), n, data.queries.data(), n, WordFormat::Unsigned, NAN,
                       answers.data(), console);
        benchmark::DoNotOptimize(answers.data());
    }
    if (!answersMatch(data, answers.data(), n)) state.SkipWithError("wrong answers");
    perKey(state, n);
}

void HostNum(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const NumData data = makeNumData(n);
    mxArray* keys = wordsOf(data.keys);
    mxArray* queries = wordsOf(data.queries);
    timeHostCalls(state, "qindexNum", 1, {keys, queries}, [&](const standin::CallResult& result) {
        return answersMatch(data, mxGetPr(result.outputs[0]), n);
    });
    mxDestroyArray(keys);
    mxDestroyArray(queries);
    perKey(state, n);
}

void CoreGroup(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const GroupData data = makeGroupData(n);
    const size_t capacity = data.capacity;
    std::vector<NumEntry> entries(capacity);
    // offsets is one longer than the other per-group blocks.
    std::vector<uint64_t> counts(capacity), offsets(capacity + 1), distinct(capacity),
        first(capacity), numbers(n), sizes(capacity), grouped(n);
    for (auto _ : state) {
        // Zero-filled, as the host hands every block and output out.
        std::memset(static_cast<void*>(entries.data()), 0, capacity * sizeof(NumEntry));
        for (auto* block : {&counts, &offsets, &distinct, &first, &numbers, &sizes, &grouped})
            std::fill(block->begin(), block->end(), 0);
        const GroupingOutputs out{distinct.data(), first.data(), numbers.data(), sizes.data(),
                                  grouped.data()};
        size_t groups = 0;
        if (runGrouping(entries.data(), data.values.data(), n, capacity, counts.data(), out,
                          offsets.data(), &groups) != GroupingPass::Done)
            state.SkipWithError("wrong groups");
        benchmark::DoNotOptimize(grouped.data());
    }
    // Checks what the last iteration left in the outputs; the earlier ones were overwritten.
    if (groupChecksum(numbers.data(), grouped.data(), n) != data.checksum)
        state.SkipWithError("wrong answers");
    perKey(state, n);
}

void HostGroup(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const GroupData data = makeGroupData(n);
    mxArray* values = wordsOf(data.values);
    mxArray* capacity = doubleOf(static_cast<double>(data.capacity));
    timeHostCalls(state, "qgroupNum", 5, {values, capacity}, [&](const standin::CallResult& result) {
        // Outputs 2 and 4 are the group numbers and grouped positions, the same places they hold
        // in GroupingOutputs in CoreGroup.
        const auto* numbers = static_cast<const uint64_t*>(mxGetData(result.outputs[2]));
        const auto* grouped = static_cast<const uint64_t*>(mxGetData(result.outputs[4]));
        return groupChecksum(numbers, grouped, n) == data.checksum;
    });
    mxDestroyArray(values);
    mxDestroyArray(capacity);
    perKey(state, n);
}

// The part of the name after the five-character prefix must be the same for the Core and Host
// entries of a plug-in, because the ratio table pairs them by it. Both get the same sizes for the
// same reason.
#define QINDEX_HOST_BENCH(fn, name) \
    BENCHMARK(fn)->Name(name)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)

QINDEX_HOST_BENCH(CoreTextRef, "Core/qindexTextRef");
QINDEX_HOST_BENCH(HostTextRef, "Host/qindexTextRef");
QINDEX_HOST_BENCH(CoreText, "Core/qindexText");
QINDEX_HOST_BENCH(HostText, "Host/qindexText");
QINDEX_HOST_BENCH(CoreNum, "Core/qindexNum");
QINDEX_HOST_BENCH(HostNum, "Host/qindexNum");
QINDEX_HOST_BENCH(CoreGroup, "Core/qgroupNum");
QINDEX_HOST_BENCH(HostGroup, "Host/qgroupNum");

// The console report, then host / core for every plug-in and size (of the
// medians, when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, only the medians are compared.
        for (const Run& run : runs) {
            // A run that failed has no meaningful time and is left out, so its pair gets no row in
            // the table.
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            // The time is per iteration in the benchmark's own unit. Every benchmark here is
            // registered in milliseconds, which the table's column headings rely on.
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %12s %12s %8s\n", "plug-in/N", "core ms", "host ms", "host/core");
        for (const auto& [name, core] : times_) {
            // Walks the Core entries only and swaps the prefix to find the partner:
            // "Core/qindexNum/100000" looks up "Host/qindexNum/100000". With 20 ms for the core
            // and 30 ms for the host the ratio printed is 1.50. A name without a partner, as when
            // a filter leaves one side out, is passed over.
            if (name.rfind("Core/", 0) != 0) continue;
            const auto host = times_.find("Host/" + name.substr(5));
            if (host == times_.end()) continue;
            std::printf("%-28s %12.2f %12.2f %8.2f\n", name.substr(5).c_str(), core, host->second,
                        host->second / core);
        }
    }

private:
    // Keyed by full benchmark name, size included, and filled across many ReportRuns calls; a
    // later report under the same name replaces the earlier one.
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Must come first, since it reads the benchmark flags, such as the filter, that decide what
    // runs.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Passing the reporter replaces the default console output. It has to outlive this call, which
    // ends with Finalize printing the ratios.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
