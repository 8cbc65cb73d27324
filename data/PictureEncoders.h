// Turns a rendered grey page into the bytes of a PNG, GIF or JPEG file of the chosen format.
// Palette formats use 32 evenly spaced greys, plenty for black lines smoothed on white. The
// bytes are plain (not concealed) and nothing is written to disk here.
#pragma once

#include "data/PictureFormat.h"

#include <QImage>

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> EncodePage(const QImage& greyPage, PictureFormat format);
