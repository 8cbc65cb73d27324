// The sample collection: each page's name (its file name without extension), its orientation,
// the file format it ships in, and the routine that draws it. Adding a page is one row in
// PictureCatalogue.cpp; this table neither renders nor writes anything.
#pragma once

#include "data/PictureFormat.h"

#include <span>
#include <string_view>

class Canvas;

enum class PageOrientation { Portrait, Landscape };

struct PictureEntry {
    std::string_view name;
    PageOrientation orientation;
    PictureFormat format;
    void (*draw)(Canvas&);
};

std::span<const PictureEntry> SampleCollection();
