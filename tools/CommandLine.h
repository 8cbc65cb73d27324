// The tool's command line: one table of its commands with their arguments and options, the help
// written from that table, and the parse that hands a command plain paths (Commands.h). Names are
// bytes and need not be UTF-8: each argument is passed on exactly as it came.
#pragma once

#include <string>
#include <vector>

// arguments[0] is the program as it was started; returns the exit status (Report.h).
int RunCommandLine(const std::vector<std::string>& arguments);
