// The data the core and host benchmarks share, made once per size: N unique
// keys and N queries, about half of them keys, with the checksum the hits
// must give.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

// N unique 10-character keys and N queries, about half of them keys; the
// misses print the not-found line.
struct TextData {
    std::vector<std::string> keys;
    std::vector<std::string> queries;
    double hitSum = 0;
    size_t misses = 0;
};

TextData makeTextData(size_t n) {
    std::mt19937_64 random(n);
    std::vector<uint64_t> ids(2 * n);
    std::iota(ids.begin(), ids.end(), 0);
    std::shuffle(ids.begin(), ids.end(), random);
    auto text = [](uint64_t id) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "k%09llu", static_cast<unsigned long long>(id));
        return std::string(buffer);
    };
    TextData data;
    for (size_t i = 0; i < n; ++i) data.keys.push_back(text(ids[i]));
    for (size_t i = 0; i < n; ++i) {
        if (random() % 2) {
            const size_t k = random() % n;
            data.queries.push_back(data.keys[k]);
            data.hitSum += static_cast<double>(k + 1);
        } else {
            data.queries.push_back(text(ids[n + random() % n]));
            ++data.misses;
        }
    }
    return data;
}

// N unique nonzero words and N queries, about half of them keys.
struct NumData {
    std::vector<uint64_t> keys;
    std::vector<uint64_t> queries;
    double hitSum = 0;
    size_t misses = 0;
};

NumData makeNumData(size_t n) {
    std::mt19937_64 random(n);
    std::vector<uint64_t> words(2 * n);
    for (uint64_t& word : words) word = random() | 1;
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    while (words.size() < 2 * n) words.push_back(words.back() + 2);
    std::shuffle(words.begin(), words.end(), random);
    NumData data;
    data.keys.assign(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(n));
    for (size_t i = 0; i < n; ++i) {
        if (random() % 2) {
            const size_t k = random() % n;
            data.queries.push_back(data.keys[k]);
            data.hitSum += static_cast<double>(k + 1);
        } else {
            data.queries.push_back(words[n + random() % n]);
            ++data.misses;
        }
    }
    return data;
}
