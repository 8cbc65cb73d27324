// The tool's side of converting a file: it starts a converter process (frimble-convert, installed
// in the libexec folder) for the file's bytes, hands each picture it sends to the caller as it comes,
// and ends it when it hangs, says too much or the caller is done. A converter that dies takes only
// its own file with it; the reason says what became of it.
#pragma once

#include "platform/convert/ConvertibleFormats.h"
#include "platform/convert/PageSelection.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct TConvertedPicture {
    int Page = 1;       // counted from 1; 1 for a picture that is no book
    int PageCount = 1;  // the pages the book has
    bool FirstFrameOnly = false;
    std::vector<std::uint8_t> Png;
};

// Converts bytes of format; take gets each picture in page order and returns false to stop. Returns
// "" when every picture asked for was taken, or the reason it stopped ("the book has 3 pages: there
// is no page 9", "damaged: the converter was ended ...").
std::string ConvertInConverter(TConvertibleFormat format, std::span<const std::uint8_t> bytes,
                               const TPageSelection& pages, const std::function<bool(TConvertedPicture&&)>& take);

// Where the converter is looked for, beside this program's installation or build; "" when it is
// nowhere.
std::string ConverterPath();
