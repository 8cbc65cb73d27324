/*
 * Every picture format shares this code: pixels_ owns a QImage that is never null, the size
 * queries read it, and LoadFromFile reads a file and hands its bytes to the derived decoder's
 * LoadFromBytes, which stores its result through SetPixels.
 */
#include "platform/pixels/Graphic.h"

#include "platform/base/Exceptions.h"
#include "platform/files/FileSystem.h"

#include <QImage>
#include <QPainter>
#include <QRect>

TGraphic::TGraphic() : pixels_(std::make_unique<QImage>()) {}

// Each copy gets its own QImage object, so pixels_ is never null in either.
TGraphic::TGraphic(const TGraphic& other) : pixels_(std::make_unique<QImage>(*other.pixels_)) {}

TGraphic& TGraphic::operator=(const TGraphic& other)
{
    *pixels_ = *other.pixels_;  // QImage shares its pixels until one side writes
    return *this;
}

TGraphic::~TGraphic() = default;

int TGraphic::Width() const { return pixels_->width(); }

int TGraphic::Height() const { return pixels_->height(); }

bool TGraphic::Empty() const { return pixels_->isNull(); }

std::size_t TGraphic::PixelBytes() const { return static_cast<std::size_t>(pixels_->sizeInBytes()); }

void TGraphic::LoadFromFile(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    try {
        LoadFromBytes(bytes);
    } catch (const EInvalidGraphic& e) {
        // Only decode errors gain the path prefix; whatever ReadWholeFile raises passes through
        // unchanged.
        throw EInvalidGraphic(path + ": " + e.what());
    }
}

const QImage& TGraphic::Pixels() const { return *pixels_; }

void TGraphic::StretchDraw(QPainter& painter, const QRect& target) const
{
    // A null picture or an empty rectangle draws nothing.
    if (pixels_->isNull() || target.isEmpty())
        return;
    // Saving and restoring keeps the smooth-scaling hint from staying on the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, *pixels_);
    painter.restore();
}

void TGraphic::SetPixels(QImage pixels) { *pixels_ = std::move(pixels); }

void TGraphic::AdoptPixels(QImage pixels) { SetPixels(std::move(pixels)); }
