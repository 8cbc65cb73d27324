// How the tool speaks: results on standard output, one line per failure on standard error in the form
// "frimble-pictures: FILE: what is wrong", and the exit statuses the commands return. Names in these
// lines are shown as Escaping.h's ShownName writes them, so that each message stays one line.
// Each command keeps its own tally of failures; nothing here decides what counts as one.
#pragma once

#include <string>

inline constexpr const char* kToolName = "frimble-pictures";

inline constexpr int kExitSuccess = 0;     // everything asked for was done
inline constexpr int kExitSomeFailed = 1;  // at least one file failed (or, for check, will not show)
inline constexpr int kExitUsage = 2;       // the command line itself was wrong

// One line of results on standard output, as it is given: the caller shows the names in it.
void Say(const std::string& line);
// "frimble-pictures: <file>: <what>" on standard error; file is shown, what is given as it is.
void Complain(const std::string& file, const std::string& what);
// "frimble-pictures: <message>", for messages that already name their file (our exceptions' texts);
// the whole message is shown as a name is.
void Complain(const std::string& message);
// A usage error of command (empty: of the command line as a whole), with the hint where its help is;
// what is given as it is.
void ComplainUsage(const std::string& command, const std::string& what);
