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

// Runs one event handler; an exception that escapes it goes to the dispatcher (to an untitled error
// box while there is none).
void Dispatch(const std::function<void()>& handler) noexcept;

// A modal error box with the title over the message.
void ShowErrorBox(const std::string& title, const std::string& message);
