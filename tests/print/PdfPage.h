// Looking at a printed PDF as a user would: its page count and the first page rasterised in grey by
// poppler's pdftoppm, with the box of its dark pixels and the darkest pixel outside a rectangle; and
// the pictures embedded in it, as poppler's pdfimages reads them.
#pragma once

#include "platform/printing/Printer.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TPdfInfo {
    int Pages = 0;
    double WidthPt = 0;  // size of the first page in points, as shown (rotation applied)
    double HeightPt = 0;
};

// Raises std::runtime_error when pdfinfo cannot read the file.
TPdfInfo ReadPdfInfo(const std::string& pdf);

struct TRaster {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Grey;  // row by row, 0 black, 255 white

    std::uint8_t At(int x, int y) const { return Grey[static_cast<std::size_t>(y) * Width + x]; }
};

// The first page at dpi dots per inch.
TRaster RasterisePdf(const std::string& pdf, int dpi);

// The smallest rectangle holding every pixel darker than level; none when the page is light all over.
std::optional<TRect> DarkBounds(const TRaster& raster, int level = 128);

// The darkest grey level outside rect (255 when every pixel there is white).
int DarkestOutside(const TRaster& raster, const TRect& rect);

// A rectangle in device pixels of the printable area, placed on the sheet at offset and brought to dpi.
TRect OnRaster(const TRect& deviceRect, int offsetLeft, int offsetTop, int deviceDpi, int dpi);

TRect Grown(const TRect& r, int by);

struct TPdfImage {
    std::string Colour;    // the colour space as pdfimages names it: "gray", "rgb", "index" ...
    std::string Encoding;  // "image" for pixels coded without loss (Flate), "jpeg" for DCT ...
    QImage Pixels;         // as stored, decoded by poppler, in RGB32
};

// Every image on the first page, in the order the page draws them.
std::vector<TPdfImage> ReadPdfImages(const std::string& pdf);
