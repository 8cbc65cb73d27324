/*
 * Runs poppler's command-line tools through Run and parses what they print: pdfinfo's text for the
 * page count and size, pdftoppm's PGM file for a grey raster, and pdfimages' listing plus the PNG
 * files it writes for embedded images. The remaining helpers work on TRaster pixels and TRect
 * bounds alone. DarkBounds and DarkestOutside scan the whole raster. OnRaster moves a device
 * rectangle onto a raster of another resolution, and Grown pads a rectangle for tolerance.
 */
#include "PdfPage.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace {

QByteArray Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that runs past 60 s, crashes or exits non-zero becomes an exception carrying its
    // stderr, so callers never parse partial output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + " " + arguments.join(' ') + " failed: ").toStdString() +
                                 process.readAllStandardError().toStdString());
    return process.readAllStandardOutput();
}

}  // namespace

TPdfInfo ReadPdfInfo(const std::string& pdf)
{
    const QString out = QString::fromUtf8(Run("pdfinfo", {QString::fromStdString(pdf)}));
    TPdfInfo info;
    const QRegularExpressionMatch pages =
        QRegularExpression(R"(^Pages:\s+(\d+))", QRegularExpression::MultilineOption).match(out);
    const QRegularExpressionMatch size =
        QRegularExpression(R"(^Page size:\s+([\d.]+) x ([\d.]+) pts)", QRegularExpression::MultilineOption).match(out);
    const QRegularExpressionMatch rotation =
        QRegularExpression(R"(^Page rot:\s+(\d+))", QRegularExpression::MultilineOption).match(out);
    if (!pages.hasMatch() || !size.hasMatch())
        throw std::runtime_error("pdfinfo shows no pages or size for " + pdf);
    info.Pages = pages.captured(1).toInt();
    info.WidthPt = size.captured(1).toDouble();
    info.HeightPt = size.captured(2).toDouble();
    // Only a rotation of 90 or 270 swaps the sides. A 595 x 842 page with rot 90 reads as 842 x
    // 595, the way it is shown.
    if (rotation.hasMatch() && rotation.captured(1).toInt() % 180 == 90)
        std::swap(info.WidthPt, info.HeightPt);
    return info;
}

TRaster RasterisePdf(const std::string& pdf, int dpi)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath("page");
    // -singlefile writes stem.pgm without a page-number suffix, and -gray makes it a binary P5
    // grey map.
    Run("pdftoppm", {"-gray", "-singlefile", "-r", QString::number(dpi), QString::fromStdString(pdf), stem});

    std::ifstream in((stem + ".pgm").toStdString(), std::ios::binary);
    std::string magic;
    int maxValue = 0;
    TRaster raster;
    in >> magic >> raster.Width >> raster.Height >> maxValue;
    // Without skipping this byte, the first pixel would be taken as a separator and every row
    // would shift by one.
    in.get();  // the one white-space character before the pixels
    if (!in || magic != "P5" || maxValue != 255 || raster.Width <= 0 || raster.Height <= 0)
        throw std::runtime_error("pdftoppm wrote no 8-bit grey page for " + pdf);
    // The product is taken in size_t so that a large page cannot overflow int.
    raster.Grey.resize(static_cast<std::size_t>(raster.Width) * static_cast<std::size_t>(raster.Height));
    in.read(reinterpret_cast<char*>(raster.Grey.data()), static_cast<std::streamsize>(raster.Grey.size()));
    if (!in)
        throw std::runtime_error("the rasterised page of " + pdf + " is cut short");
    return raster;
}

std::optional<TRect> DarkBounds(const TRaster& raster, int level)
{
    std::optional<TRect> bounds;
    for (int y = 0; y < raster.Height; ++y)
        for (int x = 0; x < raster.Width; ++x)
            if (raster.At(x, y) < level) {
                // The first dark pixel seeds a one-pixel box. Right and Bottom are exclusive, so a
                // lone dark pixel at (3, 2) gives {3, 2, 4, 3}.
                if (!bounds)
                    bounds = TRect{x, y, x + 1, y + 1};
                bounds->Left = std::min(bounds->Left, x);
                bounds->Top = std::min(bounds->Top, y);
                bounds->Right = std::max(bounds->Right, x + 1);
                bounds->Bottom = std::max(bounds->Bottom, y + 1);
            }
    return bounds;
}

int DarkestOutside(const TRaster& raster, const TRect& rect)
{
    int darkest = 255;
    for (int y = 0; y < raster.Height; ++y)
        for (int x = 0; x < raster.Width; ++x)
            if (x < rect.Left || x >= rect.Right || y < rect.Top || y >= rect.Bottom)
                darkest = std::min<int>(darkest, raster.At(x, y));
    return darkest;
}

TRect OnRaster(const TRect& deviceRect, int offsetLeft, int offsetTop, int deviceDpi, int dpi)
{
    // Offsets are added in device pixels before scaling, and each edge is rounded on its own. For
    // example, 600 device pixels at 600 dpi become 100 at 100 dpi.
    const auto scale = [&](int v) { return static_cast<int>(std::lround(static_cast<double>(v) * dpi / deviceDpi)); };
    return {scale(offsetLeft + deviceRect.Left), scale(offsetTop + deviceRect.Top),
            scale(offsetLeft + deviceRect.Right), scale(offsetTop + deviceRect.Bottom)};
}

std::vector<TPdfImage> ReadPdfImages(const std::string& pdf)
{
    const QString file = QString::fromStdString(pdf);
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QStringList lines = QString::fromUtf8(Run("pdfimages", {"-f", "1", "-l", "1", "-list", file})).split('\n');
    std::vector<TPdfImage> images;
    // The first two lines are the column header and its rule. Short lines, such as the trailing
    // empty one, are skipped. Fields 5 and 8 are the colour and enc columns.
    for (const QString& line : lines.mid(2)) {
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        if (fields.size() < 9)
            continue;
        if (fields[2] != "image")
            throw std::runtime_error("pdfimages lists a " + fields[2].toStdString() + " in " + pdf);
        images.push_back({fields[5].toStdString(), fields[8].toStdString(), {}});
    }
    QTemporaryDir dir;
    Run("pdfimages", {"-f", "1", "-l", "1", "-png", file, dir.filePath("image")});
    // The files are sorted by name so that they pair with the listed order. A count mismatch
    // throws rather than pairing the wrong pixels.
    const QStringList written = QDir(dir.path()).entryList({"image-*.png"}, QDir::Files, QDir::Name);
    if (static_cast<std::size_t>(written.size()) != images.size())
        throw std::runtime_error("pdfimages listed " + std::to_string(images.size()) + " images and wrote " +
                                 std::to_string(written.size()) + " for " + pdf);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const QImage read(dir.filePath(written[static_cast<qsizetype>(i)]));
        if (read.isNull())
            throw std::runtime_error("cannot read the image pdfimages wrote for " + pdf);
        images[i].Pixels = read.convertToFormat(QImage::Format_RGB32);
    }
    return images;
}

// A negative amount shrinks the rectangle instead.
TRect Grown(const TRect& r, int by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }
