// The arithmetic of printing one picture: the orientation that suits it, the enlargement that nearly
// fills the printable page, and the centred rectangle it is drawn into, kept inside the page. Plain
// functions of sizes in pixels; they neither ask the printer nor draw.
#pragma once

#include "platform/Printer.h"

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

// The rectangle of the given size centred on the page.
TRect CentredRect(TPrintSize size, TPrintSize page);

// A rectangle larger than the page in either direction, shrunk to fit it with its proportions kept and
// centred again; one that fits is returned as it is.
TRect FitToPage(const TRect& rect, TPrintSize page);

struct TPrintLayout {
    TEnlargement Enlargement;
    TRect Target;  // where the picture is drawn, always inside the page
};

TPrintLayout LayoutOnPage(TPrintSize picture, const std::function<TPrintSize()>& page);
TPrintLayout LayoutOnPage(TPrintSize picture, TPrintSize page);
