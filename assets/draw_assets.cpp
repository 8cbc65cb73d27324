// draw_assets: draws the program's artworks and writes them into a folder:
//   background.jpg     the window background, 1600 x 1000, JPEG quality 85
//   logo.gif           the logo, 225 x 193, one transparent palette index
//   background@2x.jpg  the same two drawn at twice the size, for screens of two device pixels
//   logo@2x.gif        per pixel
//   icon-N.png       the icon at 16, 24, 32, 48, 64, 128 and 256 pixels, with alpha
//
// The committed files in assets/ are made with
//
//     cmake --build <build dir> --target assets
//
// or by hand: draw_assets --out assets. Running it again writes byte-identical files.
#include "assets/AssetArt.h"
#include "assets/MedianCut.h"
#include "data/GifEncoder.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>

#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kJpegQuality = 85;
// Soft edges of the logo are mixed with this light colour, close to the background behind it.
constexpr Rgb kLogoMatte{250, 240, 246};
constexpr int kTransparentIndex = 255;

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file)
        throw std::runtime_error(path.string() + ": cannot write");
}

std::vector<std::uint8_t> Encode(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.setOptimizedWrite(true);
    if (!writer.write(image))
        throw std::runtime_error(std::string(format) + " encoder: " + writer.errorString().toStdString());
    return {bytes.begin(), bytes.end()};
}

// GIF has only on/off transparency: pixels at least half covered are kept, their colour mixed
// onto the matte; the rest become the transparent index.
std::vector<std::uint8_t> EncodeLogo(const QImage& logo)
{
    const QImage argb = logo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<Rgb> opaque;
    std::vector<bool> transparent;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            const auto mix = [alpha](int premultiplied, int matte) {
                return static_cast<std::uint8_t>(std::min(255, premultiplied + (255 - alpha) * matte / 255));
            };
            transparent.push_back(alpha < 128);
            opaque.push_back(alpha < 128 ? kLogoMatte
                                         : Rgb{mix(qRed(pixel), kLogoMatte.red), mix(qGreen(pixel), kLogoMatte.green),
                                               mix(qBlue(pixel), kLogoMatte.blue)});
        }
    }
    IndexedImage indexed = MedianCut(opaque, kTransparentIndex);
    for (std::size_t i = 0; i < transparent.size(); ++i)
        if (transparent[i])
            indexed.indices[i] = kTransparentIndex;
    std::vector<GifColour> palette;
    for (const Rgb& colour : indexed.palette)
        palette.push_back({colour.red, colour.green, colour.blue});
    palette.resize(256, GifColour{kLogoMatte.red, kLogoMatte.green, kLogoMatte.blue});
    return EncodeGif(argb.width(), argb.height(), indexed.indices, palette, kTransparentIndex);
}

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: draw_assets --out DIR\n");
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: draw_assets --out DIR\n");
        return 2;
    }

    // Text needs the font database, which needs a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    try {
        std::filesystem::create_directories(out);
        WriteFile(out / "background.jpg", Encode(DrawBackground(1), "jpeg", kJpegQuality));
        WriteFile(out / "logo.gif", EncodeLogo(DrawLogo(1)));
        WriteFile(out / "background@2x.jpg", Encode(DrawBackground(2), "jpeg", kJpegQuality));
        WriteFile(out / "logo@2x.gif", EncodeLogo(DrawLogo(2)));
        for (const int size : std::array{16, 24, 32, 48, 64, 128, 256})
            WriteFile(out / ("icon-" + std::to_string(size) + ".png"), Encode(DrawIcon(size), "png", -1));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "draw_assets: %s\n", error.what());
        return 1;
    }
    return 0;
}
