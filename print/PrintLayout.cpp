#include "print/PrintLayout.h"

#include <algorithm>
#include <cstdint>

namespace {

// Each product is formed in double precision and truncated at once.
int Grown(int side, bool atLeastOnePixel)
{
    const int grown = static_cast<int>(side * kPrintGrowth);
    return atLeastOnePixel ? std::max(grown, side + 1) : grown;
}

bool BelowLimits(TPrintSize size, TPrintSize page)
{
    return size.Width < page.Width - kPrintMargin && size.Height < page.Height - kPrintMargin;
}

}  // namespace

TPrinterOrientation OrientationFor(TPrintSize picture)
{
    return picture.Height < picture.Width ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
}

TEnlargement Enlarge(TPrintSize picture, const std::function<TPrintSize()>& page)
{
    const bool tiny = picture.Width < 10 && picture.Height < 10;
    TEnlargement result{picture, 0};
    while (BelowLimits(result.Size, page())) {
        result.Size = {Grown(result.Size.Width, tiny), Grown(result.Size.Height, tiny)};
        ++result.Passes;
    }
    return result;
}

TPrintSize FitToPage(TPrintSize size, TPrintSize page)
{
    const std::int64_t width = size.Width;
    const std::int64_t height = size.Height;
    if ((width <= page.Width && height <= page.Height) || width <= 0 || height <= 0 || page.Width <= 0 ||
        page.Height <= 0)
        return size;
    // The side that overshoots the page by the larger ratio sets the scale.
    if (width * page.Height >= height * page.Width)
        return {page.Width, static_cast<int>(std::max<std::int64_t>(1, height * page.Width / width))};
    return {static_cast<int>(std::max<std::int64_t>(1, width * page.Height / height)), page.Height};
}

TRect PlaceOnSheet(TPrintSize size, TPrintSize page, const TRect& sheet)
{
    // Along one direction: the sheet's centre, then the least move that keeps the picture on the page.
    // A picture larger than the page keeps its centre there and runs over both edges alike.
    const auto place = [](int side, int pageSide, int sheetStart, int sheetSide) {
        const int centred = sheetStart + sheetSide / 2 - side / 2;
        if (side > pageSide)
            return pageSide / 2 - side / 2;
        return std::clamp(centred, 0, pageSide - side);
    };
    const int left = place(size.Width, page.Width, sheet.Left, sheet.Width());
    const int top = place(size.Height, page.Height, sheet.Top, sheet.Height());
    return {left, top, left + size.Width, top + size.Height};
}

TPrintLayout LayoutOnPage(TPrintSize picture, const std::function<TPrintSize()>& page, const TRect& sheet)
{
    const TEnlargement enlargement = Enlarge(picture, page);
    const TPrintSize pageNow = page();
    return {enlargement, PlaceOnSheet(FitToPage(enlargement.Size, pageNow), pageNow, sheet)};
}

TPrintLayout LayoutOnPage(TPrintSize picture, TPrintSize page)
{
    return LayoutOnPage(
        picture, [page] { return page; }, TRect{0, 0, page.Width, page.Height});
}
