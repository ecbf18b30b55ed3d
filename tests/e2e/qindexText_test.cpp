// qindexText.mexa64 (or .mexw64), loaded and called as the host does: the
// tests of every text lookup (textplugin_test.cpp), and the cases of its
// 16-byte key field.
#include "textplugin.h"


namespace {

INSTANTIATE_TEST_SUITE_P(qindexText, TextPluginHost,
                         ::testing::Values(TextPlugin{"qindexText", 0x0002017Au}));

TEST(QindexTextHost, AnswersTheFieldWidthCasesWithTheirConsoleLines) {
    standin::Plugin plugin = loadPlugin("qindexText");
    ASSERT_NE(plugin.gateway, nullptr);
    for (const TextCase& c : qindexTextWidthCases()) expectTextCase(plugin, c);
    standin::unload(&plugin);
}

}  // namespace
