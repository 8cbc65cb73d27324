// Writes the files the converted-pictures test adds, each white with its top-left quarter black, so
// that a screenshot shows whether the picture stands upright: an A4 PDF page, a WebP stored turned
// with the EXIF that turns it back, a HEIC stored turned with the rotation that turns it back, and an
// AVIF as it stands. Made with the tests' own fixture makers.
//   e2e_converted_fixtures FOLDER
#include "ConvertFixtures.h"

#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <string>

namespace {

QImage Corner(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::black);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_converted_fixtures FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    WriteFile(folder + "Book.pdf", MakeCornerPdfPage());
    // Stored turned anticlockwise; orientation 6 turns it back clockwise.
    const QImage turned = Corner(800, 600).transformed(QTransform().rotate(-90));
    WriteFile(folder + "web.webp", MakeWebp(turned, {6, 1}));
    WriteFile(folder + "photo.heic", MakeHeif(HeifKind::Heic, turned, {6}));
    WriteFile(folder + "picture.avif", MakeHeif(HeifKind::Avif, Corner(800, 600)));
    return 0;
}
