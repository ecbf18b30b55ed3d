// Fuzzes qismember's core against a plain model: for values of every kind
// pairing a call may take (in its domain), for rows of them and for texts,
// on one thread or three, the lowest position in s of each element of a by
// a linear scan that compares values as numbers.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzinput.h"
#include "runs.h"
#include "values/values.h"

namespace {

using values::ValueKind;

constexpr ValueKind kKinds[] = {ValueKind::Double, ValueKind::Single, ValueKind::Int8,   ValueKind::Uint8,
                                ValueKind::Int16,  ValueKind::Uint16, ValueKind::Int32,  ValueKind::Uint32,
                                ValueKind::Int64,  ValueKind::Uint64, ValueKind::Logical, ValueKind::Char16};

// A run of one kind: its bytes and each element as a number (long double
// holds every element exactly).
struct FuzzRun {
    ValueKind kind;
    std::vector<unsigned char> bytes;
    std::vector<long double> numbers;
    values::ValueRun run() const {
        return values::ValueRun{kind, numbers.empty() ? nullptr : bytes.data(), numbers.size()};
    }
};

// Writes the low bytes of a word as an element of the kind and reads it
// back as a number.
void push(FuzzRun& r, uint64_t word, double real, bool useReal) {
    const size_t width = values::valueWidth(r.kind);
    const size_t at = r.bytes.size();
    r.bytes.resize(at + width);
    unsigned char* out = r.bytes.data() + at;
    long double number = 0;
    auto put = [&](auto v) {
        std::memcpy(out, &v, sizeof v);
        number = static_cast<long double>(v);
    };
    switch (r.kind) {
        case ValueKind::Double: put(useReal ? real : static_cast<double>(static_cast<int64_t>(word % 64) - 32)); break;
        case ValueKind::Single:
            put(useReal ? static_cast<float>(real) : static_cast<float>(static_cast<int64_t>(word % 64) - 32));
            break;
        case ValueKind::Int8: put(static_cast<int8_t>(word)); break;
        case ValueKind::Uint8: put(static_cast<uint8_t>(word)); break;
        case ValueKind::Int16: put(static_cast<int16_t>(word)); break;
        case ValueKind::Uint16: put(static_cast<uint16_t>(word)); break;
        case ValueKind::Int32: put(static_cast<int32_t>(word)); break;
        case ValueKind::Uint32: put(static_cast<uint32_t>(word)); break;
        case ValueKind::Int64: put(static_cast<int64_t>(word)); break;
        case ValueKind::Uint64: put(word); break;
        case ValueKind::Logical: put(static_cast<uint8_t>(word & 1)); break;
        default: put(static_cast<uint16_t>(word)); break;
    }
    r.numbers.push_back(number);
}

// Elements from a pool of earlier words, so that they repeat across both
// sides, with the edges of the ranges, NaN, -0 and halves among doubles.
FuzzRun fuzzRun(FuzzInput& in, ValueKind kind, size_t count, std::vector<uint64_t>& pool) {
    FuzzRun r{kind, {}, {}};
    const double reals[] = {NAN, -0.0, 0.0, 0.5, -1.5, 127, 128, -129, 255, 256, 65535, 2147483648.0,
                            9223372036854775808.0, 18446744073709551616.0, 9007199254740992.0, INFINITY};
    for (size_t i = 0; i < count && !in.empty(); ++i) {
        const uint8_t pick = in.byte();
        uint64_t word;
        if (pick < 96 && !pool.empty()) word = pool[in.byte() % pool.size()];
        else if (pick < 160) word = in.byte();
        else word = in.word();
        pool.push_back(word);
        const bool useReal = pick >= 200;
        push(r, word, useReal ? reals[pick % 16] * (pick & 16 ? -1 : 1) : 0, useReal);
    }
    return r;
}

// The lowest position + 1 in s of an element (a row) equal to a's i-th
// (a row of cols), 0 for none.
std::vector<double> modelLoc(const FuzzRun& a, size_t aRows, const FuzzRun& s, size_t sRows, size_t cols) {
    std::vector<double> loc(aRows, 0);
    for (size_t i = 0; i < aRows; ++i)
        for (size_t j = 0; j < sRows; ++j) {
            bool same = true;
            for (size_t c = 0; c < cols && same; ++c) same = a.numbers[i + c * aRows] == s.numbers[j + c * sRows];
            if (same) {
                loc[i] = static_cast<double>(j + 1);
                break;
            }
        }
    return loc;
}

void checkAnswers(const std::vector<uint8_t>& tf, const std::vector<double>& loc, const std::vector<double>& model) {
    for (size_t i = 0; i < model.size(); ++i) {
        FUZZ_CHECK(loc[i] == model[i], "loc equals the model's");
        FUZZ_CHECK(tf[i] == (model[i] != 0), "tf says whether loc is a position");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint64_t failAt = fuzzFailurePoint(in);
    const uint8_t threadsByte = in.byte();
    const unsigned threads = threadsByte % 4 == 0 ? 3 : 1;
    // Threaded calls build s's table shared or partitioned.
    const bool partitioned = (threadsByte >> 2 & 1) != 0;
    const uint8_t mode = in.byte() % 3;

    if (mode == 2) {
        // Texts, every element a text (an element without text is the
        // gateway's error): a's against s's.
        std::vector<std::string> pool;
        Texts aTexts = fuzzTexts(in, in.count(1024), pool);
        Texts sTexts = fuzzTexts(in, in.count(1024), pool);
        for (Texts* t : {&aTexts, &sTexts})
            for (auto& item : t->items)
                if (!item) item = std::string();
        const SeparateTexts aHeld(aTexts);
        const SeparateTexts sHeld(sTexts);
        std::vector<TextView> aViews;
        std::vector<TextView> sViews;
        for (size_t i = 0; i < aTexts.items.size(); ++i) aViews.push_back(aHeld(i));
        for (size_t j = 0; j < sTexts.items.size(); ++j) sViews.push_back(sHeld(j));
        for (TextView& v : aViews)
            if (!v.data) v.data = "";
        for (TextView& v : sViews)
            if (!v.data) v.data = "";
        std::vector<double> model(aViews.size(), 0);
        for (size_t i = 0; i < aViews.size(); ++i)
            for (size_t j = 0; j < sViews.size(); ++j)
                if (*aTexts.items[i] == *sTexts.items[j]) {
                    model[i] = static_cast<double>(j + 1);
                    break;
                }
        std::vector<uint8_t> tf(aViews.size(), 2);
        std::vector<double> loc(aViews.size(), -1);
        if (!fuzzTableWork(failAt, [&] {
                runTextMembership(aViews.data(), aViews.size(), sViews.data(), sViews.size(), tf.data(), loc.data(),
                                  threads, partitioned);
            }))
            return 0;
        checkAnswers(tf, loc, model);
        return 0;
    }

    // Values or rows: one kind pairing the call takes, a against s.
    const ValueKind aKind = kKinds[in.byte() % 12];
    ValueKind sKind = aKind;
    const uint8_t pairing = in.byte();
    if (values::isIntegerKind(aKind) && pairing % 3 == 1) sKind = ValueKind::Double;
    ValueKind first = aKind;
    if (values::isIntegerKind(aKind) && pairing % 3 == 2) first = ValueKind::Double;
    const ValueKind second = first == ValueKind::Double && aKind != ValueKind::Double ? aKind : sKind;
    ValueKind domain = first;
    FUZZ_CHECK(values::valueDomain(first, second, domain), "the pairing is one a call takes");
    const size_t cols = mode == 1 ? in.byte() % 4 : 1;
    std::vector<uint64_t> pool;
    size_t aRows = in.count(1024);
    size_t sRows = in.count(1024);
    FuzzRun a = fuzzRun(in, first, aRows * cols, pool);
    FuzzRun s = fuzzRun(in, second, sRows * cols, pool);
    // The input may end early: whole rows only.
    aRows = cols ? a.numbers.size() / cols : aRows;
    sRows = cols ? s.numbers.size() / cols : sRows;
    a.numbers.resize(aRows * cols);
    s.numbers.resize(sRows * cols);
    a.bytes.resize(a.numbers.size() * values::valueWidth(first));
    s.bytes.resize(s.numbers.size() * values::valueWidth(second));

    const std::vector<double> model = modelLoc(a, aRows, s, sRows, cols);
    std::vector<uint8_t> tf(aRows, 2);
    std::vector<double> loc(aRows, -1);
    if (!fuzzTableWork(failAt, [&] {
            if (mode == 0)
                runValueMembership(a.run(), s.run(), domain, tf.data(), loc.data(), threads, partitioned);
            else
                runRowMembership(values::ValueMatrix{a.run(), aRows, cols}, values::ValueMatrix{s.run(), sRows, cols},
                                 domain, tf.data(), loc.data(), threads, partitioned);
        }))
        return 0;
    checkAnswers(tf, loc, model);
    return 0;
}
