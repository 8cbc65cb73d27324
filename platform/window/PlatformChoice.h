// Which of Qt's platform plugins the program asks for, chosen before the application object is made.
// GNOME draws the title bars of X clients itself, while Qt 6.4's own Wayland title bar neither
// maximizes on a double click nor looks like GNOME's: under GNOME the program runs through Xwayland,
// unless the user chose a platform (QT_QPA_PLATFORM) or there is no X display. Elsewhere Qt chooses.
#pragma once

#include <string>

// What the session says, from its environment; empty where unset.
struct TDesktopSession {
    std::string ChosenPlatform;  // QT_QPA_PLATFORM
    std::string CurrentDesktop;  // XDG_CURRENT_DESKTOP, a list such as "ubuntu:GNOME"
    std::string X11Display;      // DISPLAY
};

// The plugin to ask Qt for, "xcb", or "" to leave the choice to Qt.
std::string PlatformToAskFor(const TDesktopSession& session);

// The session of this process.
TDesktopSession DesktopSessionOfThisProcess();
