// What a picture takes once decoded, learnt from its file's header without decoding a pixel, in the
// layouts the readers beside it keep (grey and palette one byte a pixel, RGB three, with alpha four,
// rows padded as Qt pads them): a change of layout in a reader is a change here too. It decides
// nothing about the file itself; a reader may still refuse it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

// The bytes the reader that takes these (revealed) file bytes keeps for its picture, from the PNG
// IHDR (and whether a tRNS chunk comes before the pixels), the GIF logical screen and first image, or
// the JPEG frame header, at the upright size their EXIF Orientation gives (Orientation.h). Where the
// header leaves the layout open, the least it may take: a colour JPEG of one scan is kept as grey
// when no pixel has colour. nullopt when the bytes are none of these formats or their header cannot
// be read.
std::optional<std::uint64_t> DecodedPictureBytes(std::span<const std::uint8_t> bytes);
