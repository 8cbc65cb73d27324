// The file formats a page can be written in, with the names the command line uses for them.
// Only names and extensions live here; PictureEncoders.h does the encoding.
#pragma once

#include <optional>
#include <string_view>

enum class PictureFormat { PngGrey, PngPalette, Gif, Jpeg, JpegGrey };

std::string_view FormatName(PictureFormat format);       // "png-grey", "gif", ...
std::string_view FormatExtension(PictureFormat format);  // ".png", ".gif", ".jpg"
std::optional<PictureFormat> FormatFromName(std::string_view name);
