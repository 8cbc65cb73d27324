#include "platform/PictureEnlarge.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Fixed point with 8 fraction bits: weights of the two neighbours along one side sum to 256.
constexpr int kShift = 8;
constexpr int kOne = 1 << kShift;

// Where the centre of each target pixel falls between two source pixels along one side.
struct TTap {
    int first;   // the source pixel at or before the centre
    int second;  // the one after it (the same at the edges)
    int weight;  // of the second, out of kOne
};

std::vector<TTap> Taps(int source, int target, int from, int count)
{
    std::vector<TTap> taps(static_cast<std::size_t>(count));
    // The centre of target pixel t lies at (t + 0.5) * source / target - 0.5 source pixels, here in
    // units of 1 / (2 * target * kOne) to stay in integers.
    const std::int64_t denominator = std::int64_t{2} * target;
    for (int i = 0; i < count; ++i) {
        const std::int64_t t = from + i;
        const std::int64_t centre = ((2 * t + 1) * source - target) * kOne;  // / denominator
        TTap& tap = taps[static_cast<std::size_t>(i)];
        if (centre <= 0) {
            tap = {0, 0, 0};
            continue;
        }
        const std::int64_t scaled = centre / denominator;  // in 1 / kOne source pixels
        const int first = static_cast<int>(scaled >> kShift);
        if (first >= source - 1) {
            tap = {source - 1, source - 1, 0};
            continue;
        }
        tap = {first, first + 1, static_cast<int>(scaled & (kOne - 1))};
    }
    return taps;
}

// One row of the result from two rows of the source, channels bytes a pixel.
template <int channels>
void BlendRow(const std::uint8_t* above, const std::uint8_t* below, int belowWeight, const std::vector<TTap>& columns,
              std::uint8_t* out)
{
    const int aboveWeight = kOne - belowWeight;
    for (const TTap& c : columns) {
        const int rightWeight = c.weight;
        const int leftWeight = kOne - rightWeight;
        const std::uint8_t* a0 = above + std::size_t{channels} * c.first;
        const std::uint8_t* a1 = above + std::size_t{channels} * c.second;
        const std::uint8_t* b0 = below + std::size_t{channels} * c.first;
        const std::uint8_t* b1 = below + std::size_t{channels} * c.second;
        for (int k = 0; k < channels; ++k) {
            const int top = a0[k] * leftWeight + a1[k] * rightWeight;
            const int bottom = b0[k] * leftWeight + b1[k] * rightWeight;
            *out++ = static_cast<std::uint8_t>((top * aboveWeight + bottom * belowWeight + (1 << 15)) >> 16);
        }
    }
}

}  // namespace

QImage EnlargeBand(const QImage& source, QSize target, int firstRow, int rows)
{
    if (source.isNull() || target.isEmpty() || rows <= 0 || firstRow < 0 || firstRow + rows > target.height() ||
        target.width() < source.width() || target.height() < source.height())
        return {};
    const std::vector<TTap> lines = Taps(source.height(), target.height(), firstRow, rows);
    // Only the source rows this band reads are brought into a layout the blend reads.
    const int top = lines.front().first;
    const int bottom = lines.back().second;
    const bool grey = source.format() == QImage::Format_Grayscale8;
    QImage::Format format =
        grey ? QImage::Format_Grayscale8
             : (source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QImage used = source.copy(0, top, source.width(), bottom - top + 1);
    if (used.format() != format)
        used = used.convertToFormat(format);
    if (used.isNull())
        return {};
    QImage band(target.width(), rows, format);
    if (band.isNull())
        return {};
    const std::vector<TTap> columns = Taps(source.width(), target.width(), 0, target.width());
    for (int y = 0; y < rows; ++y) {
        const TTap& line = lines[static_cast<std::size_t>(y)];
        const std::uint8_t* above = used.constScanLine(line.first - top);
        const std::uint8_t* below = used.constScanLine(line.second - top);
        if (grey)
            BlendRow<1>(above, below, line.weight, columns, band.scanLine(y));
        else
            BlendRow<4>(above, below, line.weight, columns, band.scanLine(y));
    }
    return band;
}
