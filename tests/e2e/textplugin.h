// The end-to-end tests every text lookup plug-in passes alike
// (textplugin_test.cpp), instantiated once per plug-in in its own test file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "hostcall.h"

// A text lookup plug-in of the toolbox folder: its function name, which also
// begins its error identifiers, and the release its .mexa64 must report.
struct TextPlugin {
    const char* name;
    uint32_t release;
};

inline void PrintTo(const TextPlugin& p, std::ostream* os) { *os << p.name; }

// Loads the parameter's plug-in once for its suite.
class TextPluginHost : public ::testing::TestWithParam<TextPlugin> {
protected:
    void SetUp() override {
        if (plugin.path.empty()) plugin = loadPlugin(GetParam().name);
        ASSERT_NE(plugin.gateway, nullptr);
    }
    void TearDown() override { standin::failAllocation(0); }
    static void TearDownTestSuite() { standin::unload(&plugin); }

    // The plug-in's error identifier for a reason, "name:reason".
    std::string id(const char* reason) const { return std::string(GetParam().name) + ":" + reason; }

    static standin::Plugin plugin;
};
