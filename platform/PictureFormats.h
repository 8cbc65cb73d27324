// The table of picture formats that the picture holder chooses from by file extension.
// Adding a format is one row in PictureFormats.cpp.
#pragma once

#include "platform/Graphic.h"

#include <memory>
#include <string_view>
#include <vector>

struct TPictureFormat {
    std::vector<std::string_view> extensions;  // lower case, without the dot
    std::unique_ptr<TGraphic> (*create)();
};

const std::vector<TPictureFormat>& PictureFormats();

// The format registered for an extension ("png", ".PNG", "jpeg" ...), ignoring letter case;
// nullptr when none is.
const TPictureFormat* FindPictureFormat(std::string_view extension);
