// The program asks Qt for no input method of its own, and keeps the one a user's session names.
#include "platform/window/Application.h"

#include <gtest/gtest.h>

namespace {

struct InputMethodCase {
    const char* named;  // QT_IM_MODULE as the session sets it; nullptr: unset
    const char* asked;  // what the program asks Qt for
};

class InputMethodTest : public ::testing::TestWithParam<InputMethodCase> {};

TEST_P(InputMethodTest, TheSessionsOwnIsKeptAndNoneIsTheDefault)
{
    EXPECT_EQ(InputMethodToAskFor(GetParam().named), GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(Sessions, InputMethodTest,
                         ::testing::Values(InputMethodCase{nullptr, "none"}, InputMethodCase{"", "none"},
                                           InputMethodCase{"ibus", "ibus"}, InputMethodCase{"fcitx", "fcitx"},
                                           InputMethodCase{"compose", "compose"}));

}  // namespace
