// The one table of picture formats: one row per format with its name, extensions, reader, the bytes
// its files start with, and whether a picture it reads is shown with transparency. The picture
// holder chooses a reader from it by file extension, the decoders by name, and the collection offers
// a file to its named rows in the table's order. Adding a format is one row in PictureFormats.cpp.
#pragma once

#include "platform/pixels/Graphic.h"

#include <memory>
#include <string_view>
#include <vector>

struct TPictureFormat {
    std::vector<std::string_view> extensions;  // lower case, without the dot; the first names the reader
    std::unique_ptr<TGraphic> (*create)();
    std::string_view name = {};       // "PNG", "GIF", "JPEG"; empty for a reader installed alone
    std::string_view signature = {};  // the bytes every file of the format starts with
    bool showsTransparent = false;    // a picture it reads is shown with the view's transparent display on
};

const std::vector<TPictureFormat>& PictureFormats();

// Puts format first in the table, so that it takes the extensions it names from any format
// registered before. Test builds put a misbehaving reader here; call it before the decoders start
// (they inherit the table) and before any thread.
void InstallPictureFormat(TPictureFormat format);

// The format registered for an extension ("png", ".PNG", "jpeg" ...), ignoring letter case;
// nullptr when none is.
const TPictureFormat* FindPictureFormat(std::string_view extension);
