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

// One source row enlarged along its width, each value 256 times the level (at most 255 * 256).
template <int channels>
void WidenRow(const std::uint8_t* row, const std::vector<TTap>& columns, std::uint16_t* out)
{
    for (const TTap& c : columns) {
        const int rightWeight = c.weight;
        const int leftWeight = kOne - rightWeight;
        const std::uint8_t* left = row + std::size_t{channels} * c.first;
        const std::uint8_t* right = row + std::size_t{channels} * c.second;
        for (int k = 0; k < channels; ++k)
            *out++ = static_cast<std::uint16_t>(left[k] * leftWeight + right[k] * rightWeight);
    }
}

// One row of the result between two widened source rows.
void BlendRows(const std::uint16_t* above, const std::uint16_t* below, int belowWeight, std::size_t count,
               std::uint8_t* out)
{
    const std::uint32_t aboveWeight = kOne - belowWeight;
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(
            (above[i] * aboveWeight + below[i] * std::uint32_t(belowWeight) + (1U << 15)) >> 16);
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
    // A palette of greys is enlarged as grey, a third of the work and of the bytes of colour.
    const bool grey = source.format() == QImage::Format_Grayscale8 ||
                      (source.format() == QImage::Format_Indexed8 && source.isGrayscale() && !source.hasAlphaChannel());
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
    // Each source row is widened once, however many rows of the result lie between it and the next;
    // the rows of the result go down the source, so two widened rows are kept.
    const std::size_t values = static_cast<std::size_t>(target.width()) * (grey ? 1 : 4);
    std::vector<std::uint16_t> widened[2] = {std::vector<std::uint16_t>(values), std::vector<std::uint16_t>(values)};
    int held[2] = {-1, -1};
    const auto widenedRow = [&](int sourceRow) -> const std::uint16_t* {
        for (int slot = 0; slot < 2; ++slot)
            if (held[slot] == sourceRow)
                return widened[slot].data();
        // The slot not holding the row just below the one asked for is free.
        const int slot = held[0] > held[1] ? 1 : 0;
        if (grey)
            WidenRow<1>(used.constScanLine(sourceRow - top), columns, widened[slot].data());
        else
            WidenRow<4>(used.constScanLine(sourceRow - top), columns, widened[slot].data());
        held[slot] = sourceRow;
        return widened[slot].data();
    };
    for (int y = 0; y < rows; ++y) {
        const TTap& line = lines[static_cast<std::size_t>(y)];
        const std::uint16_t* above = widenedRow(line.first);
        const std::uint16_t* below = widenedRow(line.second);
        BlendRows(above, below, line.weight, values, band.scanLine(y));
    }
    return band;
}
