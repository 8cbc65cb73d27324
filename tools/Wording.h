// The tool's words for what a picture file is (store/PictureCheck.h): "a plain PNG picture, 640 x 480",
// "damaged: PNG: cannot read the pixels: ...". Shared by the commands so each verdict reads the same
// everywhere; what a command then does about it is the command's own business.
#pragma once

#include "store/PictureCheck.h"

#include <string>

// "PNG, 640 x 480"
std::string DescribePicture(const TPictureSummary& picture);
// What is wrong with a file that is neither shown nor plain; for Shows and Plain, what it is. Readers'
// and the file system's words come in the tool's own (ReaderWords.h).
std::string DescribeVerdict(const TFileCheck& check);
// The usual extension of a format's files, with its dot: ".png", ".gif", ".jpg".
std::string ExtensionOf(const TPictureSummary& picture);
// Whether name ends in an extension of the picture's format, in any letter case (".jpeg" too).
bool ExtensionFits(const TPictureSummary& picture, const std::string& name);
// A folder with its trailing separator, as the store's paths are built; "" stands for the current one.
std::string WithSeparator(const std::string& folder);
