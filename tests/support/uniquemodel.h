// A plain model of qunique's answers, for the differential tests: groups
// found by a std::map over whole rows, the sorted order by std::stable_sort
// of the groups in order of first appearance, with NaN above every number,
// so that NaNs and rows that tie stay in that order.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>


// The outputs ia and ic of one call, as doubles.
struct UniqueAnswer {
    std::vector<double> ia;
    std::vector<double> ic;
};

// The order of elements of the model: NaN above every number; texts by
// their bytes as unsigned values, as std::string compares them.
struct ModelOrder {
    static bool isNan(double x) { return std::isnan(x); }
    static bool isNan(int64_t) { return false; }
    static bool isNan(uint64_t) { return false; }
    static bool isNan(const std::string&) { return false; }
    template <class T>
    static bool before(const T& a, const T& b) {
        if (isNan(a) || isNan(b)) return !isNan(a) && isNan(b);
        return a < b;
    }
};

// The model over `rows` rows of `width` elements, element (i, j) at
// elements[i + j * rows] as a host lays a matrix out (a vector is width 1),
// sorted or stable.
template <class T>
UniqueAnswer uniqueModel(const std::vector<T>& elements, size_t rows, size_t width, bool stable) {
    auto row = [&](size_t i) {
        std::vector<T> r;
        for (size_t j = 0; j < width; ++j) r.push_back(elements[i + j * rows]);
        return r;
    };
    auto rowBefore = [](const std::vector<T>& a, const std::vector<T>& b) {
        for (size_t j = 0; j < a.size(); ++j) {
            if (ModelOrder::before(a[j], b[j])) return true;
            if (ModelOrder::before(b[j], a[j])) return false;
        }
        return false;
    };
    std::map<std::vector<T>, size_t, decltype(rowBefore)> seen(rowBefore);
    std::vector<size_t> first;
    std::vector<size_t> group(rows);
    for (size_t i = 0; i < rows; ++i) {
        const std::vector<T> r = row(i);
        const bool nan = std::any_of(r.begin(), r.end(), [](const T& x) { return ModelOrder::isNan(x); });
        auto found = nan ? seen.end() : seen.find(r);
        if (found != seen.end()) {
            group[i] = found->second;
            continue;
        }
        group[i] = first.size();
        first.push_back(i);
        if (!nan) seen.emplace(r, group[i]);
    }
    std::vector<size_t> orderOf(first.size());
    for (size_t g = 0; g < first.size(); ++g) orderOf[g] = g;
    if (!stable)
        std::stable_sort(orderOf.begin(), orderOf.end(),
                         [&](size_t a, size_t b) { return rowBefore(row(first[a]), row(first[b])); });
    std::vector<double> rank(first.size());
    UniqueAnswer answer;
    for (size_t r = 0; r < orderOf.size(); ++r) {
        rank[orderOf[r]] = static_cast<double>(r + 1);
        answer.ia.push_back(static_cast<double>(first[orderOf[r]] + 1));
    }
    for (size_t i = 0; i < rows; ++i) answer.ic.push_back(rank[group[i]]);
    return answer;
}
