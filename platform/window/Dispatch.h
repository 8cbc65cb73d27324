// How the layer's controls run their event handlers: through the dispatcher of the process, which
// takes any exception that leaves a handler and reports it, so that the program goes on. The
// application object installs itself as the dispatcher; ShowErrorBox is the report it makes by default.
// Platform use only: the program reaches the same through TApplication.
#pragma once

#include <functional>
#include <string>

class TDispatcher {
public:
    // Reports the message of an exception that left an event handler; must not throw.
    virtual void HandleException(const std::string& message) noexcept = 0;

protected:
    TDispatcher() = default;
    ~TDispatcher() = default;
    TDispatcher(const TDispatcher&) = default;
    TDispatcher& operator=(const TDispatcher&) = default;
};

// The dispatcher of this process, or nullptr to take it away again.
void SetDispatcher(TDispatcher* dispatcher);

// Runs one event handler; an exception that escapes it goes to the dispatcher (to an error box while
// there is none).
void Dispatch(const std::function<void()>& handler) noexcept;

// The plain words that title the program's boxes. Qt's platform plugins show each with the
// application's title after it, an em dash between, so that no box bears the main window's very
// caption, which some desktops then number ("Frimble Colouring Pictures <2>").
inline constexpr const char* kErrorBoxTitle = "Error";
inline constexpr const char* kMessageBoxTitle = "Information";

// A modal error box with the title over the message.
void ShowErrorBox(const std::string& title, const std::string& message);
