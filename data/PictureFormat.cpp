/*
 * Maps each PictureFormat to its command-line name and file extension through one constant table,
 * which is searched linearly in both directions, so adding a format needs only a new row here.
 */
#include "data/PictureFormat.h"

#include <array>
#include <stdexcept>

namespace {

struct FormatRow {
    PictureFormat format;
    std::string_view name;
    std::string_view extension;
};

constexpr std::array kFormats = {
    FormatRow{PictureFormat::PngGrey, "png-grey", ".png"},
    FormatRow{PictureFormat::PngPalette, "png-palette", ".png"},
    FormatRow{PictureFormat::Gif, "gif", ".gif"},
    FormatRow{PictureFormat::Jpeg, "jpeg", ".jpg"},
    FormatRow{PictureFormat::JpegGrey, "jpeg-grey", ".jpg"},
};

// A format with no row in kFormats is a programming error, so the lookup throws std::logic_error
// instead of returning an empty name.
const FormatRow& RowOf(PictureFormat format)
{
    for (const FormatRow& row : kFormats)
        if (row.format == format)
            return row;
    throw std::logic_error("picture format without a row in the format table");
}

}  // namespace

std::string_view FormatName(PictureFormat format) { return RowOf(format).name; }

std::string_view FormatExtension(PictureFormat format) { return RowOf(format).extension; }

// Matching is exact and case-sensitive, so "PNG-grey" or "gif " gives nullopt.
std::optional<PictureFormat> FormatFromName(std::string_view name)
{
    for (const FormatRow& row : kFormats)
        if (row.name == name)
            return row.format;
    return std::nullopt;
}
