// Pictures in formats the program has no reader for (WebP, HEIF, AVIF, TIFF, BMP, PDF), recognised by
// their first bytes: those that add converts itself (ConvertibleFormats.h), and for the others the
// Debian command that turns one into a PNG the program can show. The check names them so that a
// parent knows the picture is fine, only in the wrong format.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TOtherFormat {
    std::string Name;     // "WebP"
    std::string Package;  // the Debian package that has the converter: "webp"
    // The words of a command that writes the picture at from as a PNG file at to; none when add
    // takes the file as it is.
    std::vector<std::string> (*ConvertCommand)(const std::string& from, const std::string& to) = nullptr;
};

// The format the first bytes of a file say it is in, when it is one of those above.
std::optional<TOtherFormat> RecogniseOtherFormat(std::span<const std::uint8_t> firstBytes);

// The first bytes of the file at path (as many as the recognition looks at); empty when it cannot
// be read.
std::vector<std::uint8_t> FirstBytesOf(const std::string& path);
