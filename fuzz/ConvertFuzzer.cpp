// libFuzzer target for one of the converter's readers (FUZZ_FORMAT: "pdf", "webp" or "heif"), run
// in-process as the converter runs it once confined: read, simplify, encode as PNG. A PDF's first two
// pages are rendered. Refusals are the expected outcome; only crashes, leaks and sanitizer reports
// count.
#include "platform/base/Exceptions.h"
#include "platform/convert/ConvertedPixels.h"
#include "platform/convert/HeifReading.h"
#include "platform/convert/PdfPages.h"
#include "platform/convert/PngEncoding.h"
#include "platform/convert/WebpReading.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>

namespace {

void Convert(TConvertedPixels pixels)
{
    Simplify(pixels);
    (void)EncodePng(pixels);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PreparePdfReading();
    PrepareHeifReading();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    constexpr std::string_view format = FUZZ_FORMAT;
    try {
        bool firstFrameOnly = false;
        if (format == "pdf") {
            const TPdfBook book(bytes);
            for (int page = 1; page <= std::min(book.PageCount(), 2); ++page)
                Convert(book.RenderPage(page));
        } else if (format == "webp") {
            Convert(ReadWebp(bytes, firstFrameOnly));
        } else {
            Convert(ReadHeif(bytes, firstFrameOnly));
        }
    } catch (const Exception&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
