// The program icon: a sheet of paper with a little coloured picture (sun, hill, sky) and a crayon
// lying across its corner. Below 32 pixels the sun and fine lines are left out so the shapes stay
// readable.
#include "assets/AssetArt.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kOutline(90, 40, 70);

void PaintPaper(QPainter& painter, bool detailed)
{
    // In a 256-unit square; the caller scales.
    painter.save();
    painter.translate(118, 122);
    painter.rotate(-8);
    const QRectF sheet(-92, -100, 184, 200);
    painter.setPen(QPen(kOutline, detailed ? 6 : 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(sheet, 14, 14);
    // The little picture on the sheet; small icons keep only sky and hill.
    const QRectF picture =
        sheet.adjusted(detailed ? 14 : 22, detailed ? 14 : 22, detailed ? -14 : -22, detailed ? -14 : -22);
    painter.save();
    QPainterPath inside;
    inside.addRoundedRect(picture, 8, 8);
    painter.setClipPath(inside);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 228, 255));
    painter.drawRect(sheet);
    painter.setBrush(QColor(150, 215, 100));
    painter.drawEllipse(QPointF(-30, 120), 130, 90);
    painter.setBrush(QColor(120, 195, 80));
    painter.drawEllipse(QPointF(90, 130), 110, 80);
    if (detailed) {
        painter.setBrush(QColor(255, 205, 50));
        painter.drawEllipse(QPointF(-38, -44), 28, 28);
    }
    painter.restore();
    if (detailed) {
        painter.setPen(QPen(kOutline, 5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(picture, 8, 8);
    }
    painter.restore();
}

void PaintCrayon(QPainter& painter, bool detailed)
{
    painter.save();
    painter.translate(112, 222);  // the point, lower left of the body
    painter.rotate(-45);
    const double width = detailed ? 46 : 58;
    const double half = width / 2;
    QPainterPath outline;
    outline.moveTo(0, 0);
    outline.lineTo(40, -half);
    outline.lineTo(140, -half);
    outline.quadTo(150, -half, 150, -half + 10);
    outline.lineTo(150, half - 10);
    outline.quadTo(150, half, 140, half);
    outline.lineTo(40, half);
    outline.closeSubpath();
    painter.setPen(QPen(kOutline, detailed ? 7 : 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(236, 70, 90));
    painter.drawPath(outline);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(245, 215, 165));
    QPainterPath wood;
    wood.moveTo(16, -half * 0.4);
    wood.lineTo(40, -half + 3);
    wood.lineTo(40, half - 3);
    wood.lineTo(16, half * 0.4);
    wood.closeSubpath();
    painter.drawPath(wood);
    if (detailed) {
        painter.setBrush(QColor(170, 30, 60));
        painter.drawRect(QRectF(70, -half + 3, 10, width - 6));
        painter.drawRect(QRectF(118, -half + 3, 10, width - 6));
    }
    painter.setPen(QPen(kOutline, detailed ? 7 : 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

}  // namespace

QImage DrawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 256.0, size / 256.0);
    const bool detailed = size >= 32;
    PaintPaper(painter, detailed);
    PaintCrayon(painter, detailed);
    painter.end();
    return image;
}
