#include "platform/window/Image.h"

#include "platform/window/ControlWidget.h"
#include "platform/window/FormWidget.h"
#include "platform/pixels/PictureShrink.h"

#include <QPainter>
#include <QWidget>

#include <cmath>
#include <exception>
#include <utility>

namespace {

// The control's size in device pixels at ratio, fractional ratios included.
QSize DeviceSize(QSize logical, qreal ratio)
{
    return {static_cast<int>(std::lround(logical.width() * ratio)),
            static_cast<int>(std::lround(logical.height() * ratio))};
}

class TImageWidget : public QWidget, public TControlWidget {
public:
    explicit TImageWidget(TImage& image) : TControlWidget(image), image_(image) {}

    void PictureChanged()
    {
        // The picture read again (a resize reads it anew) keeps its pixels, and with them its renderings.
        const TGraphic* graphic = image_.Picture().Graphic();
        const qint64 from = graphic != nullptr ? graphic->Pixels().cacheKey() : 0;
        if (shrunk_.From != from)
            shrunk_ = {};
        if (spare_.From != from)
            spare_ = {};
        // A stretched picture without alpha covers every pixel of the control, so Qt need not paint
        // what lies beneath it first.
        setAttribute(Qt::WA_OpaquePaintEvent, CoversOpaquely());
        update();
    }

    // The double-size drawing, decoded the first time a screen needs it. A resource that does not
    // decode leaves the picture itself in use.
    // An empty name lets the drawing go with its picture: renderings made from it are dropped with
    // that picture, those of a picture read again are kept (PictureChanged).
    void LoadDoubleSize(const std::string& resource)
    {
        doubleSizeResource_ = resource;
        if (!resource.empty()) {
            shrunk_ = {};
            spare_ = {};
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Device pixels per pixel of what is painted on: the window's backing store on screen, or an
        // image of any ratio when the control is rendered off screen. The widget's own ratio knows
        // only the first, the painter's device transform (a scale, never a rotation here) both.
        const qreal ratio = painter.deviceTransform().m11();
        const QImage* pixels = PixelsFor(ratio);
        if (pixels == nullptr)
            return;  // nothing of its own: the parent shows
        const TGraphic* graphic = image_.Picture().Graphic();
        if (!image_.Stretch()) {
            DrawAtNaturalSize(painter, *pixels, graphic->Width(), ratio);
            return;
        }
        if (ratio == 1.0) {
            // One device pixel per pixel: the picture's pixels go straight to the screen.
            if (pixels->size() == size()) {
                painter.drawImage(0, 0, *pixels);
                return;
            }
            if (!shrunk_.Fits(*pixels, size(), ratio))
                Rerender(*pixels, size(), ratio);
            if (!shrunk_.Pixels.isNull()) {
                painter.drawImage(0, 0, shrunk_.Pixels);
                return;
            }
        } else {
            // Rendered at the control's size in device pixels and painted 1:1, so that neither the
            // picture's lines nor the shrink's work are doubled by the screen's scaling.
            const QSize device = DeviceSize(size(), ratio);
            if (!shrunk_.Fits(*pixels, device, ratio))
                Rerender(*pixels, device, ratio);
            if (!shrunk_.Pixels.isNull()) {
                painter.drawImage(QPointF(0, 0), shrunk_.Pixels);
                return;
            }
        }
        // Enlarging (the background artwork on a large screen, a small picture in a large panel):
        // smoothed straight into the window, only where it is repainted, with no full-size copy kept.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(rect(), *pixels);
    }

private:
    // The pixels to draw on a device of ratio: the double-size drawing above one device pixel per
    // pixel when there is one, the picture's own otherwise; nullptr when there is nothing to draw.
    const QImage* PixelsFor(qreal ratio)
    {
        const TGraphic* graphic = image_.Picture().Graphic();
        if (graphic == nullptr || graphic->Empty())
            return nullptr;
        if (ratio > 1.0 && !doubleSizeResource_.empty()) {
            const std::string resource = doubleSizeResource_;
            doubleSizeResource_.clear();  // one attempt
            try {
                image_.DoubleSizePicture().LoadFromResource(resource);
            } catch (const std::exception&) {
                image_.DoubleSizePicture().Clear();
            }
        }
        const TGraphic* doubleSize = image_.DoubleSizePicture().Graphic();
        if (ratio > 1.0 && doubleSize != nullptr && !doubleSize->Empty())
            return &doubleSize->Pixels();
        return &graphic->Pixels();
    }

    // Not stretched: the natural size in pixels, so a double-size drawing covers the same area at
    // twice the density; cut off at the control's edges.
    void DrawAtNaturalSize(QPainter& painter, const QImage& pixels, int naturalWidth, qreal ratio)
    {
        if (pixels.width() == naturalWidth) {
            painter.drawImage(0, 0, pixels);
            return;
        }
        QImage dense = pixels;  // shares the pixels; only the ratio differs
        dense.setDevicePixelRatio(static_cast<qreal>(pixels.width()) / naturalWidth);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, dense.devicePixelRatio() != ratio);
        painter.drawImage(QPointF(0, 0), dense);
    }

    void Rerender(const QImage& pixels, QSize device, qreal ratio)
    {
        // A window restored or maximized goes back to the size it had before.
        if (spare_.Fits(pixels, device, ratio)) {
            std::swap(shrunk_, spare_);
            return;
        }
        if (!shrunk_.Pixels.isNull() && shrunk_.From == pixels.cacheKey())
            spare_ = std::move(shrunk_);
        shrunk_.Pixels = Shrink(pixels, device);
        if (!shrunk_.Pixels.isNull() && ratio != 1.0)
            shrunk_.Pixels.setDevicePixelRatio(ratio);
        shrunk_.From = pixels.cacheKey();
    }

    bool CoversOpaquely() const
    {
        const TGraphic* graphic = image_.Picture().Graphic();
        return image_.Stretch() && graphic != nullptr && !graphic->Empty() && !graphic->Pixels().hasAlphaChannel();
    }

    // The picture shrunk to one device size; null where the picture is enlarged, or nothing is made.
    struct TRendering {
        QImage Pixels;
        qint64 From = 0;  // which picture's pixels it was made from

        bool Fits(const QImage& source, QSize device, qreal ratio) const
        {
            return From == source.cacheKey() && Pixels.size() == device && Pixels.devicePixelRatio() == ratio;
        }
    };

    TImage& image_;
    std::string doubleSizeResource_;  // to decode when first needed; empty once tried
    TRendering shrunk_;               // at the control's device size, kept until that or the picture changes
    TRendering spare_;  // at the size before, while the picture stays: a maximize and a restore swap the two
};

TImageWidget& WidgetOf(const TControl& control) { return *static_cast<TImageWidget*>(control.Widget()); }

}  // namespace

TImage::TImage(TControl* parent) : TControl(new TImageWidget(*this), parent)
{
    picture_.OnChange = [this] {
        // A double-size drawing belongs to the picture it was given with.
        doubleSize_.Clear();
        WidgetOf(*this).LoadDoubleSize({});
        WidgetOf(*this).PictureChanged();
    };
}

TImage::~TImage() { picture_.OnChange = nullptr; }

void TImage::SetStretch(bool stretch)
{
    stretch_ = stretch;
    WidgetOf(*this).PictureChanged();
}

void TImage::SetTransparent(bool transparent)
{
    if (transparent_ == transparent)
        return;
    transparent_ = transparent;
    Widget()->update();
}

void TImage::SetAlignClient(bool align)
{
    alignClient_ = align;
    QWidget* widget = Widget();
    widget->setProperty(kAlignClientProperty, align);
    if (align && widget->parentWidget() != nullptr)
        widget->setGeometry(widget->parentWidget()->rect());
}

void TImage::SetAccessibleName(const std::string& name)
{
    Widget()->setAccessibleName(QString::fromStdString(name));  // tells assistive technology of the change
}

std::string TImage::AccessibleName() const { return Widget()->accessibleName().toStdString(); }

TAccessibleRole TImage::AccessibleRole() const
{
    return picture_.FromResource() ? TAccessibleRole::arArtwork : TAccessibleRole::arImage;
}

void TImage::SetDoubleSizeResource(const std::string& name)
{
    doubleSize_.Clear();
    WidgetOf(*this).LoadDoubleSize(name);
}
