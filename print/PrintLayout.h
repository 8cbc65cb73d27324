// The arithmetic of printing one picture: the orientation that suits it, the enlargement that nearly
// fills the printable page, and the rectangle it is drawn into: centred on the sheet, kept inside the
// printable page. Plain functions of sizes in pixels; they neither ask the printer nor draw.
#pragma once

#include "platform/printing/Printer.h"

#include <functional>

struct TPrintSize {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TPrintSize&, const TPrintSize&) = default;
};

// The enlargement stops at the page size less this margin, taken once from each direction.
inline constexpr int kPrintMargin = 400;
inline constexpr double kPrintGrowth = 1.1;  // per pass

// Landscape when the picture is wider than high; a square one prints portrait.
TPrinterOrientation OrientationFor(TPrintSize picture);

struct TEnlargement {
    TPrintSize Size;
    int Passes = 0;
};

// Grows the picture by the factor while both sides are below the page size less the margin; the page
// size is asked anew in each test, as a printer property is. A picture whose sides are both below 10
// pixels would never grow under the factor, so it grows by at least one pixel a side in each pass.
TEnlargement Enlarge(TPrintSize picture, const std::function<TPrintSize()>& page);

// A size larger than the page in either direction, shrunk to fit it with its proportions kept; one
// that fits is returned as it is.
TPrintSize FitToPage(TPrintSize size, TPrintSize page);

// The rectangle of the given size centred on the sheet, where it lies inside the page; otherwise moved
// along each direction by the least that brings it inside. sheet is the whole sheet in the page's own
// device pixels (its Left and Top are the unprintable margins, negated); a page printable to the
// sheet's edges has the sheet {0, 0, width, height}, and there this is the page's centre.
TRect PlaceOnSheet(TPrintSize size, TPrintSize page, const TRect& sheet);

struct TPrintLayout {
    TEnlargement Enlargement;
    TRect Target;  // where the picture is drawn, always inside the page
};

TPrintLayout LayoutOnPage(TPrintSize picture, const std::function<TPrintSize()>& page, const TRect& sheet);
// On a page printable to the sheet's edges.
TPrintLayout LayoutOnPage(TPrintSize picture, TPrintSize page);
