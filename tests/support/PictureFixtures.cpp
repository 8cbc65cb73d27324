/*
 * Makes small test pictures in memory with Qt's painter and writers, using ImageMagick's convert
 * for GIF, and applies the store's ToggleConcealment to bytes.
 */
#include "PictureFixtures.h"

#include "store/Concealment.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

std::vector<std::uint8_t> MakePicture(int width, int height, const std::string& format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(0, 0, width - 1, height - 1);
        painter.drawLine(0, 0, width - 1, height - 1);
    }
    QByteArray bytes;
    if (format == "gif") {
        // Qt writes no GIF; ImageMagick turns the PNG into one.
        QTemporaryDir dir;
        const QString png = dir.filePath("in.png"), gif = dir.filePath("out.gif");
        image.save(png, "PNG");
        // A nonzero exit status from convert throws. The temporary folder and both files are
        // removed when dir goes out of scope.
        if (QProcess::execute("/usr/bin/convert", {png, gif}) != 0)
            throw std::runtime_error("convert could not make a GIF");
        QFile file(gif);
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Any format other than "jpg" is written as PNG here.
        if (!image.save(&buffer, format == "jpg" ? "JPEG" : "PNG"))
            throw std::runtime_error("cannot write a " + format + " picture");
    }
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> Concealed(std::vector<std::uint8_t> bytes)
{
    // The toggle works in place on the copy that was passed by value, so the caller's bytes stay
    // as they were.
    ToggleConcealment(std::span<std::uint8_t>(bytes));
    return bytes;
}
