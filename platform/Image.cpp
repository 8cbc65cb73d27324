#include "platform/Image.h"

#include "platform/PictureShrink.h"

#include <QPainter>
#include <QWidget>

namespace {

constexpr const char* kAlignClient = "frimbleAlignClient";

class TImageWidget : public QWidget {
public:
    explicit TImageWidget(const TImage& image) : image_(image) {}

    void PictureChanged()
    {
        shrunk_ = QImage();
        // A stretched picture without alpha covers every pixel of the control, so Qt need not paint
        // what lies beneath it first.
        setAttribute(Qt::WA_OpaquePaintEvent, CoversOpaquely());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!image_.Transparent() && parentWidget() != nullptr && !CoversOpaquely())
            painter.fillRect(rect(), parentWidget()->palette().window());
        const TGraphic* graphic = image_.Picture().Graphic();
        if (graphic == nullptr || graphic->Empty())
            return;
        const QImage& pixels = graphic->Pixels();
        if (!image_.Stretch() || pixels.size() == size()) {
            painter.drawImage(0, 0, pixels);  // cut off at the control's edges
            return;
        }
        if (shrunk_.size() != size())
            shrunk_ = Shrink(pixels, size());
        if (!shrunk_.isNull()) {
            painter.drawImage(0, 0, shrunk_);
            return;
        }
        // Enlarging (the background artwork on a large screen, a small picture in a large panel):
        // smoothed straight into the window, only where it is repainted, with no full-size copy kept.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(rect(), pixels);
    }

private:
    bool CoversOpaquely() const
    {
        const TGraphic* graphic = image_.Picture().Graphic();
        return image_.Stretch() && graphic != nullptr && !graphic->Empty() && !graphic->Pixels().hasAlphaChannel();
    }

    const TImage& image_;
    QImage shrunk_;  // the picture shrunk to the control's size, kept until the size or the picture changes
};

TImageWidget& WidgetOf(const TControl& control) { return *static_cast<TImageWidget*>(control.Widget()); }

}  // namespace

TImage::TImage(TControl* parent) : TControl(new TImageWidget(*this), parent)
{
    picture_.OnChange = [this] { WidgetOf(*this).PictureChanged(); };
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
    widget->setProperty(kAlignClient, align);
    if (align && widget->parentWidget() != nullptr)
        widget->setGeometry(widget->parentWidget()->rect());
}
