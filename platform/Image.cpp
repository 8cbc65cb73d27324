#include "platform/Image.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

constexpr const char* kAlignClient = "frimbleAlignClient";

class TImageWidget : public QWidget {
public:
    explicit TImageWidget(const TImage& image) : image_(image) {}

    void PictureChanged()
    {
        scaled_ = QPixmap();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!image_.Transparent() && parentWidget() != nullptr)
            painter.fillRect(rect(), parentWidget()->palette().window());
        const TGraphic* graphic = image_.Picture().Graphic();
        if (graphic == nullptr || graphic->Empty())
            return;
        if (image_.Stretch()) {
            if (scaled_.size() != size())
                scaled_ = Scale(*graphic);
            painter.drawPixmap(0, 0, scaled_);
        } else {
            painter.drawImage(0, 0, graphic->Pixels());  // cut off at the control's edges
        }
    }

private:
    // One smooth scaling to the control's size; kept until the size or the picture changes.
    QPixmap Scale(const TGraphic& graphic) const
    {
        if (width() <= 0 || height() <= 0)
            return QPixmap();
        const QImage& pixels = graphic.Pixels();
        if (pixels.size() == size())
            return QPixmap::fromImage(pixels);
        return QPixmap::fromImage(pixels.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    const TImage& image_;
    QPixmap scaled_;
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
