/*
 * Keeps the table of picture formats as a function-local static built on first use.
 * InstallPictureFormat prepends rows to it, and FindPictureFormat scans it from the front. The
 * first row naming an extension wins, so a row installed later takes that extension over from the
 * built-in ones.
 */
#include "platform/formats/PictureFormats.h"

#include "platform/formats/GifImage.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/PngImage.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// Gives each row a plain function pointer that builds an empty reader of that format.
template <typename Format>
std::unique_ptr<TGraphic> Create()
{
    return std::make_unique<Format>();
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    // Lengths are compared first. Characters go through unsigned char so that bytes above 127 are
    // valid input to tolower; "JPG" matches "jpg".
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<TPictureFormat>& Formats()
{
    // PNG leaves the view's transparent display as it was; GIF and JPEG switch it on.
    static std::vector<TPictureFormat> formats = {
        {{"png"}, &Create<TPngImage>, "PNG", "\x89PNG\r\n\x1A\n", false},
        {{"gif"}, &Create<TGifImage>, "GIF", "GIF8", true},
        {{"jpg", "jpeg"}, &Create<TJpegImage>, "JPEG", "\xFF\xD8\xFF", true},
    };
    return formats;
}

}  // namespace

const std::vector<TPictureFormat>& PictureFormats() { return Formats(); }

void InstallPictureFormat(TPictureFormat format) { Formats().insert(Formats().begin(), std::move(format)); }

const TPictureFormat* FindPictureFormat(std::string_view extension)
{
    // ".PNG" becomes "PNG" and then matches "png"; only one leading dot is removed.
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    for (const TPictureFormat& format : PictureFormats())
        for (std::string_view known : format.extensions)
            if (SameIgnoringCase(known, extension))
                return &format;
    return nullptr;
}
