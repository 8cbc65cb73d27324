/*
 * Renders PDF pages with poppler's C++ interface into 8-bit RGB samples. PreparePdfReading
 * silences poppler and initialises fontconfig, and PdfReadableFolders lists the folders the
 * renderer may read; both are called before confinement. While a TPdfBook lives, poppler's
 * messages go into its lastError_, so a refusal can carry poppler's last complaint. RenderPage
 * takes its resolution from the page size through DotsPerInchFor and ResolutionFor, then turns
 * poppler's ARGB image into RGB.
 */
#include "platform/convert/PdfPages.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Limits.h"

#include <fontconfig/fontconfig.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

void KeepError(const std::string& message, void* closure)
{
    if (closure != nullptr)
        *static_cast<std::string*>(closure) = message;
}

void IgnoreError(const std::string&, void*) {}

std::string Reason(const std::string& what, const std::string& lastError)
{
    return lastError.empty() ? what : what + ": " + lastError;
}

// The resolution at which a page of these points fits the bounds, at most kPageDotsPerInch.
double DotsPerInchFor(double widthPoints, double heightPoints)
{
    // First the longest side is kept below kMaxConvertedSide pixels, then the area below
    // kMaxConvertedPixels; the +1 per side allows for a partial pixel, and the square root scales
    // both sides together, less a 0.999 margin. E.g. a page at four times the pixel bound has its
    // resolution halved, then times 0.999.
    const double longest = std::max(widthPoints, heightPoints);
    double dpi = kPageDotsPerInch;
    if (longest / 72.0 * dpi > static_cast<double>(kMaxConvertedSide) - 1)
        dpi = (static_cast<double>(kMaxConvertedSide) - 1) * 72.0 / longest;
    const double pixels = (widthPoints / 72.0 * dpi + 1) * (heightPoints / 72.0 * dpi + 1);
    if (pixels > static_cast<double>(kMaxConvertedPixels))
        dpi *= std::sqrt(static_cast<double>(kMaxConvertedPixels) / pixels) * 0.999;
    return dpi;
}

// Paper sizes in millimetres. Writers round a page of these sizes to whole points (A4 as 595 x 842)
// or not (595.276 x 841.89); within a point of one, a page is rendered at the paper's own size in
// pixels, so that every A4 page comes out 2480 x 3508 whoever wrote it.
struct TPaper {
    double WidthMm;
    double HeightMm;
};
constexpr TPaper kPapers[] = {{297, 420}, {210, 297}, {148, 210}, {215.9, 279.4}, {215.9, 355.6}};

// The resolutions across and down for a page of these points.
std::pair<double, double> ResolutionFor(double widthPoints, double heightPoints)
{
    const double dpi = DotsPerInchFor(widthPoints, heightPoints);
    // A resolution already lowered by the bounds is kept as it is; matching to a paper size
    // happens only at the full resolution.
    if (dpi < kPageDotsPerInch)
        return {dpi, dpi};
    for (const TPaper& paper : kPapers) {
        for (const bool turned : {false, true}) {
            const double w = (turned ? paper.HeightMm : paper.WidthMm) / 25.4 * 72.0;
            const double h = (turned ? paper.WidthMm : paper.HeightMm) / 25.4 * 72.0;
            // The turned case matches landscape pages; both sides must lie within a point of the
            // paper's exact size.
            if (std::abs(w - widthPoints) < 1.0 && std::abs(h - heightPoints) < 1.0) {
                const double across = std::round(w / 72.0 * dpi);
                const double down = std::round(h / 72.0 * dpi);
                // Each direction gets its own resolution so that the page's points come to the
                // paper's rounded pixel count; e.g. pages of 595 x 842 and 595.276 x 841.89 points
                // come out the same size in pixels.
                return {across * 72.0 / widthPoints, down * 72.0 / heightPoints};
            }
        }
    }
    return {dpi, dpi};
}

}  // namespace

void PreparePdfReading()
{
    // Errors are dropped until a book collects them; FcInit loads fontconfig's configuration while
    // files can still be opened.
    poppler::set_debug_error_function(IgnoreError, nullptr);
    FcInit();
}

std::vector<std::string> PdfReadableFolders()
{
    // poppler's data folder, then every font, cache and configuration folder fontconfig reports;
    // under Landlock these are the only readable folders.
    std::vector<std::string> folders = {"/usr/share/poppler"};
    FcConfig* config = FcConfigGetCurrent();
    for (FcStrList* list : {FcConfigGetFontDirs(config), FcConfigGetCacheDirs(config), FcConfigGetConfigDirs(config)}) {
        if (list == nullptr)
            continue;
        while (const FcChar8* folder = FcStrListNext(list))
            folders.emplace_back(reinterpret_cast<const char*>(folder));
        FcStrListDone(list);
    }
    return folders;
}

TPdfBook::TPdfBook(std::span<const std::uint8_t> bytes)
{
    // poppler's messages now land in lastError_, which therefore has to outlive every poppler call
    // made through this book.
    poppler::set_debug_error_function(KeepError, &lastError_);
    // poppler takes the length as an int, so a larger input is refused before the cast could wrap.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw EInvalidGraphic("too large a PDF");
    document_.reset(poppler::document::load_from_raw_data(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<int>(bytes.size())));
    if (!document_)
        throw EInvalidGraphic(Reason("not a PDF that can be read", lastError_));
    if (document_->is_locked())
        throw EInvalidGraphic("the PDF is locked with a password");
    if (document_->pages() < 1)
        throw EInvalidGraphic("the PDF has no pages");
}

// Points poppler back at IgnoreError so it never writes into the destroyed lastError_.
TPdfBook::~TPdfBook() { poppler::set_debug_error_function(IgnoreError, nullptr); }

int TPdfBook::PageCount() const { return document_->pages(); }

TConvertedPixels TPdfBook::RenderPage(int number) const
{
    // Cleared so that a refusal carries only this page's complaint.
    lastError_.clear();
    // Pages count from 1 here and from 0 in poppler.
    const std::unique_ptr<poppler::page> page(document_->create_page(number - 1));
    if (!page)
        throw EInvalidGraphic(Reason("page " + std::to_string(number) + " cannot be read", lastError_));
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    // The test is negated so that NaN sizes, whose comparisons are all false, are refused too.
    if (!(box.width() > 0 && box.height() > 0 && std::isfinite(box.width()) && std::isfinite(box.height())))
        throw EInvalidGraphic("page " + std::to_string(number) + " has no size");
    const auto [across, down] = ResolutionFor(box.width(), box.height());

    poppler::page_renderer renderer;
    // Transparent areas come out white, since the alpha byte is dropped below.
    renderer.set_paper_color(0xFFFFFFFF);
    renderer.set_render_hint(poppler::page_renderer::antialiasing);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    const poppler::image image = renderer.render_page(page.get(), across, down);
    if (!image.is_valid() || image.width() <= 0 || image.height() <= 0)
        throw EInvalidGraphic(Reason("page " + std::to_string(number) + " cannot be rendered", lastError_));

    // Each pixel comes as a 32-bit ARGB word in the machine's own byte order.
    TConvertedPixels pixels;
    pixels.Width = image.width();
    pixels.Height = image.height();
    pixels.Channels = 3;
    pixels.Samples.resize(pixels.BytesPerRow() * static_cast<std::size_t>(pixels.Height));
    const auto* data = reinterpret_cast<const std::uint8_t*>(image.const_data());
    std::uint8_t* out = pixels.Samples.data();
    for (int y = 0; y < pixels.Height; ++y) {
        // Rows advance by bytes_per_row, which may exceed four bytes per pixel of width.
        const std::uint8_t* row = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.bytes_per_row());
        for (int x = 0; x < pixels.Width; ++x, row += 4) {
            std::uint32_t argb = 0;
            // Copying into a word reads it in host byte order with no unaligned access, so the
            // shifts take red, green and blue on any machine.
            std::memcpy(&argb, row, sizeof argb);
            *out++ = static_cast<std::uint8_t>(argb >> 16);
            *out++ = static_cast<std::uint8_t>(argb >> 8);
            *out++ = static_cast<std::uint8_t>(argb);
        }
    }
    return pixels;
}
