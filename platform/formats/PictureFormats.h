// The table of picture formats that the picture holder chooses from by file extension.
// Adding a format is one row in PictureFormats.cpp.
#pragma once

#include "platform/pixels/Graphic.h"

#include <memory>
#include <string_view>
#include <vector>

struct TPictureFormat {
    std::vector<std::string_view> extensions;  // lower case, without the dot
    std::unique_ptr<TGraphic> (*create)();
};

const std::vector<TPictureFormat>& PictureFormats();

// Puts format first in the table, so that it takes the extensions it names from any format
// registered before. Test builds put a misbehaving reader here; call it before the decoders start
// (they inherit the table) and before any thread.
void InstallPictureFormat(TPictureFormat format);

// The format registered for an extension ("png", ".PNG", "jpeg" ...), ignoring letter case;
// nullptr when none is.
const TPictureFormat* FindPictureFormat(std::string_view extension);
