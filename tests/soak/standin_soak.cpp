// A long run of the four .mexa64 plug-ins (.mexw64 in the Windows build)
// through the stand-in host, made to run under valgrind: mixed inputs checked
// against the plain models, calls that must fail with their identifiers, and
// every allocation of a set of calls failing in turn. Any wrong answer, any
// block or array left behind, or any error other than the expected one ends
// the run with exit status 1.
//
//   standin_soak TOOLBOXDIR [ROUNDS]
//
// Prints the number of calls and of fault points it made.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "groupingmodel.h"
#include "uniquemodel.h"
#include "standin.h"
#include "textmodel.h"

namespace {

int failures = 0;
uint64_t calls = 0;
uint64_t faultPoints = 0;

void check(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "standin_soak: %s\n", what.c_str());
    if (++failures > 20) std::exit(1);
}

standin::CallResult callPlugin(const standin::Plugin& plugin, int nlhs,
                               const std::vector<mxArray*>& inputs) {
    ++calls;
    return standin::call(plugin, nlhs, std::vector<const mxArray*>(inputs.begin(), inputs.end()));
}

void destroy(standin::CallResult& result) {
    for (mxArray* output : result.outputs) mxDestroyArray(output);
    result.outputs.clear();
}

void destroy(std::vector<mxArray*>& arrays) {
    for (mxArray* array : arrays) mxDestroyArray(array);
    arrays.clear();
}

// A 1-by-n cell of the texts; an element without text is left unset or
// holds a number, by turns.
mxArray* makeCell(const Texts& texts) {
    mxArray* cell = mxCreateCellMatrix(1, texts.items.size());
    for (size_t i = 0; i < texts.items.size(); ++i) {
        if (texts.items[i])
            mxSetCell(cell, i, mxCreateString(texts.items[i]->c_str()));
        else if (i % 2)
            mxSetCell(cell, i, mxCreateDoubleMatrix_730(1, 1, mxREAL));
    }
    return cell;
}

mxArray* makeWords(mxClassID classId, const std::vector<uint64_t>& words) {
    mxArray* array = mxCreateNumericMatrix_730(1, words.size(), classId, mxREAL);
    if (!words.empty()) std::memcpy(mxGetData(array), words.data(), words.size() * 8);
    return array;
}

mxArray* makeDouble(double value) {
    mxArray* array = mxCreateDoubleMatrix_730(1, 1, mxREAL);
    *static_cast<double*>(mxGetData(array)) = value;
    return array;
}

std::vector<uint64_t> wordsOf(const mxArray* array) {
    const auto* data = static_cast<const uint64_t*>(mxGetData(array));
    return std::vector<uint64_t>(data, data + mxGetNumberOfElements(array));
}

std::vector<double> doublesOf(const mxArray* array) {
    const auto* data = static_cast<const double*>(mxGetData(array));
    return std::vector<double>(data, data + mxGetNumberOfElements(array));
}

bool sameAnswers(const std::vector<double>& got, const std::vector<double>& want) {
    if (got.size() != want.size()) return false;
    for (size_t r = 0; r < got.size(); ++r)
        if (!((got[r] != got[r] && want[r] != want[r]) || got[r] == want[r])) return false;
    return true;
}

// Texts from a small alphabet, so that repeats and misses are common, with
// '%' signs, non-ASCII letters and lengths around the 16-byte field.
Texts randomTexts(std::mt19937_64& random, size_t count) {
    static const char* const pieces[] = {"a", "b", "%s", "é", "%d%n", "0123456789abcde"};
    Texts texts;
    for (size_t i = 0; i < count; ++i) {
        if (random() % 12 == 0) {
            texts.items.push_back(std::nullopt);
            continue;
        }
        std::string text;
        for (size_t k = random() % 4; k > 0; --k) text += pieces[random() % 6];
        texts.items.push_back(text);
    }
    return texts;
}

std::vector<uint64_t> randomWords(std::mt19937_64& random, size_t count) {
    std::vector<uint64_t> words;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t r = random();
        words.push_back(r % 5 == 0 ? 0 : r % 5 == 1 ? ~uint64_t{0} - r % 3 : r % 40);
    }
    return words;
}

// The integer lookup told plainly, console lines for int64 keys.
Outcome modelNum(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries) {
    std::unordered_map<uint64_t, double> held;
    Outcome out;
    for (uint64_t k : keys) {
        if (k == 0) continue;
        if (held.count(k))
            out.console += "Warn: duplicate key " + std::to_string(static_cast<int64_t>(k)) + "\n";
        else
            held.emplace(k, static_cast<double>(held.size() + 1));
    }
    for (uint64_t q : queries) {
        const auto found = held.find(q);
        out.answers.push_back(found == held.end() ? NAN : found->second);
    }
    return out;
}

// One call that must answer: its answers and console lines against the model.
void textCall(const standin::Plugin& plugin, const Texts& keys, const Texts& queries) {
    std::vector<mxArray*> inputs{makeCell(keys), makeCell(queries)};
    standin::CallResult result = callPlugin(plugin, 1, inputs);
    const Outcome model = modelLookUp(keys, queries);
    check(result.ok, plugin.path + ": " + result.errorId);
    if (result.ok) {
        check(sameAnswers(doublesOf(result.outputs[0]), model.answers), plugin.path + ": answers");
        check(result.console == model.console, plugin.path + ": console lines");
    }
    destroy(result);
    destroy(inputs);
}

void numCall(const standin::Plugin& plugin, const std::vector<uint64_t>& keys,
             const std::vector<uint64_t>& queries) {
    std::vector<mxArray*> inputs{makeWords(mxINT64_CLASS, keys), makeWords(mxINT64_CLASS, queries)};
    standin::CallResult result = callPlugin(plugin, 1, inputs);
    const Outcome model = modelNum(keys, queries);
    check(result.ok, "qindexNum: " + result.errorId);
    if (result.ok) {
        check(sameAnswers(doublesOf(result.outputs[0]), model.answers), "qindexNum: answers");
        check(result.console == model.console, "qindexNum: console lines");
    }
    destroy(result);
    destroy(inputs);
}

void groupCall(const standin::Plugin& plugin, const std::vector<uint64_t>& values, size_t capacity,
               int nlhs) {
    std::vector<mxArray*> inputs{makeWords(mxUINT64_CLASS, values),
                                 makeDouble(static_cast<double>(capacity))};
    standin::CallResult result = callPlugin(plugin, nlhs, inputs);
    const size_t groups = modelGroupCount(values);
    if (groups > capacity) {
        check(!result.ok && result.errorId == "qgroupNum:capacityTooSmall", "qgroupNum: too small");
    } else {
        check(result.ok, "qgroupNum: " + result.errorId);
        const GroupColumns model = modelGrouping(values, capacity);
        for (int k = 0; result.ok && k < (nlhs > 1 ? nlhs : 1); ++k)
            check(result.outputs[k] && wordsOf(result.outputs[k]) == model.column(k),
                  std::string("qgroupNum: ") + kGroupColumnNames[k]);
    }
    check(result.console.empty(), "qgroupNum prints");
    destroy(result);
    destroy(inputs);
}

// Doubles from few values, with NaN and -0 among them.
std::vector<double> randomDoubles(std::mt19937_64& random, size_t n) {
    std::vector<double> x(n);
    for (double& v : x) {
        const uint64_t r = random();
        v = r % 11 == 0 ? NAN : r % 13 == 0 ? -0.0 : static_cast<double>(static_cast<int>(r % 9) - 4) / 2;
    }
    return x;
}

// qunique on doubles as a row, or as rows of a two-column matrix, sorted or
// stable, against the model.
void uniqueCall(const standin::Plugin& plugin, const std::vector<double>& x, bool byRows, bool stable, int nlhs) {
    const size_t rows = byRows ? x.size() / 2 : 1;
    const size_t cols = byRows ? 2 : x.size();
    mxArray* a = mxCreateDoubleMatrix_730(rows, cols, mxREAL);
    if (rows * cols != 0) std::memcpy(mxGetData(a), x.data(), rows * cols * sizeof(double));
    std::vector<mxArray*> inputs{a};
    if (stable) inputs.push_back(mxCreateString("stable"));
    if (byRows) inputs.push_back(mxCreateString("rows"));
    standin::CallResult result = callPlugin(plugin, nlhs, inputs);
    const std::vector<double> used(x.begin(), x.begin() + static_cast<long>(rows * cols));
    const UniqueAnswer model = uniqueModel(used, byRows ? rows : used.size(), byRows ? 2 : 1, stable);
    check(result.ok, "qunique: " + result.errorId);
    if (result.ok && nlhs >= 2) check(doublesOf(result.outputs[1]) == model.ia, "qunique: ia");
    if (result.ok && nlhs >= 3) check(doublesOf(result.outputs[2]) == model.ic, "qunique: ic");
    check(result.console.empty(), "qunique prints");
    destroy(result);
    destroy(inputs);
}

// A call that must fail with its identifier.
void badCall(const standin::Plugin& plugin, int nlhs, std::vector<mxArray*> inputs,
             const std::string& id) {
    standin::CallResult result = callPlugin(plugin, nlhs, inputs);
    check(!result.ok && result.errorId == id, plugin.path + ": " + result.errorId + " for " + id);
    destroy(result);
    destroy(inputs);
}

// Makes the call once, then with each of its allocations failing in turn:
// every failure must end in the host's out-of-memory error and leave nothing
// behind. Returns the number of fault points.
uint64_t sweepFaults(const standin::Plugin& plugin, int nlhs, std::vector<mxArray*> inputs,
                     const std::string& endsIn) {
    const size_t held = standin::liveArrays();
    standin::failAllocation(0);
    standin::CallResult first = callPlugin(plugin, nlhs, inputs);
    check(endsIn.empty() ? first.ok : first.errorId == endsIn, plugin.path + ": sweep call");
    const uint64_t allocations = standin::countedAllocations();
    destroy(first);
    for (uint64_t n = 1; n <= allocations; ++n) {
        standin::failAllocation(n);
        standin::CallResult failed = callPlugin(plugin, nlhs, inputs);
        check(!failed.ok && failed.errorId == "standin:outOfMemory",
              plugin.path + ": allocation " + std::to_string(n) + " ended in " + failed.errorId);
        check(standin::liveBlocks() == 0 && standin::liveArrays() == held,
              plugin.path + ": allocation " + std::to_string(n) + " left something behind");
        destroy(failed);
    }
    standin::failAllocation(0);
    destroy(inputs);
    faultPoints += allocations;
    return allocations;
}

// OMP_NUM_THREADS at a value, or unset (nullptr), in the environment the
// plug-ins read (on Windows the C runtime's, which they share).
void setThreads(const char* value) {
#if defined(_WIN32)
    _putenv((std::string("OMP_NUM_THREADS=") + (value ? value : "")).c_str());
#else
    if (value) setenv("OMP_NUM_THREADS", value, 1);
    else unsetenv("OMP_NUM_THREADS");
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: standin_soak TOOLBOXDIR [ROUNDS]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const long rounds = argc > 2 ? std::atol(argv[2]) : 200;
    // A call's thread count, and with it the allocations a fault sweep
    // counts, must not follow the machine's load.
#if defined(_WIN32)
    _putenv("OMP_DYNAMIC=false");
#else
    setenv("OMP_DYNAMIC", "false", 1);
#endif
    // Each function's calls below are its own, so each plug-in is loaded by
    // its name where its calls need it.
    standin::Plugin textRef, text, num, group, unique;
    for (auto [name, plugin] : {std::pair<const char*, standin::Plugin*>{"qindexTextRef", &textRef},
                                {"qindexText", &text},
                                {"qindexNum", &num},
                                {"qgroupNum", &group},
                                {"qunique", &unique}}) {
        std::string why;
        if (!standin::load(dir + "/" + name + QINDEX_PLUGIN_SUFFIX, plugin, &why)) {
            std::fprintf(stderr, "standin_soak: %s\n", why.c_str());
            return 1;
        }
    }

    std::mt19937_64 random(20261218);
    for (long round = 0; round < rounds; ++round) {
        for (const standin::Plugin* plugin : {&textRef, &text})
            textCall(*plugin, randomTexts(random, random() % 60), randomTexts(random, random() % 60));
        numCall(num, randomWords(random, random() % 80), randomWords(random, random() % 80));
        const std::vector<uint64_t> values = randomWords(random, random() % 80);
        const size_t groups = modelGroupCount(values);
        groupCall(group, values, groups + random() % 3 - (round % 7 == 0 ? 1 : 0) * (groups > 0),
                  static_cast<int>(random() % 6));
        uniqueCall(unique, randomDoubles(random, random() % 80), random() % 3 == 0, random() % 2 == 0,
                   static_cast<int>(random() % 4));
        // Calls outside the form, and a host that goes on after them.
        if (round % 5 == 0) {
            badCall(textRef, 1, {mxCreateString("a"), mxCreateCellMatrix(1, 1)},
                    "qindexTextRef:keysNotCell");
            badCall(text, 3, {mxCreateCellMatrix(1, 1), mxCreateCellMatrix(1, 1)},
                    "qindexText:tooManyOutputs");
            badCall(num, 1, {makeWords(mxINT64_CLASS, {1}), mxCreateLogicalMatrix(1, 1)},
                    "qindexNum:queriesNotInt64");
            badCall(group, 1, {makeWords(mxINT64_CLASS, {1}), makeDouble(NAN)},
                    "qgroupNum:badCapacity");
            badCall(group, 1, {makeWords(mxINT64_CLASS, {1}), makeDouble(1e16)},
                    "qgroupNum:outOfMemory");
            badCall(unique, 1, {makeDouble(1), mxCreateString("first")}, "qunique:badOption");
            badCall(unique, 1, {makeCell(Texts{{std::string("a"), std::nullopt}})}, "qunique:cellNotTexts");
        }
        // A call whose allocations fail one after another.
        if (round % 50 == 0) {
            sweepFaults(textRef, 1, {makeCell(randomTexts(random, 300)), makeCell(randomTexts(random, 40))}, "");
            sweepFaults(text, 1, {makeCell(randomTexts(random, 300)), makeCell(randomTexts(random, 40))}, "");
            sweepFaults(num, 1, {makeWords(mxINT64_CLASS, randomWords(random, 400)),
                                 makeWords(mxINT64_CLASS, randomWords(random, 40))}, "");
            const std::vector<uint64_t> many = randomWords(random, 400);
            const double manyGroups = static_cast<double>(modelGroupCount(many));
            for (int nlhs = 0; nlhs <= 5; ++nlhs)
                sweepFaults(group, nlhs, {makeWords(mxINT64_CLASS, many), makeDouble(manyGroups)}, "");
            sweepFaults(group, 5, {makeWords(mxINT64_CLASS, many), makeDouble(manyGroups - 1)},
                        "qgroupNum:capacityTooSmall");
            Texts texts;
            for (const auto& item : randomTexts(random, 300).items)
                if (item) texts.items.push_back(item);
            for (int nlhs = 0; nlhs <= 3; ++nlhs) sweepFaults(unique, nlhs, {makeCell(texts)}, "");
        }
    }
    // Calls large enough for the threaded paths, on four threads, every
    // allocation failing in turn: a failed call leaves its threads waiting
    // for the next, and nothing else.
    setThreads("4");
    const size_t large = size_t{1} << 17;
    sweepFaults(num, 1, {makeWords(mxINT64_CLASS, randomWords(random, large)),
                         makeWords(mxINT64_CLASS, randomWords(random, large))}, "");
    const std::vector<uint64_t> largeValues = randomWords(random, large);
    sweepFaults(group, 5, {makeWords(mxINT64_CLASS, largeValues),
                           makeDouble(static_cast<double>(modelGroupCount(largeValues)))}, "");
    // Distinct doubles, which take qunique's threaded passes.
    mxArray* distinct = mxCreateDoubleMatrix_730(large, 1, mxREAL);
    for (size_t i = 0; i < large; ++i) static_cast<double*>(mxGetData(distinct))[i] = static_cast<double>((i * 7919) % large);
    sweepFaults(unique, 3, {distinct}, "");
    // ASCII texts, which the plug-in reads without the host's conversion,
    // so that the call makes few allocations to fail.
    Texts largeKeys;
    Texts largeQueries;
    for (size_t i = 0; i < (size_t{1} << 16); ++i) {
        largeKeys.items.push_back("k" + std::to_string(random() % 50000));
        largeQueries.items.push_back("k" + std::to_string(random() % 100000));
    }
    sweepFaults(textRef, 1, {makeCell(largeKeys), makeCell(largeQueries)}, "");
    setThreads(nullptr);
    for (standin::Plugin* plugin : {&textRef, &text, &num, &group, &unique}) standin::unload(plugin);
    check(standin::liveArrays() == 0 && standin::liveBlocks() == 0, "arrays or blocks left at the end");
    std::printf("standin soak: %llu calls, %llu fault points, %d failures\n",
                static_cast<unsigned long long>(calls), static_cast<unsigned long long>(faultPoints),
                failures);
    return failures == 0 ? 0 : 1;
}
