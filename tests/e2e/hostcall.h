// Helpers for calling built plug-ins through the stand-in host.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "standin.h"
#include "textcases.h"

// Every answer of a column equals the expected one, ordinals alike or both
// misses, row by row.
inline void expectSameAnswers(const std::vector<double>& got, const std::vector<double>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t r = 0; r < got.size(); ++r)
        EXPECT_TRUE(sameAnswer(got[r], expected[r]))
            << "row " << r << ": " << got[r] << " instead of " << expected[r];
}

// The folder the plug-ins are loaded from: the one the environment variable
// QINDEX_TOOLBOX_DIR names (an unpacked toolbox, say), else the build's.
inline std::string toolboxDir() {
    const char* dir = std::getenv("QINDEX_TOOLBOX_DIR");
    return dir && *dir ? dir : QINDEX_TOOLBOX_DIR;
}

// A function's plug-in of the toolbox folder, NAME.mexa64 (NAME.mexw64 in the
// Windows build of these tests: QINDEX_PLUGIN_SUFFIX), loaded once for a test
// suite.
inline standin::Plugin loadPlugin(const std::string& name) {
    standin::Plugin plugin;
    std::string why;
    const std::string path = toolboxDir() + "/" + name + QINDEX_PLUGIN_SUFFIX;
    if (!standin::load(path, &plugin, &why)) ADD_FAILURE() << "cannot load " << path << ": " << why;
    return plugin;
}

// The host kit release a plug-in of this build reports, given the one of its
// Linux .mexa64: every other build reports 0x0002020A.
inline uint32_t expectedRelease([[maybe_unused]] uint32_t linuxRelease) {
#if defined(_WIN32)
    return 0x0002020Au;
#else
    return linuxRelease;
#endif
}

// A 1-by-n char array of a UTF-8 text, zero bytes too: the host's
// mxCreateString reads a C string, so each run between zeros is made by it
// and the runs' units are joined by zero units.
inline mxArray* charRowOf(const std::string& utf8) {
    if (utf8.find('\0') == std::string::npos) return mxCreateString(utf8.c_str());
    std::u16string units;
    for (size_t from = 0;;) {
        const size_t zero = std::min(utf8.find('\0', from), utf8.size());
        mxArray* run = mxCreateString(utf8.substr(from, zero - from).c_str());
        units.append(mxGetChars(run), mxGetNumberOfElements(run));
        mxDestroyArray(run);
        if (zero == utf8.size()) break;
        units += char16_t{0};
        from = zero + 1;
    }
    const mwSize dims[2] = {1, units.size()};
    mxArray* row = mxCreateCharArray(2, dims);
    std::copy(units.begin(), units.end(), mxGetChars(row));
    return row;
}

// A cell array of the elements, rows-by-n/rows in column-major order.
inline mxArray* makeCell(const std::vector<Element>& elements, size_t rows = 0) {
    if (rows == 0) rows = 1;
    mxArray* cell = mxCreateCellMatrix(rows, elements.size() / rows);
    for (size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        if (e.kind == Element::Text)
            mxSetCell(cell, i, charRowOf(e.text));
        else if (e.kind == Element::NotText)
            mxSetCell(cell, i, mxCreateDoubleMatrix_730(1, 1, mxREAL));
    }
    return cell;
}

// The doubles of a host array.
inline std::vector<double> doublesOf(const mxArray* array) {
    const double* data = static_cast<const double*>(mxGetData(array));
    return std::vector<double>(data, data + mxGetNumberOfElements(array));
}

// Destroys every array of a call's result and of its inputs.
inline void destroyAll(standin::CallResult& result, const std::vector<mxArray*>& inputs) {
    for (mxArray* output : result.outputs) mxDestroyArray(output);
    result.outputs.clear();
    for (mxArray* input : inputs) mxDestroyArray(input);
}

// Checks that a call left no block or array of its own behind: what stays
// live is exactly what the test itself still holds.
inline void expectNothingLeft(size_t arraysHeld) {
    EXPECT_EQ(standin::liveBlocks(), 0u);
    EXPECT_EQ(standin::liveArrays(), arraysHeld);
}

// A rows-by-cols numeric array of the class holding the given 8-byte words
// in column-major order.
inline mxArray* makeWords(mxClassID classId, const std::vector<uint64_t>& words, size_t rows = 0) {
    if (rows == 0) rows = 1;
    mxArray* array = mxCreateNumericMatrix_730(rows, words.size() / rows, classId, mxREAL);
    if (!words.empty()) std::memcpy(mxGetData(array), words.data(), words.size() * 8);
    return array;
}

// The 8-byte words of a host array.
inline std::vector<uint64_t> wordsOf(const mxArray* array) {
    const uint64_t* data = static_cast<const uint64_t*>(mxGetData(array));
    return std::vector<uint64_t>(data, data + mxGetNumberOfElements(array));
}

// A real double scalar.
inline mxArray* makeDouble(double value) {
    mxArray* array = mxCreateDoubleMatrix_730(1, 1, mxREAL);
    *static_cast<double*>(mxGetData(array)) = value;
    return array;
}

// A call outside a plug-in's form: how many outputs it asks for, a maker of
// its inputs (the call's caller owns them), and the identifier it must raise.
struct BadCall {
    std::string name;
    int nlhs;
    std::function<std::vector<mxArray*>()> inputs;
    std::string id;
};

// Makes every bad call: each must end in its host error with a message, print
// nothing and leave no block or array of its own behind.
inline void expectBadCallsFail(const standin::Plugin& plugin, const std::vector<BadCall>& calls) {
    for (const BadCall& bad : calls) {
        SCOPED_TRACE(bad.name);
        std::vector<mxArray*> inputs = bad.inputs();
        standin::CallResult result =
            standin::call(plugin, bad.nlhs, std::vector<const mxArray*>(inputs.begin(), inputs.end()));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.errorId, bad.id);
        EXPECT_FALSE(result.errorMessage.empty());
        EXPECT_EQ(result.console, "");
        destroyAll(result, inputs);
        expectNothingLeft(0);
    }
}

// Makes a call once to count its allocations (more than minAllocations), then
// again with each of them failing in turn: every failure must end the call in
// the host's out-of-memory error and leave nothing behind. Afterwards the host
// goes on and the call gives the same answers as at first, misses included.
// The caller keeps the inputs.
inline void expectEveryFailedAllocationEndsCleanly(const standin::Plugin& plugin,
                                                   const std::vector<const mxArray*>& inputs,
                                                   uint64_t minAllocations) {
    const size_t held = standin::liveArrays();
    standin::failAllocation(0);
    standin::CallResult good = standin::call(plugin, 1, inputs);
    ASSERT_TRUE(good.ok);
    const std::vector<double> expected = doublesOf(good.outputs[0]);
    const uint64_t allocations = standin::countedAllocations();
    ASSERT_GT(allocations, minAllocations);
    mxDestroyArray(good.outputs[0]);

    for (uint64_t n = 1; n <= allocations; ++n) {
        standin::failAllocation(n);
        standin::CallResult failed = standin::call(plugin, 1, inputs);
        ASSERT_FALSE(failed.ok) << "allocation " << n;
        ASSERT_EQ(failed.errorId, "standin:outOfMemory") << "allocation " << n;
        ASSERT_EQ(standin::liveBlocks(), 0u) << "allocation " << n;
        ASSERT_EQ(standin::liveArrays(), held) << "allocation " << n;
    }
    standin::failAllocation(0);
    standin::CallResult again = standin::call(plugin, 1, inputs);
    ASSERT_TRUE(again.ok);
    expectSameAnswers(doublesOf(again.outputs[0]), expected);
    for (mxArray* output : again.outputs) mxDestroyArray(output);
}

// Calls a text lookup plug-in with one case's keys and queries and checks the
// answer column, every console line, and that the call left nothing behind.
inline void expectTextCase(const standin::Plugin& plugin, const TextCase& c) {
    SCOPED_TRACE(c.name);
    std::vector<mxArray*> inputs{makeCell(c.keys), makeCell(c.queries, c.queryRows)};
    standin::CallResult result = standin::call(plugin, 1, {inputs[0], inputs[1]});
    ASSERT_TRUE(result.ok) << result.errorId << ": " << result.errorMessage;
    ASSERT_EQ(result.outputs.size(), 1u);
    const mxArray* answers = result.outputs[0];
    EXPECT_EQ(mxGetClassID(answers), mxDOUBLE_CLASS);
    EXPECT_EQ(mxGetM(answers), c.answers.size());
    EXPECT_EQ(mxGetN(answers), 1u);
    const std::vector<double> got = doublesOf(answers);
    for (size_t r = 0; r < c.answers.size() && r < got.size(); ++r)
        EXPECT_TRUE(sameAnswer(got[r], c.answers[r])) << "row " << r << ": " << got[r];
    EXPECT_EQ(result.console, c.console);
    EXPECT_EQ(standin::textsLeftByLastCall(), 0u) << "texts not given back";
    destroyAll(result, inputs);
    expectNothingLeft(0);
}
