/*
 * Provides DejaVu Sans Bold at a pixel size, refusing any substitute face, and turns text into an
 * outline scaled to a requested capital height.
 */
#include "data/TitleFont.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTransform>

#include <stdexcept>

namespace {

// Text outlines are taken at this size and then scaled, so every page size shares one outline.
constexpr int kOutlinePixelSize = 200;

}  // namespace

QFont TitleFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    // QFontInfo reports the face actually resolved, so a missing font shows up as another family
    // or as not bold.
    const QFontInfo resolved(font);
    if (resolved.family() != QStringLiteral("DejaVu Sans") || !resolved.bold())
        throw std::runtime_error("font DejaVu Sans Bold is not installed (Debian package fonts-dejavu-core)");
    return font;
}

QPainterPath TitleText(const QString& text, QPointF origin, double capHeight)
{
    const QFont font = TitleFont(kOutlinePixelSize);
    QPainterPath outline;
    outline.addText(0, 0, font, text);
    // The factor scales the 200-pixel outline to the wanted capital height. For example, capitals
    // measuring 140 with a capHeight of 70 give 0.5.
    const double factor = capHeight / QFontMetricsF(font).capHeight();
    QTransform transform;
    transform.translate(origin.x(), origin.y());
    transform.scale(factor, factor);
    return transform.map(outline);
}
