// Reading what a driverless IPP printer received: the first page of a PWG raster file (PWG 5102.4),
// its header's sheet size and resolution, and its pixels in grey, and the number of pages, for the same checks a
// printed PDF gets (PdfPage.h).
#pragma once

#include "PdfPage.h"

#include <string>

struct TPwgPage {
    int WidthPt = 0;  // the sheet, in points, as the header's PageSize gives it
    int HeightPt = 0;
    int DpiX = 0;
    int DpiY = 0;
    TRaster Grey;  // the page's pixels, 0 black, 255 white
};

// Raises std::runtime_error when the file is not a PWG raster with a page this can read (1 or 8 bit
// grey, 8 bit RGB).
TPwgPage ReadPwgPage(const std::string& path);

// The pages in the file, each a sheet the printer prints; raises as ReadPwgPage does.
int PwgPageCount(const std::string& path);
