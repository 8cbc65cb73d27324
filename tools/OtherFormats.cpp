/*
 * Names the format of a file from its first bytes when it is a picture the program cannot show as
 * it is, reading only as many bytes as the signature checks look at.
 */
#include "tools/OtherFormats.h"

#include "platform/convert/ConvertibleFormats.h"
#include "platform/files/FileDescriptor.h"

#include <array>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {

constexpr std::size_t kBytesLookedAt = kConvertibleSignatureBytes;

std::vector<std::string> Convert(const std::string& from, const std::string& to) { return {"convert", from, to}; }
}  // namespace

std::optional<TOtherFormat> RecogniseOtherFormat(std::span<const std::uint8_t> firstBytes)
{
    // Formats that add converts itself are tried first, and they get no package and no command.
    if (const auto convertible = RecogniseConvertible(firstBytes))
        return TOtherFormat{FormatName(*convertible), ""};
    if (HasSignatureAt(firstBytes, 0, std::string_view("II*\0", 4)) ||
        HasSignatureAt(firstBytes, 0, std::string_view("MM\0*", 4)))
        return TOtherFormat{"TIFF", "imagemagick", Convert};
    // A file starting with BM counts as BMP only when at least 18 bytes were read.
    if (HasSignatureAt(firstBytes, 0, "BM") && firstBytes.size() >= 18)
        return TOtherFormat{"BMP", "imagemagick", Convert};
    return std::nullopt;
}

std::vector<std::uint8_t> FirstBytesOf(const std::string& path)
{
    std::vector<std::uint8_t> bytes(kBytesLookedAt);
    // O_NONBLOCK keeps the open from waiting, as it would on a FIFO with no writer.
    const TFileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!descriptor)
        return {};
    const ssize_t count = ::read(descriptor.Get(), bytes.data(), bytes.size());
    // There is only one read, so fewer bytes may come back; a read error gives an empty result,
    // just as a failed open does.
    bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return bytes;
}
