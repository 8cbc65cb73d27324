// The formats a conversion takes in (PDF, WebP, HEIF, AVIF), told apart by their first bytes and
// never by a file's name, and the names users know them by. The readers themselves live in
// PdfPages.h, WebpReading.h and HeifReading.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class TConvertibleFormat { Pdf, WebP, Heif, Avif };

// The format the first bytes say a file is in, when it is one of these; at most
// kConvertibleSignatureBytes are looked at.
inline constexpr std::size_t kConvertibleSignatureBytes = 32;
std::optional<TConvertibleFormat> RecogniseConvertible(std::span<const std::uint8_t> firstBytes);

// Whether firstBytes hold signature at offset at; false when they are too few. Also for the tool's
// words on formats that no conversion takes.
bool HasSignatureAt(std::span<const std::uint8_t> firstBytes, std::size_t at, std::string_view signature);

// "PDF", "WebP", "HEIF", "AVIF"
std::string FormatName(TConvertibleFormat format);
// The word the converter is started with ("pdf"), and back.
std::string FormatWord(TConvertibleFormat format);
std::optional<TConvertibleFormat> FormatFromWord(const std::string& word);
