/*
 * Maps a file's first bytes to one of the four convertible formats, and each format to its display
 * name and to the word the converter is started with, the last two through the one kWords table.
 * HasSignatureAt is the only byte test RecogniseConvertible uses; each lookup gives an empty
 * string or nothing for a value not in the table.
 */
#include "platform/convert/ConvertibleFormats.h"

#include <array>
#include <string_view>

namespace {

struct TWord {
    TConvertibleFormat Format;
    const char* Name;
    const char* Word;
};

constexpr std::array<TWord, 4> kWords = {{
    {TConvertibleFormat::Pdf, "PDF", "pdf"},
    {TConvertibleFormat::WebP, "WebP", "webp"},
    {TConvertibleFormat::Heif, "HEIF", "heif"},
    {TConvertibleFormat::Avif, "AVIF", "avif"},
}};

}  // namespace

bool HasSignatureAt(std::span<const std::uint8_t> firstBytes, std::size_t at, std::string_view signature)
{
    // Too few bytes give a plain false, never an out-of-range read; e.g. "WEBP" at 8 needs at
    // least 12 bytes.
    if (firstBytes.size() < at + signature.size())
        return false;
    for (std::size_t i = 0; i < signature.size(); ++i)
        if (firstBytes[at + i] != static_cast<std::uint8_t>(signature[i]))
            return false;
    return true;
}

std::optional<TConvertibleFormat> RecogniseConvertible(std::span<const std::uint8_t> firstBytes)
{
    if (HasSignatureAt(firstBytes, 0, "%PDF-"))
        return TConvertibleFormat::Pdf;
    // A WebP file is a RIFF container: "RIFF" at 0, a four-byte length, then "WEBP" at 8.
    if (HasSignatureAt(firstBytes, 0, "RIFF") && HasSignatureAt(firstBytes, 8, "WEBP"))
        return TConvertibleFormat::WebP;
    // An ISO base media file: a box "ftyp" at byte 4 whose major brand says which kind.
    if (!HasSignatureAt(firstBytes, 4, "ftyp"))
        return std::nullopt;
    // AVIF brands are tested before HEIF ones; a brand in neither list is not convertible, even
    // after a valid "ftyp".
    for (const char* brand : {"avif", "avis"})
        if (HasSignatureAt(firstBytes, 8, brand))
            return TConvertibleFormat::Avif;
    for (const char* brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
        if (HasSignatureAt(firstBytes, 8, brand))
            return TConvertibleFormat::Heif;
    return std::nullopt;
}

std::string FormatName(TConvertibleFormat format)
{
    for (const TWord& word : kWords)
        if (word.Format == format)
            return word.Name;
    return {};
}

std::string FormatWord(TConvertibleFormat format)
{
    for (const TWord& word : kWords)
        if (word.Format == format)
            return word.Word;
    return {};
}

std::optional<TConvertibleFormat> FormatFromWord(const std::string& word)
{
    for (const TWord& known : kWords)
        if (word == known.Word)
            return known.Format;
    return std::nullopt;
}
