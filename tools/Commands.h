// The tool's four commands, called by main() once the command line has been parsed. Each takes plain
// paths, reports as Report.h says and returns the exit status. None of them needs a window system.
#pragma once

#include "platform/convert/PageSelection.h"

#include <string>
#include <vector>

// Conceals each picture into dataFolder as NAME.rzz, or as "Splashscreen.rzz" when splash is set
// (then files holds one path). Never replaces a file; a crash leaves no half-written ".rzz" file.
// A PDF book's pages (those picked, or all) become "NAME - page 03.rzz"; WebP, HEIF and AVIF are
// converted to PNG; a converted picture whose name is taken gets a number, and a file that fails
// leaves nothing of itself in dataFolder.
int AddPictures(const std::string& dataFolder, bool splash, const TPageSelection& pages,
                const std::vector<std::string>& files);

// Lists what the program will show from dataFolder, in its order, and says why each other file will
// not show. Changes nothing: the renames the program would make at its next start are only reported.
int CheckCollection(const std::string& dataFolder);

// Conceals plain pictures where they are, under their own names.
int ConcealPictures(const std::vector<std::string>& files);

// Writes the plain picture that a concealed file holds to out (or into out, when it is a folder).
// An out whose extension does not fit the picture's format is refused, or with rename given, gets the
// format's extension instead.
int ExportPicture(const std::string& file, const std::string& out, bool rename);
