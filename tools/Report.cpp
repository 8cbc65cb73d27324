#include "tools/Report.h"

#include <cstdio>

void Say(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

void Complain(const std::string& file, const std::string& what) { Complain(file + ": " + what); }

void Complain(const std::string& message)
{
    // Results and complaints reach a terminal in the order they happened.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", kToolName, message.c_str());
}

void ComplainUsage(const std::string& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kToolName, what.c_str(), kToolName);
}

std::string ShellQuoted(const std::string& word)
{
    const bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789_-+./=:,@%") == std::string::npos;
    if (plain)
        return word;
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
