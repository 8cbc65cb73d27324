#include "platform/window/PlatformChoice.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string_view>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): nothing sets the environment now
    return value != nullptr ? value : "";
}

bool NamesDesktop(const std::string& desktops, const std::string& desktop)
{
    std::istringstream list(desktops);
    for (std::string name; std::getline(list, name, ':');)
        if (name == desktop)
            return true;
    return false;
}

// As Qt reads its "-platform" option: with one dash or two, and a value after it.
bool NamesPlatform(int argc, const char* const* argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform")
            return true;
    }
    return false;
}

// Whether mutter's experimental features, in GNOME's settings, include its fractional scales. False
// where mutter's settings are not installed (asking GSettings for an unknown schema ends the process).
bool MutterLaysOutInLogicalPixels()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source != nullptr ? g_settings_schema_source_lookup(source, "org.gnome.mutter", TRUE) : nullptr;
    if (schema == nullptr || g_settings_schema_has_key(schema, "experimental-features") == FALSE) {
        if (schema != nullptr)
            g_settings_schema_unref(schema);
        return false;
    }
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    gchar** features = g_settings_get_strv(settings, "experimental-features");
    bool logical = false;
    for (gchar** feature = features; *feature != nullptr; ++feature)
        logical = logical || std::strcmp(*feature, "scale-monitor-framebuffer") == 0;
    g_strfreev(features);
    g_object_unref(settings);
    g_settings_schema_unref(schema);
    return logical;
}

}  // namespace

std::string PlatformToAskFor(const TDesktopSession& session)
{
    if (!session.ChosenPlatform.empty() || session.PlatformArgument || session.X11Display.empty() ||
        session.MonitorsInLogicalPixels)
        return "";
    return NamesDesktop(session.CurrentDesktop, "GNOME") ? "xcb" : "";
}

TDesktopSession DesktopSessionOfThisProcess(int argc, const char* const* argv)
{
    TDesktopSession session{Environment("QT_QPA_PLATFORM"), NamesPlatform(argc, argv),
                            Environment("XDG_CURRENT_DESKTOP"), Environment("DISPLAY")};
    // GSettings costs some milliseconds and a bus connection: asked only under GNOME, where it decides.
    if (!PlatformToAskFor(session).empty())
        session.MonitorsInLogicalPixels = MutterLaysOutInLogicalPixels();
    return session;
}

TQtArguments::TQtArguments(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        texts_.emplace_back(argv[i]);
    if (const std::string platform = PlatformToAskFor(DesktopSessionOfThisProcess(argc, argv)); !platform.empty()) {
        texts_.emplace_back("-platform");
        texts_.push_back(platform);
    }
    std::transform(texts_.begin(), texts_.end(), std::back_inserter(pointers_),
                   [](std::string& text) { return text.data(); });
    pointers_.push_back(nullptr);
    count_ = static_cast<int>(texts_.size());
}
