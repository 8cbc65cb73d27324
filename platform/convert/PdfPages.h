// A PDF book's pages rendered with poppler's C++ interface, one at a time, at kPageDotsPerInch on
// each page's own size (lower for a page too large for kMaxConvertedPixels), white behind, turned as
// the page says. Only for the converter process: poppler parses the file, and may read fonts.
#pragma once

#include "platform/convert/ConvertedPixels.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace poppler {
class document;
}

class TPdfBook {
public:
    // Raises EInvalidGraphic with poppler's reason when the bytes are no PDF it can open, or the
    // book is locked with a password. The bytes must outlive the book.
    explicit TPdfBook(std::span<const std::uint8_t> bytes);
    ~TPdfBook();
    TPdfBook(const TPdfBook&) = delete;
    TPdfBook& operator=(const TPdfBook&) = delete;

    int PageCount() const;
    // Page number counts from 1. Raises EInvalidGraphic when poppler cannot render it.
    TConvertedPixels RenderPage(int number) const;

private:
    std::unique_ptr<poppler::document> document_;
    mutable std::string lastError_;  // poppler's last complaint, for the reason of a failure
};

// Lets the font configuration read what it reads once (its configuration and font lists) before the
// process is confined, and keeps poppler's complaints off stderr.
void PreparePdfReading();
// The folders a renderer reads from once confined: the fonts and their caches, as the font
// configuration lists them, and poppler's encodings.
std::vector<std::string> PdfReadableFolders();
