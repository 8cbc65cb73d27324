// The exceptions that the platform's file, picture and printer services raise.
// Every message names the file or device and says what went wrong, so that the application's
// default handler can show it as it stands.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be read or written ("Read beyond end of file", a failed open, ...).
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// A picture reader refused its input: not its format, damaged, truncated or too large.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// The printer could not begin, draw or end a document.
class EPrinter : public Exception {
public:
    using Exception::Exception;
};

// Raises EInOutError "<path>: <what>: <the system's words for error>", error being an errno value.
[[noreturn]] inline void RaiseIo(const std::string& path, const char* what, int error)
{
    throw EInOutError(path + ": " + what + ": " + std::strerror(error));
}
