// Which of Qt's platform plugins the program asks for, chosen before the application object is made.
// GNOME Shell draws the title bars of X clients as it draws every other window's (a double click
// maximizes or restores); Qt 6.4's own Wayland title bar does neither. Under GNOME the program runs
// through Xwayland where the shell shows X clients as sharp as Wayland ones; elsewhere Qt chooses.
#pragma once

#include <string>
#include <vector>

// What the session and the command line say, from the process's environment and arguments.
struct TDesktopSession {
    std::string ChosenPlatform;     // QT_QPA_PLATFORM, empty where unset
    bool PlatformArgument = false;  // "-platform NAME" (or "--platform NAME") on the command line
    std::string CurrentDesktop;     // XDG_CURRENT_DESKTOP, a list such as "ubuntu:GNOME"
    std::string X11Display;         // DISPLAY, empty where unset
    // GNOME's fractional scales are on (mutter's experimental feature "scale-monitor-framebuffer"):
    // mutter lays monitors out in logical pixels and shows X clients drawn at scale 1 enlarged,
    // blurred, while Wayland clients draw at the monitor's scale.
    bool MonitorsInLogicalPixels = false;
};

// The plugin to ask Qt for: "xcb" under GNOME unless the user chose a platform, there is no X
// display, or the shell would enlarge an X client; "" to leave the choice to Qt.
std::string PlatformToAskFor(const TDesktopSession& session);

// The session of this process, with its arguments. Mutter's setting is read only where it decides.
TDesktopSession DesktopSessionOfThisProcess(int argc, const char* const* argv);

// The program's arguments as Qt's application is given them: "-platform NAME" added where this
// process's session asks for a plugin. Qt keeps pointers into them: they outlive the application.
class TQtArguments {
public:
    TQtArguments(int argc, char** argv);
    TQtArguments(const TQtArguments&) = delete;
    TQtArguments& operator=(const TQtArguments&) = delete;

    int& Count() { return count_; }  // Qt takes out what it reads
    char** Values() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
    int count_ = 0;
};
