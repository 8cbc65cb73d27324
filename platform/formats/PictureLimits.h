// The largest picture a reader accepts, checked against the size a file declares before any pixel
// buffer is allocated: a file of a hundred bytes must not make the program allocate gigabytes. Then
// the buffer itself, which the reader decodes into.
#pragma once

#include <QImage>

#include <cstdint>

inline constexpr std::uint64_t kMaxPictureSide = 32767;
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 28;

// Raises EInvalidGraphic ("<format>: picture too large: W x H pixels ...") when the size is over the
// limit, and for a zero side, which no format allows.
void CheckPictureSize(const char* format, std::uint64_t width, std::uint64_t height);

// The buffer a reader decodes a checked size into (NewPixelImage); raises EInvalidGraphic
// ("<format>: cannot hold the picture: W x H pixels: out of memory") when there is no room for it.
QImage AllocatePicture(const char* format, int width, int height, QImage::Format layout);
