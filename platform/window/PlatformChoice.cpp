#include "platform/window/PlatformChoice.h"

#include <cstdlib>
#include <sstream>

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

}  // namespace

std::string PlatformToAskFor(const TDesktopSession& session)
{
    if (!session.ChosenPlatform.empty() || session.X11Display.empty())
        return "";
    return NamesDesktop(session.CurrentDesktop, "GNOME") ? "xcb" : "";
}

TDesktopSession DesktopSessionOfThisProcess()
{
    return {Environment("QT_QPA_PLATFORM"), Environment("XDG_CURRENT_DESKTOP"), Environment("DISPLAY")};
}
