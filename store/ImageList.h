// TImageList: the picture collection, the full paths of the concealed picture files in the data
// folder. Built once: ".gif" and ".png" files are taken in by renaming them to ".rzz" (never over an
// existing file), then every ".rzz" entry is listed in directory order, "Splashscreen.rzz" first.
#pragma once

#include "platform/base/StringList.h"

#include <string>

class TImageList : public TStringList {
public:
    // The data folder beside the running executable.
    TImageList();
    // A given data folder, with its trailing separator.
    explicit TImageList(const std::string& dataFolder);
};

// The folder of the running executable, then "Data" and a separator.
std::string DataFolder();
