// The logo: a crayon drawing a rainbow swoosh above the name, "Frimble" in bright letters and
// "Colouring Pictures" below in the buttons' dark magenta, all with a white sticker edge so that
// the GIF's hard transparency edge sits on white. The top rows stay empty: the picture panel
// may overlap them.
#include "assets/AssetArt.h"

#include "data/TitleFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

constexpr int kWidth = 225;
constexpr int kHeight = 193;
const QColor kMagenta(128, 0, 64);
const QColor kHalo(255, 255, 255);

// Strokes the outline wide in white first, so every edge of the logo is white.
void PaintWithHalo(QPainter& painter, const QPainterPath& path, const QBrush& fill, double halo, double outline)
{
    painter.setPen(QPen(kHalo, halo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(kHalo);
    painter.drawPath(path);
    painter.setPen(outline > 0 ? QPen(kMagenta, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawPath(path);
}

void PaintSwoosh(QPainter& painter)
{
    const std::array<QColor, 3> bands = {QColor(240, 84, 110), QColor(255, 196, 40), QColor(70, 160, 235)};
    QPainterPath guide;
    guide.moveTo(24, 84);
    guide.cubicTo(55, 44, 105, 38, 142, 56);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kHalo, 34, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(guide);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const double offset = (static_cast<double>(i) - 1) * 8.5;
        painter.setPen(QPen(bands[i], 8.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(guide.translated(0, offset));
    }
}

void PaintCrayon(QPainter& painter)
{
    // Drawn along the x axis with its point at the origin, then laid down at the swoosh's end.
    painter.save();
    painter.translate(145, 58);
    painter.rotate(-24);
    QPainterPath point;
    point.moveTo(0, 0);
    point.lineTo(16, -9);
    point.lineTo(16, 9);
    point.closeSubpath();
    QPainterPath body;
    body.addRoundedRect(15, -10, 40, 20, 4, 4);
    QPainterPath both = body.united(point);
    PaintWithHalo(painter, both, QColor(70, 160, 235), 7, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(240, 210, 160));  // the sharpened wood
    QPainterPath wood;
    wood.moveTo(6, -3.4);
    wood.lineTo(16, -9);
    wood.lineTo(16, 9);
    wood.lineTo(6, 3.4);
    wood.closeSubpath();
    painter.drawPath(wood);
    painter.setBrush(QColor(40, 110, 190));
    painter.drawRect(QRectF(24, -10, 4, 20));
    painter.drawRect(QRectF(45, -10, 4, 20));
    painter.setPen(QPen(kMagenta, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(both);
    painter.restore();
}

// Text laid out with its left edge at x, scaled to the given width.
QPainterPath FittedText(const QString& text, double centreX, double baseline, double width)
{
    const QFont font = TitleFont(100);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    const double factor = width / box.width();
    QTransform transform;
    transform.translate(centreX - box.center().x() * factor, baseline);
    transform.scale(factor, factor);
    return transform.map(path);
}

void PaintName(QPainter& painter)
{
    const QString name = QStringLiteral("Frimble");
    const std::array<QColor, 7> letters = {QColor(236, 70, 90), QColor(250, 140, 30), QColor(238, 190, 20),
                                           QColor(80, 178, 70), QColor(50, 140, 225), QColor(140, 90, 210),
                                           QColor(230, 80, 160)};
    const QFont font = TitleFont(100);
    const QFontMetricsF metrics(font);
    QPainterPath whole;
    whole.addText(0, 0, font, name);
    const QRectF box = whole.boundingRect();
    const double factor = 206 / box.width();
    QTransform place;
    place.translate(kWidth / 2.0 - box.center().x() * factor, 128);
    place.scale(factor, factor);

    // The halo of the whole word first, so that neighbouring letters do not cut into each other.
    painter.setPen(QPen(kHalo, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(kHalo);
    painter.drawPath(place.map(whole));
    double x = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        QPainterPath letter;
        letter.addText(x, 0, font, name.mid(i, 1));
        x += metrics.horizontalAdvance(name.mid(i, 1));
        painter.setPen(QPen(kMagenta, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(letters[static_cast<std::size_t>(i)]);
        painter.drawPath(place.map(letter));
    }
}

}  // namespace

QImage DrawLogo(int scale)
{
    // The same drawing on a finer grid: every coordinate below is in pixels of the 1x artwork.
    QImage image(kWidth * scale, kHeight * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    PaintSwoosh(painter);
    PaintCrayon(painter);
    PaintName(painter);
    PaintWithHalo(painter, FittedText(QStringLiteral("Colouring"), kWidth / 2.0, 156, 150), kMagenta, 6, 0);
    PaintWithHalo(painter, FittedText(QStringLiteral("Pictures"), kWidth / 2.0, 184, 134), kMagenta, 6, 0);
    painter.end();
    return image;
}
