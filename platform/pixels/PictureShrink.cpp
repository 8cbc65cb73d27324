#include "platform/pixels/PictureShrink.h"

#include "platform/pixels/PixelMemory.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Where the source pixels of each target pixel along one side lie, and how much of the two edge
// pixels falls inside it.
struct TSpan {
    int first;        // first source pixel touched
    int last;         // last source pixel touched (>= first)
    int firstWeight;  // units of the first pixel inside; all of it (T units) for the middle ones
    int lastWeight;   // units of the last pixel inside (when last > first)
};

std::vector<TSpan> Spans(int source, int target)
{
    std::vector<TSpan> spans(static_cast<std::size_t>(target));
    for (int t = 0; t < target; ++t) {
        const std::int64_t begin = std::int64_t{t} * source;  // in units
        const std::int64_t end = begin + source;
        TSpan& s = spans[static_cast<std::size_t>(t)];
        s.first = static_cast<int>(begin / target);
        s.last = static_cast<int>((end - 1) / target);
        if (s.first == s.last) {
            s.firstWeight = source;
            s.lastWeight = 0;
        } else {
            s.firstWeight = static_cast<int>(std::int64_t{s.first + 1} * target - begin);
            s.lastWeight = static_cast<int>(end - std::int64_t{s.last} * target);
        }
    }
    return spans;
}

// The row loops below run over every byte of the picture. Baseline x86-64 has no 32-bit vector
// multiply; the AVX2 clone, chosen at load time where the processor has it, does eight at once.
#if defined(__x86_64__) && defined(__GNUC__)
#define FRIMBLE_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define FRIMBLE_ROW_LOOP
#endif

// Adds one source row, weight units tall, into the column sums of the target row being gathered.
// Over a whole target row the weights add up to the source height, so 32 bits hold each sum.
FRIMBLE_ROW_LOOP void GatherRow(const std::uint8_t* row, std::size_t count, std::uint32_t weight, std::uint32_t* sums)
{
    for (std::size_t i = 0; i < count; ++i)
        sums[i] += std::uint32_t(row[i]) * weight;
}

// Adds one source row that lies wholly inside the target row: its weight is the same for all such
// rows, so it is applied once per target row (WeighWholeRows) rather than once per source row.
FRIMBLE_ROW_LOOP void AddRow(const std::uint8_t* row, std::size_t count, std::uint32_t* wholeRows)
{
    for (std::size_t i = 0; i < count; ++i)
        wholeRows[i] += row[i];
}

FRIMBLE_ROW_LOOP void WeighWholeRows(std::uint32_t* wholeRows, std::size_t count, std::uint32_t weight,
                                     std::uint32_t* sums)
{
    for (std::size_t i = 0; i < count; ++i) {
        sums[i] += wholeRows[i] * weight;
        wholeRows[i] = 0;
    }
}

// Divides by the units of one target pixel through a multiplication: total / whole, rounded, is
// (total * m + 2^39) >> 40 with m = 2^40 / whole. The total never exceeds 255 * whole, so the
// product stays below 2^48, and the rounding of m moves the result by less than an eighth.
struct TDivider {
    explicit TDivider(std::uint64_t whole) : m(((std::uint64_t{1} << 40) + whole / 2) / whole) {}
    std::uint8_t operator()(std::uint64_t total) const
    {
        return static_cast<std::uint8_t>((total * m + (std::uint64_t{1} << 39)) >> 40);
    }
    std::uint64_t m;
};

// Turns the column sums of one target row (C interleaved channels) into its pixels.
template <int C>
void EmitRow(const std::uint32_t* sums, const std::vector<TSpan>& spans, std::uint64_t unit, TDivider divide,
             std::uint8_t* out)
{
    for (const TSpan& s : spans) {
        for (int c = 0; c < C; ++c) {
            const std::uint32_t* p = sums + std::size_t(s.first) * C + c;
            std::uint64_t total = std::uint64_t(p[0]) * std::uint64_t(s.firstWeight);
            if (s.last > s.first) {
                std::uint64_t middle = 0;
                const int count = s.last - s.first - 1;
                for (int i = 1; i <= count; ++i)
                    middle += p[std::size_t(i) * C];
                total += middle * unit + std::uint64_t(p[std::size_t(count + 1) * C]) * std::uint64_t(s.lastWeight);
            }
            out[c] = divide(total);
        }
        out += C;
    }
}

// One source row in the layout the shrink reads: C byte channels a pixel.
class TRowReader {
public:
    explicit TRowReader(const QImage& source) : source_(source)
    {
        switch (source.format()) {
            case QImage::Format_Grayscale8:
                channels_ = 1;
                break;
            case QImage::Format_RGB888:
                channels_ = 3;
                break;
            case QImage::Format_Indexed8: {
                const QList<QRgb> table = source.colorTable();
                bool grey = true;
                for (int i = 0; i < 256; ++i) {
                    const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
                    colours_[i] = qPremultiply(c);
                    grey = grey && qAlpha(c) == 255 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
                    levels_[i] = static_cast<std::uint8_t>(qRed(c));
                }
                indexedGrey_ = grey;
                channels_ = grey ? 1 : 4;
                break;
            }
            case QImage::Format_ARGB32:
            case QImage::Format_ARGB32_Premultiplied:
            case QImage::Format_RGB32:
                channels_ = 4;
                break;
            default:
                channels_ = 0;  // not read here
                break;
        }
        if (channels_ > 0)
            buffer_.resize(std::size_t(source.width()) * std::size_t(channels_));
    }

    int Channels() const { return channels_; }

    // The result's format: one grey byte, three bytes R G B, or four premultiplied ARGB32 bytes.
    QImage::Format Format() const
    {
        if (channels_ == 1)
            return QImage::Format_Grayscale8;
        if (channels_ == 3)
            return QImage::Format_RGB888;
        return source_.format() == QImage::Format_RGB32 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    }

    // Rows that need converting are converted into one buffer, so each row read stays valid until
    // the next; a target row's edge row, read again by the next target row, is converted once.
    const std::uint8_t* Row(int y)
    {
        if (y == convertedRow_)
            return buffer_.data();
        const std::uint8_t* line = source_.constScanLine(y);
        const int w = source_.width();
        switch (source_.format()) {
            case QImage::Format_Indexed8:
                if (indexedGrey_) {
                    for (int x = 0; x < w; ++x)
                        buffer_[std::size_t(x)] = levels_[line[x]];
                } else {
                    auto* out = reinterpret_cast<QRgb*>(buffer_.data());
                    for (int x = 0; x < w; ++x)
                        out[x] = colours_[line[x]];
                }
                convertedRow_ = y;
                return buffer_.data();
            case QImage::Format_ARGB32: {
                const auto* in = reinterpret_cast<const QRgb*>(line);
                auto* out = reinterpret_cast<QRgb*>(buffer_.data());
                for (int x = 0; x < w; ++x)
                    out[x] = qPremultiply(in[x]);
                convertedRow_ = y;
                return buffer_.data();
            }
            default:
                return line;  // grey, RGB888 and the premultiplied or opaque 32-bit formats as they are
        }
    }

private:
    const QImage& source_;
    int channels_ = 0;
    bool indexedGrey_ = false;
    QRgb colours_[256] = {};
    std::uint8_t levels_[256] = {};
    std::vector<std::uint8_t> buffer_;
    int convertedRow_ = -1;  // the source row buffer_ holds
};

// Target rows [firstRow, endRow) of the area average of source at the size of result. Each target row
// adds up the source rows it covers into column sums (a plain loop over bytes, whatever the
// channels), and is then reduced along its columns once.
void ShrinkRows(const QImage& source, const std::vector<TSpan>& rows, const std::vector<TSpan>& columns, int firstRow,
                int endRow, std::uint8_t* result, std::size_t resultBytesPerLine)
{
    TRowReader reader(source);
    const int C = reader.Channels();
    const int sw = source.width(), sh = source.height();
    const int tw = int(columns.size()), th = int(rows.size());
    const std::size_t count = std::size_t(sw) * std::size_t(C);
    std::vector<std::uint32_t> sums(count, 0);                     // weighted: the rows cut by the target row's edges
    std::vector<std::uint32_t> wholeRows(count, 0);                // unweighted: the rows wholly inside it
    const TDivider divide(std::uint64_t(sw) * std::uint64_t(sh));  // by the units in one target pixel

    for (int ty = firstRow; ty < endRow; ++ty) {
        const TSpan& span = rows[std::size_t(ty)];
        GatherRow(reader.Row(span.first), count, std::uint32_t(span.firstWeight), sums.data());
        if (span.last > span.first) {
            for (int y = span.first + 1; y < span.last; ++y)
                AddRow(reader.Row(y), count, wholeRows.data());
            if (span.last > span.first + 1)
                WeighWholeRows(wholeRows.data(), count, std::uint32_t(th), sums.data());
            GatherRow(reader.Row(span.last), count, std::uint32_t(span.lastWeight), sums.data());
        }
        std::uint8_t* out = result + std::size_t(ty) * resultBytesPerLine;
        switch (C) {
            case 1:
                EmitRow<1>(sums.data(), columns, std::uint64_t(tw), divide, out);
                break;
            case 3:
                EmitRow<3>(sums.data(), columns, std::uint64_t(tw), divide, out);
                break;
            default:
                EmitRow<4>(sums.data(), columns, std::uint64_t(tw), divide, out);
                break;
        }
        std::fill(sums.begin(), sums.end(), 0);
    }
}

// Below about a megapixel of source a second thread costs more than it saves.
constexpr std::int64_t kTwoThreadSourcePixels = std::int64_t{1} << 20;

}  // namespace

QImage Shrink(const QImage& source, QSize target)
{
    const TRowReader layout(source);
    const int sw = source.width(), sh = source.height();
    const int tw = target.width(), th = target.height();
    if (layout.Channels() == 0 || tw > sw || th > sh || tw <= 0 || th <= 0)
        return QImage();
    QImage result = NewPixelImage(tw, th, layout.Format());
    if (result.isNull())
        return QImage();
    const std::vector<TSpan> rows = Spans(sh, th);
    const std::vector<TSpan> columns = Spans(sw, tw);
    // Both threads write through the plain pointer: QImage's own accessors are not for two threads.
    std::uint8_t* const out = result.bits();
    const auto bytesPerLine = std::size_t(result.bytesPerLine());
    const int split =
        std::int64_t{sw} * sh >= kTwoThreadSourcePixels && th > 1 && std::thread::hardware_concurrency() > 1 ? th / 2
                                                                                                             : 0;
    std::future<void> lower;
    if (split > 0) {
        try {
            lower = std::async(std::launch::async,
                               [&] { ShrinkRows(source, rows, columns, split, th, out, bytesPerLine); });
        } catch (const std::system_error&) {
            // No thread to be had: this one does all the rows.
        }
    }
    ShrinkRows(source, rows, columns, 0, lower.valid() ? split : th, out, bytesPerLine);
    if (lower.valid())
        lower.get();
    return result;
}
