// The largest picture a reader accepts, checked against the size a file declares before any pixel
// buffer is allocated: a file of a hundred bytes must not make the program allocate gigabytes. Then
// the memory a decode takes in all (the pixels and what the library keeps besides them, such as a
// progressive JPEG's coefficients), checked before the first of it is allocated. Then the buffer
// itself, which the reader decodes into.
#pragma once

#include <QImage>

#include <cstdint>

inline constexpr std::uint64_t kMaxPictureSide = 32767;
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 28;

// What one decode may allocate in all. An A3 page at 600 dpi (7016 x 9933) takes 279 MB as RGBA and
// 418 MB as a progressive colour JPEG with the usual half-size colour; the bound keeps the program
// well under 600 MB resident whatever a file asks for.
inline constexpr std::uint64_t kMaxDecodeBytes = std::uint64_t{448} << 20;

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
