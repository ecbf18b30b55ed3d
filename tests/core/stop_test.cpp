// A call stopped by its host's interrupt (callStopArm, callStopped): every
// run function, on one thread and on several, stopped at each of its looks
// at the poll in turn, returns with every block it took given back, asks the
// poll on the caller's thread alone, and the next call, unarmed, answers as
// a call that was never stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "consolelines.h"
#include "platform/threads.h"
#include "runs.h"
#include "tablememory.h"
#include "uniqueruns.h"

namespace {

// The poll the calls are armed with: yes from its stopAt-th ask on, and
// every ask counted and checked to be the arming thread's.
std::atomic<uint64_t> asks{0};
uint64_t stopAt = 0;
std::thread::id armedOn;
std::atomic<bool> askedOffThread{false};

bool countingPoll() {
    if (std::this_thread::get_id() != armedOn) askedOffThread = true;
    return ++asks >= stopAt;
}

// Runs run() armed to stop at the poll's nth ask; returns the asks the run
// made (a threaded run's waits ask as often as their blocks take).
uint64_t runStoppedAt(uint64_t nth, const std::function<void()>& run) {
    asks = 0;
    stopAt = nth;
    armedOn = std::this_thread::get_id();
    askedOffThread = false;
    callStopArm(&countingPoll);
    run();
    const uint64_t asked = asks;
    const bool stopped = callStopped();
    callStopArm(nullptr);
    EXPECT_EQ(stopped, asks >= nth) << "the stop holds exactly once the poll said yes";
    return asked;
}

// A run's answers, as the test compares them: every word written.
using Answers = std::vector<uint64_t>;

// For a call `run` (which returns its answers, fresh outputs each time):
// the asks of a whole call, then the call stopped at asks 1, 2, 3, 5, 8, ...
// and the last, each followed by an unarmed call that must answer as the
// first.
void expectStopsCleanly(const std::function<Answers()>& run) {
    const Answers whole = run();
    Answers stoppedAnswers;
    const uint64_t total = runStoppedAt(std::numeric_limits<uint64_t>::max(), [&] { stoppedAnswers = run(); });
    EXPECT_EQ(stoppedAnswers, whole) << "a poll that never says yes changes nothing";
    ASSERT_GE(total, 3u) << "the call looks at the poll as it goes";
    std::vector<uint64_t> stops;
    for (uint64_t a = 1, b = 2; a <= total; b += a, a = b - a) stops.push_back(a);
    stops.push_back(total);
    for (uint64_t nth : stops) {
        SCOPED_TRACE("stopped at ask " + std::to_string(nth) + " of " + std::to_string(total));
        runStoppedAt(nth, [&] { run(); });
        EXPECT_FALSE(askedOffThread) << "the poll is asked on the caller's thread alone";
        EXPECT_EQ(tablememory::liveBlocks(), 0u) << "a stopped call gives back every block";
        EXPECT_EQ(run(), whole) << "the next call answers as one never stopped";
    }
}

std::vector<uint64_t> wordsWithRepeats(size_t n, uint64_t distinct, uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<uint64_t> words(n);
    for (uint64_t& w : words) w = random() % distinct * 0x9e3779b97f4a7c15u;  // 0 among them
    return words;
}

// The words written in decimal, as texts.
std::vector<std::string> decimalTexts(const std::vector<uint64_t>& words) {
    std::vector<std::string> texts;
    for (uint64_t w : words) texts.push_back(std::to_string(w));
    return texts;
}

const unsigned kStopThreadCounts[] = {1, 4};

TEST(StoppedCalls, NumLookupGivesBackEverythingAndTheNextCallIsRight) {
    const std::vector<uint64_t> keys = wordsWithRepeats(300000, 200000, 1);
    const std::vector<uint64_t> queries = wordsWithRepeats(300000, 400000, 2);
    for (unsigned threads : kStopThreadCounts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        expectStopsCleanly([&] {
            std::vector<double> answers(queries.size()), positions(queries.size());
            ConsoleLines console;
            runNumLookup(keys.data(), keys.size(), queries.data(), queries.size(), WordFormat::Unsigned, -1.0,
                         answers.data(), console, positions.data(), threads);
            Answers out;
            for (size_t r = 0; r < answers.size(); ++r) out.push_back(uint64_t(answers[r] + 1) << 32 | uint64_t(positions[r] + 1));
            out.push_back(console.text.size());
            return out;
        });
    }
}

TEST(StoppedCalls, GroupingGivesBackEverythingAndTheNextCallIsRight) {
    const std::vector<uint64_t> values = wordsWithRepeats(300000, 100000, 3);
    const size_t n = values.size();
    for (unsigned threads : kStopThreadCounts) {
        for (uint64_t capacity : {uint64_t(n), uint64_t(50000)}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", capacity " + std::to_string(capacity));
            expectStopsCleanly([&] {
                std::vector<NumEntry> entries(capacity);
                std::vector<uint64_t> counts(capacity), distinct(capacity), first(capacity), numbers(n),
                    sizes(capacity), grouped(n), offsets(capacity + 1);
                const GroupingOutputs out{distinct.data(), first.data(), numbers.data(), sizes.data(),
                                          grouped.data()};
                size_t groups = 0;
                const GroupingPass pass = runGrouping(entries.data(), values.data(), n, capacity, counts.data(), out,
                                                      offsets.data(), &groups, threads);
                Answers all{uint64_t(pass), groups};
                if (pass == GroupingPass::Done)
                    for (const auto* column : {&distinct, &first, &numbers, &sizes, &grouped})
                        all.insert(all.end(), column->begin(), column->end());
                return all;
            });
        }
    }
}

TEST(StoppedCalls, TextLookupGivesBackEverythingAndTheNextCallIsRight) {
    const std::vector<uint64_t> keyWords = wordsWithRepeats(200000, 150000, 4);
    const std::vector<uint64_t> queryWords = wordsWithRepeats(200000, 300000, 5);
    const std::vector<std::string> keys = decimalTexts(keyWords);
    const std::vector<std::string> queries = decimalTexts(queryWords);
    auto keyText = [&](size_t i) { return TextView{keys[i].data(), keys[i].size()}; };
    auto queryText = [&](size_t r) { return TextView{queries[r].data(), queries[r].size()}; };
    for (unsigned threads : kStopThreadCounts) {
        for (bool withPositions : {false, true}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + (withPositions ? ", positions" : ""));
            expectStopsCleanly([&] {
                std::vector<TextRefEntry> entries(keys.size());
                std::vector<double> answers(queries.size()), positions(queries.size());
                ConsoleLines console;
                runTextLookup(entries.data(), keys.size(), keyText, queries.size(), queryText, -1.0, answers.data(),
                              console, withPositions ? positions.data() : nullptr, threads);
                Answers out;
                for (size_t r = 0; r < answers.size(); ++r)
                    out.push_back(uint64_t(answers[r] + 1) << 32 | uint64_t(positions[r] + 1));
                out.push_back(console.text.size());
                return out;
            });
        }
    }
}

TEST(StoppedCalls, MembershipGivesBackEverythingAndTheNextCallIsRight) {
    const std::vector<uint64_t> s = wordsWithRepeats(200000, 150000, 6);
    const std::vector<uint64_t> a = wordsWithRepeats(200000, 300000, 7);
    const std::vector<std::string> sTexts = decimalTexts(s);
    const std::vector<std::string> aTexts = decimalTexts(a);
    std::vector<TextView> sViews, aViews;
    for (const std::string& t : sTexts) sViews.push_back(TextView{t.data(), t.size()});
    for (const std::string& t : aTexts) aViews.push_back(TextView{t.data(), t.size()});
    // The words as two-column rows: the first half of each side above the
    // second.
    const size_t sRows = s.size() / 2;
    const size_t aRows = a.size() / 2;
    enum class Form { Values, Rows, Texts };
    for (unsigned threads : kStopThreadCounts) {
        for (Form form : {Form::Values, Form::Rows, Form::Texts}) {
          for (bool partitioned : {false, true}) {
            if (threads == 1 && partitioned) continue;
            SCOPED_TRACE("threads " + std::to_string(threads) + ", form " + std::to_string(int(form)) +
                         (partitioned ? ", partitioned" : ", shared"));
            expectStopsCleanly([&] {
                const size_t count = form == Form::Rows ? aRows : a.size();
                std::vector<uint8_t> tf(count);
                std::vector<double> loc(count);
                if (form == Form::Values)
                    runValueMembership(values::ValueRun{values::ValueKind::Uint64, a.data(), a.size()},
                                       values::ValueRun{values::ValueKind::Uint64, s.data(), s.size()},
                                       values::ValueKind::Uint64, tf.data(), loc.data(), threads, partitioned);
                else if (form == Form::Rows)
                    runRowMembership(values::ValueMatrix{{values::ValueKind::Uint64, a.data(), 2 * aRows}, aRows, 2},
                                     values::ValueMatrix{{values::ValueKind::Uint64, s.data(), 2 * sRows}, sRows, 2},
                                     values::ValueKind::Uint64, tf.data(), loc.data(), threads, partitioned);
                else
                    runTextMembership(aViews.data(), aViews.size(), sViews.data(), sViews.size(), tf.data(),
                                      loc.data(), threads, partitioned);
                Answers out;
                for (size_t i = 0; i < count; ++i) out.push_back(uint64_t(tf[i]) << 32 | uint64_t(loc[i]));
                return out;
            });
          }
        }
    }
}

// qunique on every route of words (few distinct values, every value
// distinct in both orders), on rows and on texts.
TEST(StoppedCalls, UniqueGivesBackEverythingAndTheNextCallIsRight) {
    const size_t n = 300000;
    std::vector<double> few(n), distinct(n);
    for (size_t i = 0; i < n; ++i) {
        few[i] = static_cast<double>((i * 7919) % 500);
        distinct[i] = static_cast<double>((i * 7919) % n) * 0.5;
    }
    const std::vector<std::string> texts = decimalTexts(wordsWithRepeats(100000, 30000, 6));
    auto answersOf = [](const UniqueAnswer& a) {
        Answers out;
        for (const auto* column : {&a.ia, &a.ic})
            for (double v : *column) out.push_back(static_cast<uint64_t>(v));
        return out;
    };
    for (unsigned threads : kStopThreadCounts)
        for (UniqueOrder order : {UniqueOrder::Sorted, UniqueOrder::Stable}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + (order == UniqueOrder::Stable ? ", stable" : ""));
            for (const std::vector<double>* x : {&few, &distinct})
                expectStopsCleanly([&] { return answersOf(runUniqueDoubles(*x, order, threads)); });
            if (threads == 1) {
                expectStopsCleanly([&] { return answersOf(runUniqueRows(few, n / 2, 2, order)); });
                expectStopsCleanly([&] { return answersOf(runUniqueTexts(texts, order)); });
            }
        }
}

}  // namespace
