#include "tools/OtherFormats.h"

#include <array>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {

constexpr std::size_t kBytesLookedAt = 32;

bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text)
{
    if (bytes.size() < at + text.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (bytes[at + i] != static_cast<std::uint8_t>(text[i]))
            return false;
    return true;
}

std::vector<std::string> Dwebp(const std::string& from, const std::string& to) { return {"dwebp", from, "-o", to}; }
std::vector<std::string> HeifConvert(const std::string& from, const std::string& to)
{
    return {"heif-convert", from, to};
}
std::vector<std::string> Avifdec(const std::string& from, const std::string& to) { return {"avifdec", from, to}; }
std::vector<std::string> Convert(const std::string& from, const std::string& to) { return {"convert", from, to}; }
// pdftoppm names its output itself: the root given, with ".png" after it.
std::vector<std::string> Pdftoppm(const std::string& from, const std::string& to)
{
    const std::string root = to.size() > 4 ? to.substr(0, to.size() - 4) : to;
    return {"pdftoppm", "-png", "-singlefile", from, root};
}

// An ISO base media file (HEIF, AVIF): a box "ftyp" at byte 4 whose major brand says which.
std::optional<TOtherFormat> IsoMediaFormat(std::span<const std::uint8_t> bytes)
{
    if (!StartsWith(bytes, 4, "ftyp"))
        return std::nullopt;
    for (const char* brand : {"avif", "avis"})
        if (StartsWith(bytes, 8, brand))
            return TOtherFormat{"AVIF", "libavif-bin", Avifdec};
    for (const char* brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
        if (StartsWith(bytes, 8, brand))
            return TOtherFormat{"HEIF", "libheif-examples", HeifConvert};
    return std::nullopt;
}

}  // namespace

std::optional<TOtherFormat> RecogniseOtherFormat(std::span<const std::uint8_t> firstBytes)
{
    if (StartsWith(firstBytes, 0, "RIFF") && StartsWith(firstBytes, 8, "WEBP"))
        return TOtherFormat{"WebP", "webp", Dwebp};
    if (auto media = IsoMediaFormat(firstBytes))
        return media;
    if (StartsWith(firstBytes, 0, std::string_view("II*\0", 4)) ||
        StartsWith(firstBytes, 0, std::string_view("MM\0*", 4)))
        return TOtherFormat{"TIFF", "imagemagick", Convert};
    if (StartsWith(firstBytes, 0, "BM") && firstBytes.size() >= 18)
        return TOtherFormat{"BMP", "imagemagick", Convert};
    if (StartsWith(firstBytes, 0, "%PDF-"))
        return TOtherFormat{"PDF", "poppler-utils", Pdftoppm};
    return std::nullopt;
}

std::vector<std::uint8_t> FirstBytesOf(const std::string& path)
{
    std::vector<std::uint8_t> bytes(kBytesLookedAt);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return {};
    const ssize_t count = ::read(descriptor, bytes.data(), bytes.size());
    ::close(descriptor);
    bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return bytes;
}
