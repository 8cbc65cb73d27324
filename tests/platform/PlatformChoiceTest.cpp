// Which platform the program asks Qt for: through Xwayland under GNOME, whose shell then draws the
// title bar, unless the user chose one or the shell would enlarge an X client; Qt's choice elsewhere.
#include "platform/window/PlatformChoice.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct TPlatformCase {
    const char* what;
    TDesktopSession session;
    const char* asked;
};

void PrintTo(const TPlatformCase& c, std::ostream* os) { *os << c.what; }

class PlatformChoice : public ::testing::TestWithParam<TPlatformCase> {};

TEST_P(PlatformChoice, XcbUnderGnomeUnlessTheUserChose)
{
    EXPECT_EQ(PlatformToAskFor(GetParam().session), GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, PlatformChoice,
    ::testing::Values(TPlatformCase{"Gnome", {"", false, "GNOME", ":0"}, "xcb"},
                      TPlatformCase{"UbuntuGnome", {"", false, "ubuntu:GNOME", ":0"}, "xcb"},
                      TPlatformCase{"GnomeClassic", {"", false, "GNOME-Classic:GNOME", ":1"}, "xcb"},
                      TPlatformCase{"GnomeUserChoseWayland", {"wayland", false, "GNOME", ":0"}, ""},
                      TPlatformCase{"GnomeUserChoseXcb", {"xcb", false, "GNOME", ":0"}, ""},
                      TPlatformCase{"GnomePlatformOnTheCommandLine", {"", true, "GNOME", ":0"}, ""},
                      TPlatformCase{"GnomeWithoutXwayland", {"", false, "GNOME", ""}, ""},
                      TPlatformCase{"GnomeWithFractionalScales", {"", false, "GNOME", ":0", true}, ""},
                      TPlatformCase{"KdeWithFractionalScales", {"", false, "KDE", ":0", true}, ""},
                      TPlatformCase{"Kde", {"", false, "KDE", ":0"}, ""},
                      TPlatformCase{"NotGnomeButNamedAlike", {"", false, "GNOME-Flashback-like", ":0"}, ""},
                      TPlatformCase{"NoDesktopNamed", {"", false, "", ":0"}, ""}),
    [](const ::testing::TestParamInfo<TPlatformCase>& caseInfo) { return std::string(caseInfo.param.what); });

struct TArgumentsCase {
    const char* what;
    std::vector<const char*> arguments;
    bool platformArgument;
};

void PrintTo(const TArgumentsCase& c, std::ostream* os) { *os << c.what; }

class PlatformArgument : public ::testing::TestWithParam<TArgumentsCase> {};

// Qt takes "-platform NAME" with one dash or two; a "-platform" with nothing after it chooses nothing.
TEST_P(PlatformArgument, IsReadAsQtReadsIt)
{
    const std::vector<const char*>& arguments = GetParam().arguments;
    EXPECT_EQ(DesktopSessionOfThisProcess(static_cast<int>(arguments.size()), arguments.data()).PlatformArgument,
              GetParam().platformArgument);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, PlatformArgument,
    ::testing::Values(TArgumentsCase{"None", {"frimble"}, false},
                      TArgumentsCase{"OneDash", {"frimble", "-platform", "wayland"}, true},
                      TArgumentsCase{"TwoDashes", {"frimble", "--platform", "xcb"}, true},
                      TArgumentsCase{"AfterOthers", {"frimble", "-style", "fusion", "-platform", "wayland"}, true},
                      TArgumentsCase{"WithoutAValue", {"frimble", "-platform"}, false},
                      TArgumentsCase{"TheProgramsOwnName", {"-platform", "x"}, false},
                      TArgumentsCase{"AnotherOption", {"frimble", "-platformtheme", "gtk3"}, false}),
    [](const ::testing::TestParamInfo<TArgumentsCase>& caseInfo) { return std::string(caseInfo.param.what); });

// The environment of one case, set for the case's length and put back after it.
class TScopedEnvironment {
public:
    TScopedEnvironment(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))  // NOLINT(concurrency-mt-unsafe): the test runs alone
            old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);  // NOLINT(concurrency-mt-unsafe)
        else
            unsetenv(name);  // NOLINT(concurrency-mt-unsafe)
    }
    ~TScopedEnvironment()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
        else
            unsetenv(name_);  // NOLINT(concurrency-mt-unsafe)
    }
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Mutter's experimental features in GNOME's settings, kept in memory for the test's process alone;
// false where mutter's settings are not installed.
bool SetMutterFeatures(const std::vector<const char*>& features)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source != nullptr ? g_settings_schema_source_lookup(source, "org.gnome.mutter", TRUE) : nullptr;
    if (schema == nullptr)
        return false;
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    std::vector<const char*> list = features;
    list.push_back(nullptr);
    const bool set = g_settings_set_strv(settings, "experimental-features", list.data()) != FALSE;
    g_object_unref(settings);
    g_settings_schema_unref(schema);
    return set;
}

// What Qt's application is given: the program's arguments as they came, then the platform this
// process's session asks for, and a null after the last. GNOME's settings are read as they are.
TEST(QtArguments, AreTheProgramsOwnThenThePlatformAskedFor)
{
    // Chosen once a process, at the first use of GSettings: the machine's own settings stay out.
    const TScopedEnvironment backend("GSETTINGS_BACKEND", "memory");
    struct TCase {
        const char* what;
        const char* chosenPlatform;
        std::vector<const char*> mutterFeatures;
        std::vector<std::string> expected;
    };
    const std::vector<TCase> cases = {
        {"GNOME, nothing chosen", nullptr, {}, {"frimble", "-style", "fusion", "-platform", "xcb"}},
        {"GNOME, the user chose Wayland", "wayland", {}, {"frimble", "-style", "fusion"}},
        {"GNOME with fractional scales", nullptr, {"scale-monitor-framebuffer"}, {"frimble", "-style", "fusion"}},
        {"GNOME with another feature", nullptr, {"kms-modifiers"}, {"frimble", "-style", "fusion", "-platform", "xcb"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetMutterFeatures(c.mutterFeatures)) << "mutter's settings (org.gnome.mutter) are not installed";
        const TScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "GNOME");
        const TScopedEnvironment display("DISPLAY", ":7");
        const TScopedEnvironment platform("QT_QPA_PLATFORM", c.chosenPlatform);
        char name[] = "frimble";
        char style[] = "-style";
        char fusion[] = "fusion";
        char* argv[] = {name, style, fusion, nullptr};
        TQtArguments arguments(3, argv);
        std::vector<std::string> given;
        for (int i = 0; i < arguments.Count(); ++i)
            given.emplace_back(arguments.Values()[i]);
        EXPECT_EQ(given, c.expected);
        EXPECT_EQ(arguments.Values()[arguments.Count()], nullptr);
    }
}

}  // namespace
