// qindexTextRef.mexa64 (or .mexw64), loaded and called as the host does: the
// tests of every text lookup (textplugin_test.cpp).
#include "textplugin.h"

namespace {

INSTANTIATE_TEST_SUITE_P(qindexTextRef, TextPluginHost,
                         ::testing::Values(TextPlugin{"qindexTextRef", 0x0002020Au}));

}  // namespace
