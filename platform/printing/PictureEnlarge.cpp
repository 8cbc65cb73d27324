#include "platform/printing/PictureEnlarge.h"

#include <QImage>
#include <QList>
#include <QRgb>
#include <QSize>

#include <algorithm>
#include <array>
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

// An indexed picture whose palette holds opaque greys only.
bool OpaqueGreyPalette(const QImage& source)
{
    if (source.format() != QImage::Format_Indexed8)
        return false;
    const QList<QRgb> palette = source.colorTable();
    return std::all_of(palette.begin(), palette.end(), [](QRgb c) { return qIsGray(c) && qAlpha(c) == 255; });
}

// Rows of a grey or grey-palette picture as grey levels, each level exactly its entry's.
QImage GreyRows(const QImage& source, int first, int count)
{
    if (source.format() == QImage::Format_Grayscale8)
        return source.copy(0, first, source.width(), count);
    std::array<std::uint8_t, 256> level{};  // an index outside the palette reads as black
    const QList<QRgb> palette = source.colorTable();
    for (qsizetype i = 0; i < std::min<qsizetype>(palette.size(), 256); ++i)
        level[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(qRed(palette[i]));
    QImage rows(source.width(), count, QImage::Format_Grayscale8);
    if (rows.isNull())
        return rows;
    for (int y = 0; y < count; ++y) {
        const std::uint8_t* in = source.constScanLine(first + y);
        std::uint8_t* out = rows.scanLine(y);
        for (int x = 0; x < source.width(); ++x)
            out[x] = level[in[x]];
    }
    return rows;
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
    const bool grey = source.format() == QImage::Format_Grayscale8 || OpaqueGreyPalette(source);
    QImage::Format format =
        grey ? QImage::Format_Grayscale8
             : (source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QImage used =
        grey ? GreyRows(source, top, bottom - top + 1) : source.copy(0, top, source.width(), bottom - top + 1);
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

namespace {

// Layouts whose rows are words 0xAARRGGBB (the unused byte of RGB32 in the place of alpha), read
// directly; the few others are converted by Qt first.
bool RowsAre32Bit(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// A colour laid over white paper, from straight (not premultiplied) alpha.
QRgb OverWhite(QRgb c)
{
    const int a = qAlpha(c);
    if (a == 255)
        return c | 0xFF000000U;
    const auto channel = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c)));
}

// The same from premultiplied alpha: the colour already carries its share.
QRgb PremultipliedOverWhite(QRgb c)
{
    const int white = 255 - qAlpha(c);
    return qRgb(qRed(c) + white, qGreen(c) + white, qBlue(c) + white);
}

}  // namespace

bool AllPixelsGrey(const QImage& picture)
{
    const int width = picture.width();
    switch (picture.format()) {
        case QImage::Format_Grayscale8:
            return true;
        case QImage::Format_Indexed8: {
            // The palette may hold colours no pixel uses, as a GIF's padded colour table does.
            std::array<bool, 256> used{};
            for (int y = 0; y < picture.height(); ++y) {
                const std::uint8_t* row = picture.constScanLine(y);
                for (int x = 0; x < width; ++x)
                    used[row[x]] = true;
            }
            const QList<QRgb> palette = picture.colorTable();
            for (qsizetype i = 0; i < std::min<qsizetype>(palette.size(), 256); ++i)
                if (used[static_cast<std::size_t>(i)] && !qIsGray(palette[i]))
                    return false;
            return true;  // an index outside the palette reads as black
        }
        case QImage::Format_RGB888:
            for (int y = 0; y < picture.height(); ++y) {
                const std::uint8_t* p = picture.constScanLine(y);
                for (int x = 0; x < width; ++x, p += 3)
                    if (p[0] != p[1] || p[0] != p[2])
                        return false;
            }
            return true;
        default:
            break;
    }
    if (!RowsAre32Bit(picture.format()))
        return AllPixelsGrey(picture.convertToFormat(QImage::Format_ARGB32));
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (!qIsGray(row[x]))
                return false;
    }
    return true;
}

void CopyRowsForPrint(const QImage& source, int firstRow, QImage& band)
{
    const int width = source.width();
    const int rows = band.height();
    if (band.format() != QImage::Format_RGB32 || band.width() != width || firstRow < 0 ||
        firstRow + rows > source.height())
        return;
    const QImage::Format format = source.format();
    if (format != QImage::Format_Grayscale8 && format != QImage::Format_Indexed8 && format != QImage::Format_RGB888 &&
        !RowsAre32Bit(format)) {
        const QImage converted = source.copy(0, firstRow, width, rows).convertToFormat(QImage::Format_ARGB32);
        CopyRowsForPrint(converted, 0, band);
        return;
    }
    std::array<QRgb, 256> palette{};
    palette.fill(qRgb(0, 0, 0));  // an index outside the palette reads as black
    if (format == QImage::Format_Indexed8) {
        const QList<QRgb> colours = source.colorTable();
        for (qsizetype i = 0; i < std::min<qsizetype>(colours.size(), 256); ++i)
            palette[static_cast<std::size_t>(i)] = OverWhite(colours[i]);
    }
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = source.constScanLine(firstRow + y);
        auto* out = reinterpret_cast<QRgb*>(band.scanLine(y));
        switch (format) {
            case QImage::Format_Grayscale8:
                for (int x = 0; x < width; ++x)
                    out[x] = 0xFF000000U | in[x] * 0x010101U;
                break;
            case QImage::Format_Indexed8:
                for (int x = 0; x < width; ++x)
                    out[x] = palette[in[x]];
                break;
            case QImage::Format_RGB888:
                for (int x = 0; x < width; ++x, in += 3)
                    out[x] = qRgb(in[0], in[1], in[2]);
                break;
            case QImage::Format_RGB32:
                for (int x = 0; x < width; ++x)
                    out[x] = reinterpret_cast<const QRgb*>(in)[x] | 0xFF000000U;
                break;
            case QImage::Format_ARGB32:
                for (int x = 0; x < width; ++x)
                    out[x] = OverWhite(reinterpret_cast<const QRgb*>(in)[x]);
                break;
            default:  // premultiplied
                for (int x = 0; x < width; ++x)
                    out[x] = PremultipliedOverWhite(reinterpret_cast<const QRgb*>(in)[x]);
                break;
        }
    }
}
