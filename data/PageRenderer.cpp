/*
 * Draws a catalogue entry onto a white 8-bit grey image. RenderPage picks the entry's logical page
 * size and checks whether the pixel size has the other orientation. It then sets up the painter's
 * transform so that the Canvas draws in logical units, scaled to fit and centred on the image.
 */
#include "data/PageRenderer.h"

#include "data/Canvas.h"

#include <algorithm>

namespace {

// A4 with its short side as 1000 logical units.
constexpr double kShortSide = 1000.0;
constexpr double kLongSide = 1414.0;

}  // namespace

QSize DefaultPageSize(PageOrientation orientation)
{
    // At 150 dpi, 1240 by 1754 pixels is A4's 210 by 297 mm.
    return orientation == PageOrientation::Portrait ? QSize(1240, 1754) : QSize(1754, 1240);
}

QImage RenderPage(const PictureEntry& entry, QSize pixelSize)
{
    QImage page(pixelSize, QImage::Format_Grayscale8);
    page.fill(255);

    const bool portraitDrawing = entry.orientation == PageOrientation::Portrait;
    const QSizeF logical = portraitDrawing ? QSizeF(kShortSide, kLongSide) : QSizeF(kLongSide, kShortSide);
    const bool portraitPixels = pixelSize.height() >= pixelSize.width();
    const bool turn = portraitDrawing != portraitPixels;
    // The drawing's extent as it lies on the pixels, after any quarter turn.
    const QSizeF placed = turn ? logical.transposed() : logical;
    // Example: a portrait drawing on 1754 by 1240 pixels is turned, placed becomes 1414 by 1000,
    // the scale is min(1.2405, 1.24) = 1.24, and the horizontal offset is about 0.3 pixels.
    const double scale = std::min(pixelSize.width() / placed.width(), pixelSize.height() / placed.height());

    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate((pixelSize.width() - placed.width() * scale) / 2,
                      (pixelSize.height() - placed.height() * scale) / 2);
    painter.scale(scale, scale);
    // After rotate(90) logical x runs down the image, so shifting right by the placed width first
    // puts logical (0, 0) at the top-right corner and logical (0, height) at the top-left.
    if (turn) {
        painter.translate(placed.width(), 0);
        painter.rotate(90);
    }
    Canvas canvas(painter, logical);
    entry.draw(canvas);
    // end finishes all painting on page before it is returned.
    painter.end();
    return page;
}
