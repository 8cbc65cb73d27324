#include "tools/Report.h"

#include "tools/Escaping.h"

#include <cstdio>

void Say(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

namespace {

void PrintComplaint(const std::string& text)
{
    // Results and complaints reach a terminal in the order they happened.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", kToolName, text.c_str());
}

}  // namespace

void Complain(const std::string& file, const std::string& what) { PrintComplaint(ShownName(file) + ": " + what); }

void Complain(const std::string& message) { PrintComplaint(ShownName(message)); }

void ComplainUsage(const std::string& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kToolName, what.c_str(), kToolName);
}
