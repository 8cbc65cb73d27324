// Renders one page of the collection into a grey picture of any pixel size: the page's logical
// drawing is scaled to fit and centred, and turned a quarter when the pixel size has the other
// orientation. It does not encode or write files.
#pragma once

#include "data/PictureCatalogue.h"

#include <QImage>
#include <QSize>

// The page's pixel size when none is asked for: A4 at 150 dpi in the page's own orientation.
QSize DefaultPageSize(PageOrientation orientation);

QImage RenderPage(const PictureEntry& entry, QSize pixelSize);
