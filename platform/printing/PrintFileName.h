// The PDF file that Print to File offers: named after the picture on show, in a folder the user can
// write to at once (the documents folder where there is one, else the home folder). The dialog
// itself asks before it replaces a file of that name; nothing here looks at the file.
#pragma once

#include <string>

// "<folder>/<picture name>.pdf", or "<folder>/print.pdf" for a picture without a name. folder is
// documents when that is a folder this process may write into, else home.
std::string OfferedPdfFile(const std::string& pictureName, const std::string& documents, const std::string& home);
