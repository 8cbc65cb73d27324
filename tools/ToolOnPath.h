// How the commands the tool suggests name the tool itself, so that each works as printed: by its name
// when the shell, searching PATH, finds this very executable under it (an installed tool reached
// through a link in a PATH folder counts), and by its full path otherwise (a build tree, or another
// frimble-pictures earlier on PATH).
#pragma once

#include <string>

std::string ToolCommandName();
