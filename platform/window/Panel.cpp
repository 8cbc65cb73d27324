#include "platform/window/Panel.h"

#include "platform/window/ControlWidget.h"
#include "platform/window/QtConversions.h"

#include <QPainter>
#include <QWidget>

namespace {

class TPanelWidget : public QWidget, public TControlWidget {
public:
    explicit TPanelWidget(TPanel& panel) : TControlWidget(panel), panel_(panel) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ToQColor(panel_.Color()));
        if (border_) {
            painter.setPen(QPen(QColor(100, 100, 100), 1));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

public:
    bool border_ = false;

private:
    const TPanel& panel_;
};

}  // namespace

TPanel::TPanel(TControl* parent) : TControl(new TPanelWidget(*this), parent)
{
    // A panel has a window of its own, so it lies above the painted controls of its parent.
    Widget()->raise();
}

void TPanel::SetColor(TColor color)
{
    color_ = color;
    // Controls inside the panel paint nothing behind their pictures; the panel's colour is also its
    // palette's, for whatever Qt itself paints in it.
    QPalette palette = Widget()->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    Widget()->setPalette(palette);
    Widget()->update();
}

TColor TPanel::Color() const { return color_; }

void TPanel::SetSingleBorder(bool single)
{
    static_cast<TPanelWidget*>(Widget())->border_ = single;
    Widget()->update();
}

bool TPanel::SingleBorder() const { return static_cast<const TPanelWidget*>(Widget())->border_; }
