// The tool's own words for what the readers and the file system report: giflib's messages, which
// speak of "the given file" where the reader was handed bytes, and sizes in bytes, which the tool
// gives in MB. The program's error box shows the readers' words as they are; a parent at a terminal
// reads these.
#pragma once

#include <string>

// reason with each known phrase put in the tool's words; anything else is left as it is.
std::string InToolWords(const std::string& reason);
