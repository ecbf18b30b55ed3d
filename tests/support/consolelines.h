// A console sink for the cores that keeps every line, as the host would show it.
#pragma once

#include <cstdio>
#include <string>

#include "table/keytable.h"

struct ConsoleLines {
    std::string text;
    // Lines the threaded passes formatted already.
    void write(const char* bytes, size_t length) { text.append(bytes, length); }
    void operator()(const char* format, TextView arg) {
        (*this)(format, std::string(arg.data, arg.length).c_str());
    }
    void operator()(const char* format, const char* arg) {
        const int length = std::snprintf(nullptr, 0, format, arg);
        std::string line(static_cast<size_t>(length), '\0');
        std::snprintf(&line[0], line.size() + 1, format, arg);
        text += line;
    }
};
