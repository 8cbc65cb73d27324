// The readers' checks of a picture against the limits (base/Limits.h): its declared size before any
// pixel buffer is allocated, then the memory its decode takes in all, checked before the first of it
// is allocated; then the buffer itself, which the reader decodes into. Speaks Qt's pixel layouts: for
// the platform's own sources, never a header that the program's rooms include.
#pragma once

#include "platform/base/Limits.h"

#include <QImage>

#include <cstdint>

// Raises EInvalidGraphic ("<format>: picture too large: W x H pixels ...") when the size is over the
// limit, and for a zero side, which no format allows.
void CheckPictureSize(const char* format, std::uint64_t width, std::uint64_t height);

// Raises EInvalidGraphic ("<format>: picture too large to decode: W x H pixels need N MB ...") when
// a decode of that size would take more than kMaxDecodeBytes.
void CheckDecodeMemory(const char* format, std::uint64_t width, std::uint64_t height, std::uint64_t bytes);

// The buffer a reader decodes a checked size into (NewPixelImage); raises EInvalidGraphic
// ("<format>: cannot hold the picture: W x H pixels: out of memory") when there is no room for it.
QImage AllocatePicture(const char* format, int width, int height, QImage::Format layout);

// The bytes a picture of that size takes in that layout, rows padded as Qt pads them.
std::uint64_t PictureBytes(std::uint64_t width, std::uint64_t height, QImage::Format layout);
