// frimble-convert FORMAT [PAGES]: turns the file on its standard input (a PDF, WebP, HEIF or AVIF
// file, as FORMAT says) into PNG pictures sent over its standard output (ConverterChannel.h), each
// PDF page of PAGES one picture. Started by frimble-pictures, never by hand; it confines itself before
// it parses a byte of the file.
#include "platform/base/Exceptions.h"
#include "platform/base/Limits.h"
#include "platform/convert/ConverterChannel.h"
#include "platform/convert/ConverterConfinement.h"
#include "platform/convert/ConverterFilter.h"
#include "platform/convert/ConvertibleFormats.h"
#include "platform/convert/HeifReading.h"
#include "platform/convert/PageSelection.h"
#include "platform/convert/PdfPages.h"
#include "platform/convert/PngEncoding.h"
#include "platform/convert/WebpReading.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

namespace {

// The exit status for a bad command line or an input that cannot be mapped; these paths return
// before any message, so the tool sees no Refusal.
constexpr int kUsage = 2;

void Send(TConverterMessage kind, std::uint32_t page, std::uint32_t flags, std::span<const std::uint8_t> payload)
{
    // _exit ends the process without destructors or atexit handlers, since no later message could
    // reach the tool anyway.
    if (!SendConverterMessage(kConverterChannel, kind, page, flags, payload))
        ::_exit(1);  // the tool has gone
}

void SendPicture(TConvertedPixels pixels, int page, bool firstFrameOnly)
{
    Simplify(pixels);
    const std::vector<std::uint8_t> png = EncodePng(pixels);
    Send(TConverterMessage::Picture, static_cast<std::uint32_t>(page), firstFrameOnly ? kFirstFrameOnly : 0, png);
}

void ConvertBook(std::span<const std::uint8_t> bytes, const TPageSelection& selection)
{
    // TPdfBook's constructor may throw; PageCount is sent before the page limit is checked, so the
    // tool learns the count even of a book that is then refused.
    const TPdfBook book(bytes);
    const int count = book.PageCount();
    Send(TConverterMessage::PageCount, static_cast<std::uint32_t>(count), 0, {});
    if (selection.Everything() && count > kMaxPagesWithoutSelection)
        throw EInvalidGraphic("a book of " + std::to_string(count) + " pages: more than " +
                              std::to_string(kMaxPagesWithoutSelection) +
                              " are added only when picked, with --pages (for example --pages 1-" +
                              std::to_string(kMaxPagesWithoutSelection) + ")");
    int beyond = 0;
    // PagesOf clips ranges to count and reports the first missing page; e.g. --pages 2-9 on a
    // 5-page book gives beyond 6, and the whole book is refused rather than pages 2 to 5 sent.
    const std::vector<int> pages = selection.PagesOf(count, beyond);
    if (beyond != 0)
        throw EInvalidGraphic("the book has " + std::to_string(count) + (count == 1 ? " page" : " pages") +
                              ": there is no page " + std::to_string(beyond));
    for (const int page : pages) {
        // Restarted before each page, so kConvertSecondsPerPicture bounds every page on its own,
        // not the book as a whole.
        StartPictureClock(kConvertSecondsPerPicture);
        SendPicture(book.RenderPage(page), page, false);
    }
}

void ConvertPicture(TConvertibleFormat format, std::span<const std::uint8_t> bytes)
{
    // One picture is announced as a book of one page, so every format follows the same message
    // order.
    Send(TConverterMessage::PageCount, 1, 0, {});
    StartPictureClock(kConvertSecondsPerPicture);
    bool firstFrameOnly = false;
    TConvertedPixels pixels =
        format == TConvertibleFormat::WebP ? ReadWebp(bytes, firstFrameOnly) : ReadHeif(bytes, firstFrameOnly);
    SendPicture(std::move(pixels), 1, firstFrameOnly);
}

void Refuse(const std::string& reason)
{
    // The reason's characters go as raw bytes with no terminating zero; the header's length marks
    // the end.
    Send(TConverterMessage::Refusal, 0, 0,
         std::span(reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
        return kUsage;
    const auto named = FormatFromWord(argv[1]);
    const auto selection = argc == 3 ? TPageSelection::Parse(argv[2]) : TPageSelection();
    if (!named || !selection)
        return kUsage;
    const TConvertibleFormat format = *named;

    struct stat input {};
    // The whole file is mapped at once, so stdin must report a positive size no larger than
    // kMaxWholeFileBytes.
    if (::fstat(STDIN_FILENO, &input) != 0 || input.st_size <= 0 ||
        static_cast<std::uint64_t>(input.st_size) > kMaxWholeFileBytes)
        return kUsage;
    const auto size = static_cast<std::size_t>(input.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
    if (mapped == MAP_FAILED)
        return kUsage;
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(mapped), size);

    std::vector<std::string> readable;
    // Setup that reads configuration or loads decoders runs before ConfineConverter, because
    // afterwards opens are limited or refused; WebP needs none.
    if (format == TConvertibleFormat::Pdf) {
        PreparePdfReading();
        readable = PdfReadableFolders();
    } else if (format != TConvertibleFormat::WebP) {
        PrepareHeifReading();
    }
    ConfineConverter(readable, size);

    try {
        if (format == TConvertibleFormat::Pdf)
            ConvertBook(bytes, *selection);
        else
            ConvertPicture(format, bytes);
    } catch (const Exception& e) {
        // Only Exception and bad_alloc become Refusals; either way no Done follows and the status
        // is 1.
        Refuse(e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        // An allocation can fail against the address-space bound set in ConfineConverter, so a
        // failed allocation is reported as a size refusal.
        Refuse("too large to convert: it needs more memory than a picture may take");
        return 1;
    }
    Send(TConverterMessage::Done, 0, 0, {});
    return 0;
}
