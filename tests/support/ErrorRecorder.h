// Swaps the application's error box for a recorder for as long as it lives, so that a test sees the
// messages the user would have been shown.
#pragma once

#include "platform/window/Application.h"

#include <string>
#include <vector>

class ErrorRecorder {
public:
    struct Error {
        std::string title;
        std::string message;
    };

    ErrorRecorder()
    {
        Application().SetExceptionReporter([this](const std::string& title, const std::string& message) {
            errors.push_back({title, message});
        });
    }
    ~ErrorRecorder() { Application().SetExceptionReporter(nullptr); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    std::vector<Error> errors;
};
