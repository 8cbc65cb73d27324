// What a printed sheet must show, whatever printer it came from: the whole picture, centred on the
// sheet, inside the printable area that the queue's PPD gives and nothing in its unprintable margins,
// nearly filling it, in its own orientation and proportions.
#pragma once

#include "PdfPage.h"

#include <string>
#include <vector>

// The sheet's printable area in points, from the ImageableArea of size in the PPD: left, bottom,
// right, top on the portrait sheet. Empty when the PPD has none for size.
std::vector<double> ImageableArea(const std::string& ppd, const std::string& size);

// Checks (as gtest expectations) that sheet, rendered at dpi, holds a picture of pictureWidth x
// pictureHeight whole: nothing on the sheet's edges, inside area (as ImageableArea gives it, turned
// when the sheet lies landscape) with nothing outside it, margins left and right, top and bottom equal
// within 1 % of the sheet where it fits inside the area so (else against the wider margin), filling at least 85 % of
// the area on its limiting side, the picture's long side along the sheet's long side.
void ExpectWholePictureOnSheet(const TRaster& sheet, double dpi, const std::vector<double>& area, int pictureWidth,
                               int pictureHeight);
