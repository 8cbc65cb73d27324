// TPngImage: a PNG picture decoded by the system's PNG library into the file's own pixel layout,
// standing as the EXIF Orientation of an eXIf chunk before its image data says (Orientation.h), as
// web browsers show it. Registered in the picture holder's table of formats (PictureFormats.cpp).
#pragma once

#include "platform/pixels/Graphic.h"

class TPngImage final : public TGraphicOf<TPngImage> {
public:
    void LoadFromBytes(std::span<const std::uint8_t> bytes) override;
    const char* FormatName() const override { return "PNG"; }
};
