// The marker segments at the head of a JPEG file, walked as its markers lay them out: fill bytes and
// the markers that carry no length are passed over, each other marker is handed over with its offset
// and length. The EXIF orientation and the decoded size both read a JPEG's header this way; what a
// segment means, and where to stop, is theirs. Platform use only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Calls visit(marker, at, length) for each segment from offset 2 on, at being the offset of its 0xFF and
// length the big-endian length that follows the marker (not checked against the bytes), then goes on
// 2 + length bytes further. Ends when visit returns false, when fewer than four bytes are left, or at a
// byte that starts no marker.
template <typename Visit>
void ForEachJpegSegment(std::span<const std::uint8_t> jpeg, Visit&& visit)
{
    for (std::size_t at = 2; at + 4 <= jpeg.size();) {
        if (jpeg[at] != 0xFF)
            return;
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
            at += 2;
            continue;
        }
        const std::uint32_t length = std::uint32_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        if (!visit(marker, at, length))
            return;
        at += 2 + std::size_t{length};
    }
}
