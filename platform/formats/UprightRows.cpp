#include "platform/formats/UprightRows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct TPlace {
    int x;
    int y;
};

// Where stored pixel (x, y) of a width x height picture goes in the upright one.
TPlace UprightPlace(TOrientation orientation, int x, int y, int width, int height)
{
    switch (orientation) {
        case TOrientation::AsStored:
            return {x, y};
        case TOrientation::MirrorLeftRight:
            return {width - 1 - x, y};
        case TOrientation::TurnHalf:
            return {width - 1 - x, height - 1 - y};
        case TOrientation::MirrorTopBottom:
            return {x, height - 1 - y};
        case TOrientation::Transpose:
            return {y, x};
        case TOrientation::TurnClockwise:
            return {height - 1 - y, x};
        case TOrientation::Transverse:
            return {height - 1 - y, width - 1 - x};
        case TOrientation::TurnAnticlockwise:
            return {y, width - 1 - x};
    }
    return {x, y};
}

bool Mirrors(TOrientation orientation)
{
    return orientation == TOrientation::MirrorLeftRight || orientation == TOrientation::TurnHalf;
}

bool FlipsRows(TOrientation orientation)
{
    return orientation == TOrientation::TurnHalf || orientation == TOrientation::MirrorTopBottom;
}

template <int N>
void MirrorRow(std::uint8_t* row, int width)
{
    std::uint8_t* left = row;
    std::uint8_t* right = row + std::size_t{N} * (width - 1);
    for (; left < right; left += N, right -= N)
        for (int i = 0; i < N; ++i)
            std::swap(left[i], right[i]);
}

#if defined(__SSE2__)
// Sixteen rows of sixteen grey pixels turned into sixteen columns: out[j] takes byte j of every in[i],
// in order of i. Four rounds of interleaving, each doubling the run of bytes that belong together.
// Sixteen vectors of sixteen bytes (std::array would drop the vector type's alignment attribute).
struct TSixteen {
    __m128i v[16];
    __m128i& operator[](std::size_t i) { return v[i]; }
    const __m128i& operator[](std::size_t i) const { return v[i]; }
};

void TransposeSixteen(const TSixteen& in, TSixteen& out)
{
    TSixteen t;
    TSixteen u;
    for (std::size_t k = 0; k < 8; ++k) {
        t[2 * k] = _mm_unpacklo_epi8(in[2 * k], in[2 * k + 1]);
        t[2 * k + 1] = _mm_unpackhi_epi8(in[2 * k], in[2 * k + 1]);
    }
    for (std::size_t m = 0; m < 4; ++m) {
        u[4 * m] = _mm_unpacklo_epi16(t[4 * m], t[4 * m + 2]);
        u[4 * m + 1] = _mm_unpackhi_epi16(t[4 * m], t[4 * m + 2]);
        u[4 * m + 2] = _mm_unpacklo_epi16(t[4 * m + 1], t[4 * m + 3]);
        u[4 * m + 3] = _mm_unpackhi_epi16(t[4 * m + 1], t[4 * m + 3]);
    }
    for (std::size_t n = 0; n < 2; ++n)
        for (std::size_t q = 0; q < 4; ++q) {
            t[8 * n + 2 * q] = _mm_unpacklo_epi32(u[8 * n + q], u[8 * n + 4 + q]);
            t[8 * n + 2 * q + 1] = _mm_unpackhi_epi32(u[8 * n + q], u[8 * n + 4 + q]);
        }
    for (std::size_t p = 0; p < 8; ++p) {
        out[2 * p] = _mm_unpacklo_epi64(t[p], t[8 + p]);
        out[2 * p + 1] = _mm_unpackhi_epi64(t[p], t[8 + p]);
    }
}
#endif

// Stored rows become upright columns: stored row y is column y (left to right) or column
// height - 1 - y (right to left); stored column x is upright row x or row width - 1 - x. Each upright
// row gets the count pixels of the strip side by side, so the writes go to whole runs of bytes.
template <int N>
void RowsIntoColumns(const std::uint8_t* const* rows, int count, int first, std::uint8_t* upright,
                     std::size_t bytesPerLine, int width, int height, TOrientation orientation)
{
    const bool rightToLeft = orientation == TOrientation::TurnClockwise || orientation == TOrientation::Transverse;
    const bool bottomUp = orientation == TOrientation::Transverse || orientation == TOrientation::TurnAnticlockwise;
    // The leftmost upright column the strip fills, and the stored row it holds.
    const int left = rightToLeft ? height - first - count : first;
    int x = 0;
#if defined(__SSE2__)
    // A whole strip of grey, sixteen columns at a time: a grey page is most of what gets turned.
    if constexpr (N == 1) {
        if (count == 16) {
            for (; x + 16 <= width; x += 16) {
                TSixteen in;
                TSixteen out;
                for (std::size_t i = 0; i < 16; ++i)
                    in[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[rightToLeft ? 15 - i : i] + x));
                TransposeSixteen(in, out);
                for (std::size_t j = 0; j < 16; ++j) {
                    const int row = bottomUp ? width - 1 - (x + static_cast<int>(j)) : x + static_cast<int>(j);
                    _mm_storeu_si128(
                        reinterpret_cast<__m128i*>(upright + bytesPerLine * static_cast<std::size_t>(row) + left),
                        out[j]);
                }
            }
        }
    }
#endif
    for (; x < width; ++x) {
        const int row = bottomUp ? width - 1 - x : x;
        std::uint8_t* out = upright + bytesPerLine * static_cast<std::size_t>(row) + std::size_t{N} * left;
        const std::size_t from = std::size_t{N} * x;
        if (rightToLeft) {
            for (int i = count - 1; i >= 0; --i, out += N)
                std::memcpy(out, rows[i] + from, N);
        } else {
            for (int i = 0; i < count; ++i, out += N)
                std::memcpy(out, rows[i] + from, N);
        }
    }
}

}  // namespace

std::size_t TUprightRows::ExtraBytes(int storedWidth, int bytesPerPixel, TOrientation orientation)
{
    if (!SwapsSides(orientation))
        return 0;
    return std::size_t{kStripRows} * static_cast<std::size_t>(storedWidth) * static_cast<std::size_t>(bytesPerPixel);
}

TUprightRows::TUprightRows(std::uint8_t* upright, std::size_t bytesPerLine, int storedWidth, int storedHeight,
                           int bytesPerPixel, TOrientation orientation)
    : upright_(upright),
      bytesPerLine_(bytesPerLine),
      width_(storedWidth),
      height_(storedHeight),
      bytesPerPixel_(bytesPerPixel),
      orientation_(orientation),
      strip_(ExtraBytes(storedWidth, bytesPerPixel, orientation))
{}

std::uint8_t* TUprightRows::Row(int storedY) noexcept
{
    if (SwapsSides(orientation_)) {
        const std::size_t stripRow = static_cast<std::size_t>(storedY % kStripRows);
        return strip_.data() + stripRow * static_cast<std::size_t>(width_) * static_cast<std::size_t>(bytesPerPixel_);
    }
    const int row = FlipsRows(orientation_) ? height_ - 1 - storedY : storedY;
    return upright_ + bytesPerLine_ * static_cast<std::size_t>(row);
}

void TUprightRows::RowsDecoded(int first, int count) noexcept
{
    if (count <= 0)
        return;
    if (!SwapsSides(orientation_)) {
        if (!Mirrors(orientation_))
            return;
        for (int y = first; y < first + count; ++y) {
            std::uint8_t* row = Row(y);
            switch (bytesPerPixel_) {
                case 1:
                    MirrorRow<1>(row, width_);
                    break;
                case 3:
                    MirrorRow<3>(row, width_);
                    break;
                default:
                    MirrorRow<4>(row, width_);
                    break;
            }
        }
        return;
    }
    const std::uint8_t* rows[kStripRows];
    count = std::min(count, kStripRows);
    for (int i = 0; i < count; ++i)
        rows[i] = Row(first + i);
    switch (bytesPerPixel_) {
        case 1:
            RowsIntoColumns<1>(rows, count, first, upright_, bytesPerLine_, width_, height_, orientation_);
            break;
        case 3:
            RowsIntoColumns<3>(rows, count, first, upright_, bytesPerLine_, width_, height_, orientation_);
            break;
        default:
            RowsIntoColumns<4>(rows, count, first, upright_, bytesPerLine_, width_, height_, orientation_);
            break;
    }
}

void TUprightRows::PutSpaced(const std::uint8_t* pixels, int count, int storedY, int firstX, int stepX) noexcept
{
    const auto size = static_cast<std::size_t>(bytesPerPixel_);
    for (int i = 0; i < count; ++i, pixels += size) {
        const TPlace place = UprightPlace(orientation_, firstX + i * stepX, storedY, width_, height_);
        std::memcpy(
            upright_ + bytesPerLine_ * static_cast<std::size_t>(place.y) + size * static_cast<std::size_t>(place.x),
            pixels, size);
    }
}
