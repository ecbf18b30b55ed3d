// Fuzzes qunique's core against the plain model of uniquemodel.h: doubles
// (NaN, -0, infinities, repeats), 64-bit integers at their edges, rows of
// doubles and texts, in both orders, on one thread and on several, with the
// chosen allocation failing.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzzinput.h"
#include "uniqueruns.h"

namespace {

// Doubles that repeat, with NaN, -0 and the infinities among them.
std::vector<double> fuzzDoubles(FuzzInput& in, size_t count) {
    std::vector<double> x;
    for (size_t i = 0; i < count && !in.empty(); ++i) {
        const uint8_t kind = in.byte();
        // Repeats copy an earlier element of the same run. With nothing to copy yet, a kind below
        // 96 takes the next branch instead.
        if (kind < 96 && !x.empty()) x.push_back(x[in.byte() % x.size()]);
        else if (kind < 150) x.push_back(static_cast<double>(static_cast<int8_t>(in.byte())) / 4);
        else if (kind < 165) x.push_back(std::nan(""));
        else if (kind < 180) x.push_back(-0.0);
        else if (kind < 190) x.push_back(kind % 2 ? std::numeric_limits<double>::infinity()
                                                  : -std::numeric_limits<double>::infinity());
        else x.push_back(in.real());
    }
    return x;
}

std::vector<int64_t> fuzzIntegers(FuzzInput& in, size_t count) {
    std::vector<int64_t> x;
    for (size_t i = 0; i < count && !in.empty(); ++i) {
        const uint8_t kind = in.byte();
        if (kind < 96 && !x.empty()) x.push_back(x[in.byte() % x.size()]);
        else if (kind < 200) x.push_back(static_cast<int8_t>(in.byte()));
        else if (kind < 220) x.push_back(kind % 2 ? std::numeric_limits<int64_t>::min()
                                                  : std::numeric_limits<int64_t>::max());
        else x.push_back(static_cast<int64_t>(in.word()));
    }
    return x;
}

std::vector<std::string> fuzzTextList(FuzzInput& in, size_t count) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < count && !in.empty(); ++i) {
        const uint8_t kind = in.byte();
        // Lengths run from 0 to 23, so empty texts occur as well.
        if (kind < 96 && !texts.empty()) texts.push_back(texts[in.byte() % texts.size()]);
        else texts.push_back(in.bytes(in.byte() % 24));  // zero bytes too, as a text holds them
    }
    return texts;
}

// Compares both index lists of an answer; the label names the kind of input in a failed check.
void checkSame(const UniqueAnswer& got, const UniqueAnswer& want, const char* what) {
    FUZZ_CHECK(got.ia == want.ia, what);
    FUZZ_CHECK(got.ic == want.ic, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint64_t failAt = fuzzFailurePoint(in);
    // One byte picks the whole setup: bit 0 the order, bit 1 whether a thread count is read, bits
    // 2 and 3 the input type. Kind 6 means sorted order, a thread count from the next byte, and
    // integers.
    const uint8_t kind = in.byte();
    const UniqueOrder order = kind & 1 ? UniqueOrder::Stable : UniqueOrder::Sorted;
    // The extra byte is read only when bit 1 is set. It gives 1 to 4 threads, so a single thread
    // is possible here too.
    const unsigned threads = kind & 2 ? 1 + in.byte() % 4 : 1;
    const size_t count = in.count(4096);
    UniqueAnswer got;
    UniqueAnswer want;
    switch ((kind >> 2) % 4) {
        case 0: {
            const std::vector<double> x = fuzzDoubles(in, count);
            // The model is computed outside the callback, so only the core's own run is under the
            // failure point. When that run returns false, nothing is compared.
            want = uniqueModel(x, x.size(), 1, order == UniqueOrder::Stable);
            if (!fuzzTableWork(failAt, [&] { got = runUniqueDoubles(x, order, threads); })) return 0;
            checkSame(got, want, "doubles as the model");
            break;
        }
        case 1: {
            const std::vector<int64_t> x = fuzzIntegers(in, count);
            want = uniqueModel(x, x.size(), 1, order == UniqueOrder::Stable);
            if (!fuzzTableWork(failAt, [&] { got = runUniqueInt64(x, order, threads); })) return 0;
            checkSame(got, want, "integers as the model");
            break;
        }
        case 2: {
            const size_t width = in.byte() % 4;
            std::vector<double> x = fuzzDoubles(in, count);
            // Zero-width rows hold no elements to count, so their number, 0 to 7, comes from the
            // input; this also avoids dividing by zero.
            const size_t rows = width ? x.size() / width : in.byte() % 8;
            // Drops an incomplete last row: 10 doubles at width 3 make 3 rows and keep 9 values.
            // At width 0 it empties the vector while rows keeps its count.
            x.resize(rows * width);
            want = uniqueModel(x, rows, width, order == UniqueOrder::Stable);
            if (!fuzzTableWork(failAt, [&] { got = runUniqueRows(x, rows, width, order, threads); })) return 0;
            checkSame(got, want, "rows as the model");
            break;
        }
        default: {
            const std::vector<std::string> texts = fuzzTextList(in, count);
            want = uniqueModel(texts, texts.size(), 1, order == UniqueOrder::Stable);
            // On a team the texts are read first or in place, by the
            // thread count's parity.
            const bool inPlace = threads % 2 == 0;
            if (!fuzzTableWork(failAt, [&] { got = runUniqueTexts(texts, order, nullptr, nullptr, threads, inPlace); }))
                return 0;
            checkSame(got, want, "texts as the model");
            break;
        }
    }
    return 0;
}
