/*
 * Turns a rendered grey page into file bytes in one of the collection's formats. EncodePage first
 * checks that the page is 8-bit grey. It then passes raw grey rows to the PNG encoder, reduces
 * them to 32 evenly spaced grey levels for palette PNG and GIF, or writes JPEG through Qt's image
 * writer. PNG and JPEG carry a density taken from the A4 short side; the GIF call passes none.
 */
#include "data/PictureEncoders.h"

#include "data/GifEncoder.h"
#include "data/PngEncoder.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

constexpr int kPaletteLevels = 32;
constexpr int kJpegQuality = 90;
constexpr double kA4ShortSideMetres = 0.210;

// Every page is A4, so its short side fixes the density.
int PixelsPerMetre(const QImage& page)
{
    // A 1240-pixel short side gives 1240 / 0.210 ≈ 5905 pixels per metre, about 150 dpi.
    return static_cast<int>(std::lround(std::min(page.width(), page.height()) / kA4ShortSideMetres));
}

std::vector<std::uint8_t> GreyRows(const QImage& page)
{
    const auto width = static_cast<std::size_t>(page.width());
    std::vector<std::uint8_t> rows(width * static_cast<std::size_t>(page.height()));
    for (int y = 0; y < page.height(); ++y)
        std::copy_n(page.constScanLine(y), width, rows.begin() + static_cast<std::ptrdiff_t>(y * width));
    return rows;
}

std::uint8_t LevelOfIndex(int index)
{
    // Index i maps to i * 255 / 31 rounded to the nearest level: 0 gives 0, 31 gives 255, and 16
    // gives (4080 + 15) / 31 = 132.
    return static_cast<std::uint8_t>((index * 255 + (kPaletteLevels - 1) / 2) / (kPaletteLevels - 1));
}

std::vector<std::uint8_t> PaletteLevels()
{
    std::vector<std::uint8_t> levels;
    for (int i = 0; i < kPaletteLevels; ++i)
        levels.push_back(LevelOfIndex(i));
    return levels;
}

std::vector<std::uint8_t> PaletteIndices(const QImage& page)
{
    std::vector<std::uint8_t> indices = GreyRows(page);
    for (std::uint8_t& value : indices)
        value = static_cast<std::uint8_t>((value * (kPaletteLevels - 1) + 127) / 255);
    return indices;
}

std::vector<std::uint8_t> EncodeJpeg(const QImage& page, bool grey)
{
    // The colour branch converts to RGB888 so the JPEG has three channels; the grey branch keeps a
    // single channel.
    QImage image = grey ? page : page.convertToFormat(QImage::Format_RGB888);
    const int dotsPerMetre = PixelsPerMetre(page);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image))
        throw std::runtime_error("JPEG encoder: " + writer.errorString().toStdString());
    return {bytes.begin(), bytes.end()};
}

}  // namespace

std::vector<std::uint8_t> EncodePage(const QImage& greyPage, PictureFormat format)
{
    if (greyPage.format() != QImage::Format_Grayscale8)
        throw std::invalid_argument("page encoder: the page must be 8-bit grey");
    switch (format) {
        case PictureFormat::PngGrey:
            return EncodePng(greyPage.width(), greyPage.height(), GreyRows(greyPage), PixelsPerMetre(greyPage));
        case PictureFormat::PngPalette: {
            const std::vector<std::uint8_t> levels = PaletteLevels();
            const PngGreyPalette palette{levels};
            return EncodePng(greyPage.width(), greyPage.height(), PaletteIndices(greyPage), PixelsPerMetre(greyPage),
                             &palette);
        }
        case PictureFormat::Gif: {
            std::vector<GifColour> palette;
            for (const std::uint8_t level : PaletteLevels())
                palette.push_back(GifColour{level, level, level});
            return EncodeGif(greyPage.width(), greyPage.height(), PaletteIndices(greyPage), palette);
        }
        case PictureFormat::Jpeg:
            return EncodeJpeg(greyPage, false);
        case PictureFormat::JpegGrey:
            return EncodeJpeg(greyPage, true);
    }
    // This is reached only for a value outside the listed enumerators, because every case returns.
    throw std::logic_error("page encoder: unknown format");
}
