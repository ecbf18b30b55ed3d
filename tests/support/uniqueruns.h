// qunique's run functions as the tests, the fuzz target and the benchmarks
// call them, over plain arrays: the element views of doubles, 64-bit
// integers, rows of doubles and texts, and the two answer columns in
// vectors. The memory is the key table's counted storage (runs.h).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runs.h"
#include "table/keys.h"
#include "unique.h"
#include "values/values.h"
#include "uniquemodel.h"

// The value layer's views of doubles, 64-bit integers and rows of doubles,
// as the gateway reads a host's arrays.
using DoubleWords = values::ValueKeys<values::ValueKind::Double, values::ValueKind::Double>;
using Int64Words = values::ValueKeys<values::ValueKind::Int64, values::ValueKind::Int64>;
using DoubleRows = values::RowKeys<DoubleWords>;

// Texts, where `none` marks the elements that are no text.
struct TextList {
    const std::vector<std::string>* texts;
    const std::vector<bool>* none;
    TextView operator()(size_t i) const {
        if (none && (*none)[i]) return TextView{nullptr, 0};
        return TextView{(*texts)[i].data(), (*texts)[i].size()};
    }
};

// TextList as a reader threads may call at once, as the .oct's is: every
// seventh element is left to the caller's thread, which reads it.
struct InPlaceTextList : TextList {
    static constexpr bool kReadsInPlace = true;
    static const char* deferred() {
        static const char mark = 0;
        return &mark;
    }
    TextView readInPlace(size_t i) const { return i % 7 == 3 ? TextView{deferred(), 0} : (*this)(i); }
};

// The two answer columns as a host makes them: ic first, ia once the
// groups are counted.
struct UniqueColumns {
    std::vector<double> ia;
    std::vector<double> ic;
    double* groupColumn(size_t n) {
        ic.assign(n, -1);
        return ic.data();
    }
    double* firstColumn(size_t groups) {
        ia.assign(groups, -1);
        return ia.data();
    }
};

// One call of a run function (uniqueWordsRun, uniqueRowsRun or
// uniqueTextsRun) over a view of n elements; notText, when given, gets the
// result's. A thread count above 1 takes the threaded passes at every size.
template <class View, class Run>
UniqueAnswer runUniqueWith(Run&& run, const View& view, size_t n, UniqueOrder order, size_t* notText = nullptr,
                           unsigned threads = 1) {
    TableScratch memory;
    UniqueColumns columns;
    const UniqueResult result = run(view, UniqueCall{n, order, threads, 1}, memory, columns);
    if (notText) *notText = result.notText;
    return UniqueAnswer{columns.ia, columns.ic};
}

inline UniqueAnswer runUniqueDoubles(const std::vector<double>& x, UniqueOrder order, unsigned threads = 1) {
    return runUniqueWith([](auto&&... a) { return uniqueWordsRun(a...); }, DoubleWords{x.data()}, x.size(), order,
                         nullptr, threads);
}

inline UniqueAnswer runUniqueInt64(const std::vector<int64_t>& x, UniqueOrder order, unsigned threads = 1) {
    return runUniqueWith([](auto&&... a) { return uniqueWordsRun(a...); }, Int64Words{x.data()}, x.size(), order,
                         nullptr, threads);
}

inline UniqueAnswer runUniqueRows(const std::vector<double>& x, size_t rows, size_t width, UniqueOrder order,
                                  unsigned threads = 1) {
    return runUniqueWith([](auto&&... a) { return uniqueRowsRun(a...); },
                         values::rowKeysOf(DoubleWords{x.data()}, rows, width), rows, order, nullptr, threads);
}

// On threads, the texts are read by the caller first, or in place
// (InPlaceTextList).
inline UniqueAnswer runUniqueTexts(const std::vector<std::string>& texts, UniqueOrder order,
                                   const std::vector<bool>* none = nullptr, size_t* notText = nullptr,
                                   unsigned threads = 1, bool inPlace = false) {
    auto run = [](auto&&... a) { return uniqueTextsRun(a...); };
    const TextList list{&texts, none};
    if (inPlace) return runUniqueWith(run, InPlaceTextList{list}, texts.size(), order, notText, threads);
    return runUniqueWith(run, list, texts.size(), order, notText, threads);
}
