#include "PdfPage.h"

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
    if (rotation.hasMatch() && rotation.captured(1).toInt() % 180 == 90)
        std::swap(info.WidthPt, info.HeightPt);
    return info;
}

TRaster RasterisePdf(const std::string& pdf, int dpi)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath("page");
    Run("pdftoppm", {"-gray", "-singlefile", "-r", QString::number(dpi), QString::fromStdString(pdf), stem});

    std::ifstream in((stem + ".pgm").toStdString(), std::ios::binary);
    std::string magic;
    int maxValue = 0;
    TRaster raster;
    in >> magic >> raster.Width >> raster.Height >> maxValue;
    in.get();  // the one white-space character before the pixels
    if (!in || magic != "P5" || maxValue != 255 || raster.Width <= 0 || raster.Height <= 0)
        throw std::runtime_error("pdftoppm wrote no 8-bit grey page for " + pdf);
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
    const auto scale = [&](int v) { return static_cast<int>(std::lround(static_cast<double>(v) * dpi / deviceDpi)); };
    return {scale(offsetLeft + deviceRect.Left), scale(offsetTop + deviceRect.Top),
            scale(offsetLeft + deviceRect.Right), scale(offsetTop + deviceRect.Bottom)};
}

TRect Grown(const TRect& r, int by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }
