// TApplication: the application object. It owns Qt's application, carries the title shown on the task bar
// and after the title of every box, runs the message loop for the main form, and is the dispatcher of event
// handlers (Dispatch.h): an exception that leaves one is shown and the program goes on.
// There is one per process; Application() reaches it from the program.
#pragma once

#include "platform/base/Types.h"
#include "platform/window/Dispatch.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

class TApplication : public TDispatcher {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    std::string Title() const;
    void SetTitle(const std::string& title);

    // The name of the program's menu entry, without ".desktop". Desktop shells match a window to its
    // entry (and icon) by it: it becomes the Wayland app_id and the class of the X11 WM_CLASS. Set
    // before the first window is created.
    void SetDesktopFileName(const std::string& name);

    // The program's icon, from PNG resources of several sizes (":/assets/icon-16.png" ...).
    void SetIcon(const std::vector<std::string>& resourceNames);

    // Shows the main form in its window state and runs the message loop until it closes.
    int Run(TForm& mainForm);

    // Runs one event handler; an exception that escapes it goes to HandleException.
    void Dispatch(const std::function<void()>& handler) noexcept;
    // Reports the message of the exception being handled, titled kErrorBoxTitle.
    void HandleException(const std::string& message) noexcept override;

    // Who shows an exception's message. By default an error box; tests put a recorder here.
    using ExceptionReporter = std::function<void(const std::string& title, const std::string& message)>;
    void SetExceptionReporter(ExceptionReporter reporter);

    // Shows an informative message box, titled kMessageBoxTitle.
    void ShowMessage(const std::string& message);

    // Handles every event that is waiting, then returns (tests and long operations).
    void ProcessMessages();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The application object of this process; it must have been created.
TApplication& Application();

// The program takes no text of its own, so Qt's default input method (the compose-key plugin, loaded
// and set up before the first window) is left out: Qt is asked for none. An input method the user's
// session names (QT_IM_MODULE, as sessions set it for ibus or fcitx) is kept, for the print dialog's
// file name. Call before the application object is made, while no thread runs.
void LeaveOutTheDefaultInputMethod();
// What QT_IM_MODULE becomes for a session that sets it to named (nullptr where it is unset).
std::string InputMethodToAskFor(const char* named);

// Where libdbus looks for the session bus of this process when it has none named: the address in
// DBUS_SESSION_BUS_ADDRESS, the socket "bus" in XDG_RUNTIME_DIR, and else a dbus-launch program to
// autolaunch one, first in its own folder and then in each folder of PATH.
struct TSessionBusPlaces {
    std::string Address;     // DBUS_SESSION_BUS_ADDRESS, empty when unset
    std::string RuntimeDir;  // XDG_RUNTIME_DIR, empty when unset
    std::vector<std::string> LauncherFolders;
};

// Whether libdbus could find a session bus, or try to launch one, from those places.
bool SessionBusWithinReach(const TSessionBusPlaces& places);

// Where this process has no session bus and none can be launched, tells libdbus so, that it does not
// fork the process to try. Called first in main, before any thread starts (it sets the environment).
void LeaveOutAHopelessSessionBusLaunch();
