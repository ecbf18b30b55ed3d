// The lookup cores alone: build the key table over N keys and answer N
// queries, in ns per key. qindexNum's core is timed over its table and over
// the key table's reference model (the uthash table of the tests), beside
// absl's flat_hash_map doing the same work and the floor of only reading the
// inputs and writing the outputs. A checksum of the answers guards against a
// fast wrong answer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "benchdata.h"
#include "entrylookups.h"
#include "runs.h"
#include "tables.h"
#include "tablememory.h"
#include "values/values.h"
#include "platform/threads.h"

namespace {

struct Texts {
    const std::vector<std::string>* items;
    TextView operator()(size_t i) const { return TextView{(*items)[i].data(), (*items)[i].size()}; }
};

struct CountLines {
    size_t lines = 0;
    void operator()(const char*, TextView) { ++lines; }
    void operator()(const char*, const char*) { ++lines; }
    void write(const char* text, size_t bytes) { lines += static_cast<size_t>(std::count(text, text + bytes, '\n')); }
};

// Checks the answers of a text lookup against the data's checksum and shows
// the time per key.
template <class Data>
void reportAnswers(benchmark::State& state, const Data& data, const std::vector<double>& answers) {
    double hitSum = 0;
    size_t misses = 0;
    for (double a : answers) std::isnan(a) ? (void)++misses : (void)(hitSum += a);
    if (hitSum != data.hitSum || misses != data.misses) state.SkipWithError("wrong answers");
    // Seconds per key, shown with its SI prefix (n for ns).
    state.counters["per_key"] = benchmark::Counter(
        static_cast<double>(data.keys.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void TextRefLookup(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const TextData data = makeTextData(n);
    std::vector<double> answers(n);
    std::vector<TextRefEntry> entries(n);
    for (auto _ : state) {
        std::fill(reinterpret_cast<char*>(entries.data()),
                  reinterpret_cast<char*>(entries.data() + n), 0);
        CountLines console;
        runTextLookup(entries.data(), n, Texts{&data.keys}, n, Texts{&data.queries}, NAN,
                      answers.data(), console);
        benchmark::DoNotOptimize(answers.data());
    }
    reportAnswers(state, data, answers);
}

BENCHMARK(TextRefLookup)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same data through qindexText's core: each key copied into its entry.
void TextLookup(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const TextData data = makeTextData(n);
    std::vector<double> answers(n);
    std::vector<TextEntry> entries(n);
    for (auto _ : state) {
        std::fill(reinterpret_cast<char*>(entries.data()),
                  reinterpret_cast<char*>(entries.data() + n), 0);
        CountLines console;
        runTextLookup(entries.data(), n, Texts{&data.keys}, n, Texts{&data.queries}, NAN,
                      answers.data(), console);
        benchmark::DoNotOptimize(answers.data());
    }
    reportAnswers(state, data, answers);
}

BENCHMARK(TextLookup)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// qindexNum's core over the N keys and N queries: over numtable.h's table
// for the default table, as the plug-in runs it, and over the entry array
// (zeroed as the host hands it out) for the uthash model; the table built,
// every query answered, the table released.
template <class Tables>
void NumLookup(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const NumData data = makeNumData(n);
    std::vector<double> answers(n);
    std::vector<typename Tables::NumEntry> entries(std::is_same<Tables, DefaultTable>::value ? 0 : n);
    for (auto _ : state) {
        CountLines console;
        if constexpr (std::is_same<Tables, DefaultTable>::value) {
            runNumLookup(data.keys.data(), n, data.queries.data(), n, WordFormat::Signed, NAN,
                           answers.data(), console);
        } else {
            std::fill(reinterpret_cast<char*>(entries.data()),
                      reinterpret_cast<char*>(entries.data() + n), 0);
            driveNumEntryLookup(entries.data(), data.keys.data(), n, data.queries.data(), n,
                                WordFormat::Signed, NAN, answers.data(), console);
        }
        benchmark::DoNotOptimize(answers.data());
        if (console.lines != 0) state.SkipWithError("unique keys reported as duplicates");
    }
    reportAnswers(state, data, answers);
}

// The plug-in's table over every size; it, the uthash model, absl and the
// floor side by side at the sizes compared.
BENCHMARK_TEMPLATE(NumLookup, DefaultTable)
    ->Name("NumLookup")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(NumLookup, DefaultTable)->Name("NumLookup/open")->Arg(1000000)->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(NumLookup, UthashModel)->Name("NumLookup/uthash")->Arg(1000000)
    ->Arg(10000000)->Unit(benchmark::kMillisecond);

// The same work with absl's flat_hash_map, reserved for N keys up front: a
// key not yet present takes the next ordinal, a repeat keeps its first, and
// a query is answered with the ordinal or NaN.
void NumLookupAbsl(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const NumData data = makeNumData(n);
    std::vector<double> answers(n);
    for (auto _ : state) {
        absl::flat_hash_map<uint64_t, uint64_t> table;
        table.reserve(n);
        size_t lines = 0;
        for (uint64_t key : data.keys) {
            if (key == 0) continue;
            if (!table.try_emplace(key, table.size() + 1).second) ++lines;
        }
        for (size_t r = 0; r < n; ++r) {
            const auto found = table.find(data.queries[r]);
            answers[r] = found != table.end() ? static_cast<double>(found->second) : NAN;
        }
        benchmark::DoNotOptimize(answers.data());
        if (lines != 0) state.SkipWithError("unique keys reported as duplicates");
    }
    reportAnswers(state, data, answers);
}

BENCHMARK(NumLookupAbsl)->Name("NumLookup/absl")->Arg(1000000)->Arg(10000000)
    ->Unit(benchmark::kMillisecond);

// The floor under any lookup: read every key and every query once and write
// every answer, with no table. Each answer is the query's high bit (0 or
// 1), and the keys' words are summed, so that nothing can be left unread;
// both are checked against sums made beforehand.
void NumLookupFloor(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const NumData data = makeNumData(n);
    uint64_t keySum = 0;
    double highBits = 0;
    for (size_t i = 0; i < n; ++i) {
        keySum += data.keys[i];
        highBits += static_cast<double>(data.queries[i] >> 63);
    }
    std::vector<double> answers(n);
    uint64_t readSum = 0;
    for (auto _ : state) {
        readSum = 0;
        for (size_t i = 0; i < n; ++i) readSum += wordAt(data.keys.data(), i);
        for (size_t r = 0; r < n; ++r)
            answers[r] = static_cast<double>(wordAt(data.queries.data(), r) >> 63);
        benchmark::DoNotOptimize(answers.data());
        benchmark::DoNotOptimize(readSum);
    }
    double written = 0;
    for (double a : answers) written += a;
    if (readSum != keySum || written != highBits) state.SkipWithError("wrong sums");
    state.counters["per_key"] = benchmark::Counter(
        static_cast<double>(n),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(NumLookupFloor)->Name("NumLookup/floor")->Arg(1000000)->Arg(10000000)
    ->Unit(benchmark::kMillisecond);

// N int64 words with about N/10 distinct values, in random order, and the
// checksums their grouping must give: the group numbers and the grouped
// positions, each weighted by its row.
struct GroupData {
    std::vector<uint64_t> values;
    size_t groups = 0;
    uint64_t numbersSum = 0;
    uint64_t groupedSum = 0;
};

GroupData makeGroupData(size_t n) {
    std::mt19937_64 random(n);
    GroupData data;
    std::vector<uint64_t> pool(std::max<size_t>(n / 10, 1));
    for (uint64_t& v : pool) v = random();
    for (size_t i = 0; i < n; ++i) data.values.push_back(pool[random() % pool.size()]);
    std::unordered_map<uint64_t, uint64_t> group;
    std::vector<uint64_t> numbers;
    for (uint64_t v : data.values) numbers.push_back(group.emplace(v, group.size() + 1).first->second);
    data.groups = group.size();
    std::vector<uint64_t> positions(n);
    std::iota(positions.begin(), positions.end(), 1);
    std::stable_sort(positions.begin(), positions.end(),
                     [&](uint64_t a, uint64_t b) { return numbers[a - 1] < numbers[b - 1]; });
    for (size_t r = 0; r < n; ++r) {
        data.numbersSum += numbers[r] * (r + 1);
        data.groupedSum += positions[r] * (r + 1);
    }
    return data;
}

// qgroupNum's grouping over zero-filled blocks, as the host hands them out,
// with the capacity a caller would pass: N/10, the most groups there can be.
void Grouping(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const GroupData data = makeGroupData(n);
    const size_t capacity = std::max<size_t>(n / 10, 1);
    std::vector<NumEntry> entries(capacity);
    std::vector<uint64_t> counts(capacity), offsets(capacity + 1), distinct(capacity),
        first(capacity), numbers(n), sizes(capacity), grouped(n);
    for (auto _ : state) {
        std::fill(reinterpret_cast<char*>(entries.data()),
                  reinterpret_cast<char*>(entries.data() + capacity), 0);
        for (auto* block : {&counts, &offsets, &distinct, &first, &numbers, &sizes, &grouped})
            std::fill(block->begin(), block->end(), 0);
        const GroupingOutputs out{distinct.data(), first.data(), numbers.data(), sizes.data(),
                                  grouped.data()};
        size_t groups = 0;
        if (runGrouping(entries.data(), data.values.data(), n, capacity, counts.data(), out,
                          offsets.data(), &groups) != GroupingPass::Done ||
            groups != data.groups)
            state.SkipWithError("wrong groups");
        benchmark::DoNotOptimize(grouped.data());
    }
    uint64_t numbersSum = 0, groupedSum = 0;
    for (size_t r = 0; r < n; ++r) {
        numbersSum += numbers[r] * (r + 1);
        groupedSum += grouped[r] * (r + 1);
    }
    if (numbersSum != data.numbersSum || groupedSum != data.groupedSum)
        state.SkipWithError("wrong answers");
    // Seconds per element, shown with its SI prefix (n for ns).
    state.counters["per_element"] = benchmark::Counter(
        static_cast<double>(n),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(Grouping)->Arg(10000)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// qismember's data as the Octave benchmark makes it (member_data.m): s of N
// distinct elements, a of N, the fraction `hits` of them drawn from s and
// the others from N elements in no row of s; with cols, N x cols matrices
// of doubles whose rows are distinct ids in base 1000, one digit a column
// (the first one the rest). The checksum: the locations summed, each
// weighted by its position, and the hits counted.
struct MemberData {
    std::vector<double> s;
    std::vector<double> a;
    std::vector<int32_t> sInt;
    std::vector<int32_t> aInt;
    std::vector<std::string> sTexts;
    std::vector<std::string> aTexts;
    std::vector<TextView> sViews;
    std::vector<TextView> aViews;
    double locSum = 0;
    size_t hitCount = 0;
};

MemberData makeMemberData(size_t n, double hits, size_t cols) {
    std::mt19937_64 random(n + cols);
    std::vector<uint64_t> ids(2 * n);
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), random);
    std::vector<uint64_t> picks(n);
    std::vector<double> loc(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const bool hit = static_cast<double>(random() % 1000000) < hits * 1e6;
        const size_t k = random() % n;
        picks[i] = ids[hit ? k : n + k];
        if (hit) loc[i] = static_cast<double>(k + 1);
    }
    MemberData data;
    const size_t width = cols ? cols : 1;
    auto digits = [&](const uint64_t* from, std::vector<double>& out) {
        out.assign(n * width, 0);
        for (size_t r = 0; r < n; ++r) {
            uint64_t id = from[r];
            for (size_t c = width; c-- > 1; id /= 1000) out[c * n + r] = static_cast<double>(id % 1000);
            out[r] = static_cast<double>(id);
        }
    };
    digits(ids.data(), data.s);
    digits(picks.data(), data.a);
    for (size_t i = 0; i < n; ++i) {
        data.sInt.push_back(static_cast<int32_t>(ids[i]));
        data.aInt.push_back(static_cast<int32_t>(picks[i]));
    }
    if (cols == 0) {
        for (size_t i = 0; i < n; ++i) {
            data.sTexts.push_back("text" + std::to_string(ids[i] + 100000));
            data.aTexts.push_back("text" + std::to_string(picks[i] + 100000));
        }
        for (const std::string& t : data.sTexts) data.sViews.push_back(TextView{t.data(), t.size()});
        for (const std::string& t : data.aTexts) data.aViews.push_back(TextView{t.data(), t.size()});
    }
    for (size_t i = 0; i < n; ++i) {
        data.locSum += loc[i] * static_cast<double>(i + 1);
        data.hitCount += loc[i] != 0;
    }
    return data;
}

// qismember's run as the gateway calls it: double, int32, texts, or rows of
// cols doubles (state.range(3) tells which), with the gateway's thread
// thresholds and state.range(2) threads at most; with a fifth argument, the
// threaded build of s it takes: 1 the shared one, 2 the partitioned one, at
// every size (MembershipBuilds).
void membershipBench(benchmark::State& state, int64_t build) {
    const size_t n = static_cast<size_t>(state.range(0));
    const double hits = static_cast<double>(state.range(1)) / 2;
    const unsigned most = static_cast<unsigned>(state.range(2));
    const int64_t work = state.range(3);  // 0 double, 1 int32, 2 texts, else rows of that many columns
    const size_t cols = work > 2 ? static_cast<size_t>(work) : 0;
    const MemberData data = makeMemberData(n, hits, cols);
    std::vector<uint8_t> tf(n);
    std::vector<double> loc(n);
    TableScratch memory;
    membership::Threads threads;
    threads.count = membership::membershipThreads(n * (cols ? cols : 1), n * (cols ? cols : 1), [&] { return most; });
    if (build != 0) threads.leastPartitioned = build == 1 ? ~size_t{0} : 1;
    const membership::Answers out{tf.data(), loc.data()};
    for (auto _ : state) {
        if (work == 0) {
            membership::valueMembershipRun(values::ValueRun{values::ValueKind::Double, data.a.data(), n},
                                           values::ValueRun{values::ValueKind::Double, data.s.data(), n},
                                           values::ValueKind::Double, threads, memory, out);
        } else if (work == 1) {
            membership::valueMembershipRun(values::ValueRun{values::ValueKind::Int32, data.aInt.data(), n},
                                           values::ValueRun{values::ValueKind::Int32, data.sInt.data(), n},
                                           values::ValueKind::Int32, threads, memory, out);
        } else if (work == 2) {
            membership::textMembershipRun(data.aViews.data(), n, data.sViews.data(), n, threads, memory, out);
        } else {
            membership::rowMembershipRun(
                values::ValueMatrix{{values::ValueKind::Double, data.a.data(), n * cols}, n, cols},
                values::ValueMatrix{{values::ValueKind::Double, data.s.data(), n * cols}, n, cols},
                values::ValueKind::Double, threads, memory, out);
        }
        benchmark::DoNotOptimize(loc.data());
    }
    double locSum = 0;
    size_t hitCount = 0;
    for (size_t i = 0; i < n; ++i) {
        locSum += loc[i] * static_cast<double>(i + 1);
        hitCount += tf[i];
    }
    if (locSum != data.locSum || hitCount != data.hitCount) state.SkipWithError("wrong answers");
    state.counters["per_element"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Membership(benchmark::State& state) { membershipBench(state, 0); }
void MembershipBuilds(benchmark::State& state) { membershipBench(state, state.range(4)); }

// Hits as halves (0, 1, 2: none, half, all), the most threads, the work.
BENCHMARK(Membership)
    ->ArgsProduct({{100000, 1000000, 10000000}, {1, 2}, {1, 5, 15}, {0, 1, 2, 4}})
    ->ArgNames({"n", "hits2", "threads", "work"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The two threaded builds of s side by side, at the sizes where either may
// pay.
BENCHMARK(MembershipBuilds)
    ->ArgsProduct({{100000, 300000, 1000000, 4000000, 10000000}, {1, 2}, {5, 15}, {0, 1, 2, 4}, {1, 2}})
    ->ArgNames({"n", "hits2", "threads", "work", "build"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The cost of a threaded region itself: start a team, run one phase of one
// item a worker and one step alone, and join it; in microseconds a region.
// Back to back (the regions of one call, or calls in a loop), and after the
// team's threads have gone to sleep (idle: 20 ms between regions, untimed).
void TeamStartJoin(benchmark::State& state) {
    const unsigned threads = static_cast<unsigned>(state.range(0));
    const bool idle = state.range(1) != 0;
    std::vector<uint64_t> items(threads, 0);
    uint64_t sum = 0;
    auto work = [&](Team& team) {
        team.forEach(items.size(), [&](size_t k) { items[k] = k + 1; });
        team.alone([&] {
            for (uint64_t& item : items) {
                sum += item;
                item = 0;
            }
        });
    };
    uint64_t rounds = 0;
    for (auto _ : state) {
        if (idle) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            state.ResumeTiming();
        }
        if (teamRun(threads, work) != threads) state.SkipWithError("a thread did not start");
        ++rounds;
    }
    // Each round adds 1 + 2 + ... + threads.
    if (sum != rounds * threads * (threads + 1) / 2) state.SkipWithError("wrong sum");
}

BENCHMARK(TeamStartJoin)
    ->ArgsProduct({{2, 4, 8, 15}, {0}})
    ->ArgNames({"threads", "idle"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(TeamStartJoin)
    ->ArgsProduct({{2, 4, 8, 15}, {1}})
    ->ArgNames({"threads", "idle"})
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// qindexNum's and qgroupNum's calls as the gateways make them (work 0 and
// 1), with their thread thresholds and state.range(2) threads at most (no
// more than the processors the process may run on): N keys and N queries,
// half of them keys, or N values of N/1000, N/10 or N distinct
// (state.range(1): 0, 1, 2) with the distinct count for capacity. Back to
// back, and after the team's threads have gone to sleep (idle: 20 ms between
// calls, untimed, as the built-in's calls leave them in the Octave
// benchmark).
void CallThreads(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const int64_t mix = state.range(1);
    const unsigned most = std::min(static_cast<unsigned>(state.range(2)), hostThreadCount());
    const bool idle = state.range(3) != 0;
    const bool grouping = state.range(4) != 0;
    std::mt19937_64 random(n + 7);
    std::vector<uint64_t> keys(n), queries(n), values(n);
    for (uint64_t& key : keys) key = random() | 1;
    for (size_t i = 0; i < n; ++i) queries[i] = i % 2 ? keys[random() % n] : random() | 1;
    const size_t distinct = mix == 0 ? std::max<size_t>(n / 1000, 1) : mix == 1 ? n / 10 : n;
    std::vector<uint64_t> pool(distinct);
    for (uint64_t& v : pool) v = random();
    for (size_t i = 0; i < n; ++i) values[i] = i < distinct ? pool[i] : pool[random() % distinct];
    std::shuffle(values.begin(), values.end(), random);
    std::vector<double> answers(n);
    std::vector<uint64_t> counts(distinct), distinctOut(distinct), first(distinct), numbers(n), sizes(distinct),
        grouped(n);
    TableScratch memory;
    auto call = [&](unsigned threads) {
        if (!grouping) {
            StorageAt storage{answers.data(), nullptr, nullptr, nullptr, {}};
            NumLookupCall lookup{keys.data(), n, queries.data(), n, WordFormat::Signed, NAN, false, 1};
            lookup.threads = numLookupThreads(n, n, [&] { return threads; });
            CountLines console;
            numLookupRun(lookup, memory, storage, console);
            benchmark::DoNotOptimize(answers.data());
            return true;
        }
        std::fill(counts.begin(), counts.end(), 0);
        StorageAt storage{nullptr, nullptr, nullptr, nullptr, {}};
        const GroupingOutputs out{distinctOut.data(), first.data(), numbers.data(), sizes.data(), grouped.data()};
        GroupingCall group{values.data(), n, distinct, 1};
        group.threads = groupingThreads(n, [&] { return threads; });
        const GroupingResult result = groupingRunCall(group, counts.data(), out, memory, storage);
        benchmark::DoNotOptimize(grouped.data());
        return result.pass == GroupingPass::Done && result.groups == distinct;
    };
    // The outputs weighted by their rows: the last call's must be the
    // one-thread call's.
    auto checksum = [&] {
        double sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += grouping ? static_cast<double>(grouped[i] + numbers[i]) * static_cast<double>(i + 1)
                            : (answers[i] == answers[i] ? answers[i] * static_cast<double>(i + 1) : 0.0);
        return sum;
    };
    if (!call(1)) state.SkipWithError("wrong groups");
    const double expected = checksum();
    for (auto _ : state) {
        if (idle) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            state.ResumeTiming();
        }
        if (!call(most)) state.SkipWithError("wrong groups");
    }
    if (checksum() != expected) state.SkipWithError("answers differ from one thread's");
}

BENCHMARK(CallThreads)
    ->ArgsProduct({{100000}, {1}, {1, 15}, {0, 1}, {0}})
    ->ArgsProduct({{100000}, {0, 1, 2}, {1, 15}, {0, 1}, {1}})
    ->ArgsProduct({{1000000}, {1}, {1, 15}, {1}, {0, 1}})
    ->ArgNames({"n", "mix", "threads", "idle", "work"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
