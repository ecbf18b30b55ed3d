// The reader of the case tables kept as text (numcases.txt, textcases.txt,
// textwidthcases.txt, groupingcases.txt), which the C++ tests and the Octave
// tests (tests/octave/support/readCases.m) read alike.
//
// A table is a run of cases, each opened by a line "case NAME" and followed
// by lines of a keyword and its tokens; a line starting with # is a comment.
// A token is a bare word or a text in double quotes, in which \" is a quote,
// \\ a backslash and \xHH the byte HH. A word is written in decimal, or as
// 0x and 16 hex digits for its exact bits. The file's first and last lines
// wrap it in a raw string literal, so that C++ includes it as one string.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// One token of a line, and whether it was quoted.
struct CaseToken {
    std::string text;
    bool quoted;
};

struct CaseLine {
    std::string keyword;
    std::vector<CaseToken> tokens;
};

struct CaseText {
    std::string name;
    std::vector<CaseLine> lines;

    // The first line of the keyword, or null.
    const CaseLine* find(const char* keyword) const {
        for (const CaseLine& line : lines)
            if (line.keyword == keyword) return &line;
        return nullptr;
    }
    // Every line of the keyword, in order.
    std::vector<const CaseLine*> all(const char* keyword) const {
        std::vector<const CaseLine*> found;
        for (const CaseLine& line : lines)
            if (line.keyword == keyword) found.push_back(&line);
        return found;
    }
};

// A table that cannot be read is a fault of the tests themselves: say where,
// and stop.
[[noreturn]] inline void caseTableFault(const std::string& what, const std::string& where) {
    std::fprintf(stderr, "case table: %s in %s\n", what.c_str(), where.c_str());
    std::abort();
}

inline std::vector<CaseText> readCaseTable(const char* table) {
    std::vector<CaseText> cases;
    const char* at = table;
    while (*at) {
        const char* end = std::strchr(at, '\n');
        if (!end) end = at + std::strlen(at);
        const std::string text(at, end);
        at = *end ? end + 1 : end;
        size_t i = 0;
        auto skipSpaces = [&] {
            while (i < text.size() && text[i] == ' ') ++i;
        };
        skipSpaces();
        if (i == text.size() || text[i] == '#') continue;
        CaseLine line;
        while (i < text.size() && text[i] != ' ') line.keyword += text[i++];
        for (skipSpaces(); i < text.size(); skipSpaces()) {
            CaseToken token{"", text[i] == '"'};
            if (!token.quoted) {
                while (i < text.size() && text[i] != ' ') token.text += text[i++];
            } else {
                for (++i;; ++i) {
                    if (i >= text.size()) caseTableFault("an unended text", text);
                    if (text[i] == '"') break;
                    if (text[i] != '\\') {
                        token.text += text[i];
                    } else if (i + 1 < text.size() && text[i + 1] == 'x' && i + 3 < text.size()) {
                        token.text += static_cast<char>(std::strtoul(text.substr(i + 2, 2).c_str(), nullptr, 16));
                        i += 3;
                    } else if (i + 1 < text.size()) {
                        token.text += text[++i];
                    }
                }
                ++i;
            }
            line.tokens.push_back(token);
        }
        if (line.keyword == "case") {
            if (line.tokens.size() != 1) caseTableFault("a case without its one name", text);
            cases.push_back(CaseText{line.tokens[0].text, {}});
        } else {
            if (cases.empty()) caseTableFault("a line before the first case", text);
            cases.back().lines.push_back(line);
        }
    }
    return cases;
}

// The console lines of a case, each ended by a newline, as one text.
inline std::string caseConsole(const CaseText& c) {
    std::string console;
    for (const CaseLine* line : c.all("line")) {
        if (line->tokens.size() != 1) caseTableFault("a console line of other than one text", c.name);
        console += line->tokens[0].text + "\n";
    }
    return console;
}

// The answers of a case: ordinals, NaN for a miss.
inline std::vector<double> caseAnswers(const CaseText& c) {
    std::vector<double> answers;
    const CaseLine* line = c.find("answers");
    if (!line) caseTableFault("no answers", c.name);
    for (const CaseToken& token : line->tokens)
        answers.push_back(token.text == "NaN" ? NAN : std::strtod(token.text.c_str(), nullptr));
    return answers;
}

// The rows of the case's queries (or values); 0, one row, when none is said.
inline size_t caseRows(const CaseText& c) {
    const CaseLine* line = c.find("rows");
    return line ? static_cast<size_t>(std::strtoul(line->tokens.at(0).text.c_str(), nullptr, 10)) : 0;
}

// A word token: 0x and its 16 hex digits, or a number in decimal, read as the
// class says (int64: signed, uint64: unsigned, double: the double's bits).
inline uint64_t caseWord(const std::string& token, const std::string& klass) {
    if (token.size() == 18 && token.compare(0, 2, "0x") == 0) return std::strtoull(token.c_str() + 2, nullptr, 16);
    if (klass == "int64") return static_cast<uint64_t>(std::strtoll(token.c_str(), nullptr, 10));
    if (klass == "uint64") return std::strtoull(token.c_str(), nullptr, 10);
    if (klass == "double") {
        const double value = std::strtod(token.c_str(), nullptr);
        uint64_t word;
        std::memcpy(&word, &value, sizeof word);
        return word;
    }
    caseTableFault("a word of the unknown class " + klass, token);
}

// The words of a line "KEYWORD [CLASS] WORD...", class given or implied.
inline std::vector<uint64_t> caseWords(const CaseLine& line, const std::string& klass, size_t first) {
    std::vector<uint64_t> words;
    for (size_t k = first; k < line.tokens.size(); ++k) words.push_back(caseWord(line.tokens[k].text, klass));
    return words;
}
