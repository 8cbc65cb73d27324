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

TRect CentredRect(TPrintSize size, TPrintSize page)
{
    const int left = page.Width / 2 - size.Width / 2;
    const int top = page.Height / 2 - size.Height / 2;
    return {left, top, left + size.Width, top + size.Height};
}

TRect FitToPage(const TRect& rect, TPrintSize page)
{
    const std::int64_t width = rect.Width();
    const std::int64_t height = rect.Height();
    if ((width <= page.Width && height <= page.Height) || width <= 0 || height <= 0 || page.Width <= 0 ||
        page.Height <= 0)
        return rect;
    // The side that overshoots the page by the larger ratio sets the scale.
    TPrintSize fitted;
    if (width * page.Height >= height * page.Width)
        fitted = {page.Width, static_cast<int>(std::max<std::int64_t>(1, height * page.Width / width))};
    else
        fitted = {static_cast<int>(std::max<std::int64_t>(1, width * page.Height / height)), page.Height};
    return CentredRect(fitted, page);
}

TPrintLayout LayoutOnPage(TPrintSize picture, const std::function<TPrintSize()>& page)
{
    const TEnlargement enlargement = Enlarge(picture, page);
    const TPrintSize pageNow = page();
    return {enlargement, FitToPage(CentredRect(enlargement.Size, pageNow), pageNow)};
}

TPrintLayout LayoutOnPage(TPrintSize picture, TPrintSize page)
{
    return LayoutOnPage(picture, [page] { return page; });
}
