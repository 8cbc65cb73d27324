/*
 * Writes results to standard output and complaints, prefixed with the tool's name, to standard
 * error, flushing standard output first so that the two streams stay in order.
 */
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

// The whole message goes through ShownName, not just a file name.
void Complain(const std::string& message) { PrintComplaint(ShownName(message)); }

void ComplainUsage(const std::string& command, const std::string& what)
{
    std::fflush(stdout);
    // With command export, the hint reads "Try 'frimble-pictures export --help'"; with no command,
    // it reads "Try 'frimble-pictures --help'".
    const std::string prefix = command.empty() ? "" : command + ": ";
    const std::string help = command.empty() ? "" : command + " ";
    std::fprintf(stderr, "%s: %s%s\nTry '%s %s--help' for more information.\n", kToolName, prefix.c_str(), what.c_str(),
                 kToolName, help.c_str());
}
