/*
 * A painted push button. The widget draws face, frame and a centred caption from its
 * TTransparentButton's state, and tracks a left-button press in pressed_ to draw the frame sunken
 * and shift the caption. A click fires only on a left release inside the button while it shows
 * pressed. Click then runs OnClick through Dispatch, the same path as the assistive Press action.
 * Caption, colour and font setters repaint at once; SetFlat and SetTransparent only store their
 * value, which shows at the next paint.
 */
#include "platform/window/TransparentButton.h"

#include "platform/window/ControlWidget.h"
#include "platform/window/Dispatch.h"
#include "platform/window/QtConversions.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {

class TButtonWidget : public QWidget, public TControlWidget {
public:
    explicit TButtonWidget(TTransparentButton& button) : TControlWidget(button), button_(button)
    {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = rect();
        // Left unpainted, the area shows whatever lies beneath.
        if (!button_.Transparent())
            painter.fillRect(area, ToQColor(button_.Color()));
        if (!button_.Flat())
            DrawFrame(painter, area);
        painter.setFont(ToQFont(button_.Font()));
        painter.setPen(ToQColor(button_.Font().Color));
        // No Qt::TextShowMnemonic: an '&' in the caption is drawn as it stands.
        const QRect text = pressed_ ? area.translated(1, 1) : area;
        // Qt::TextSingleLine draws any line break in the caption as a space.
        painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(button_.Caption()));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Other buttons leave pressed_ as it is.
        if (event->button() != Qt::LeftButton)
            return;
        pressed_ = true;
        update();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const bool inside = rect().contains(event->position().toPoint());
        // While the left button is held, dragging out draws the button up and dragging back in
        // draws it pressed again. It repaints only when that changes, not on every move.
        if ((event->buttons() & Qt::LeftButton) && inside != pressed_) {
            pressed_ = inside;
            update();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // A press dragged out and released outside gives no click. A press dragged out and back
        // in, then released, clicks.
        const bool clicked = pressed_ && rect().contains(event->position().toPoint());
        pressed_ = false;
        update();
        // pressed_ is cleared and a repaint asked before the handler runs, so OnClick sees the
        // button up.
        if (clicked)
            button_.Click();
    }

private:
    // A regular raised frame, two pixels deep; pressed, it turns sunken.
    void DrawFrame(QPainter& painter, const QRect& area) const
    {
        // Pressing swaps light and shadow and whitens the outer line: the top-left turns dark and
        // the bottom-right bright, which reads as sunken.
        const QColor light = pressed_ ? QColor(64, 64, 64) : QColor(255, 255, 255);
        const QColor shadow = pressed_ ? QColor(255, 255, 255) : QColor(64, 64, 64);
        const QColor outer = pressed_ ? QColor(255, 255, 255) : QColor(0, 0, 0);
        // QRect's right() and bottom() are the last pixels inside, so a 75-pixel-wide button has l
        // = 0 and r = 74, and no line leaves the widget.
        const int l = area.left(), t = area.top(), r = area.right(), b = area.bottom();
        painter.setPen(light);
        painter.drawLine(l, t, r - 1, t);
        painter.drawLine(l, t, l, b - 1);
        painter.setPen(outer);
        painter.drawLine(l, b, r, b);
        painter.drawLine(r, t, r, b);
        painter.setPen(shadow);
        // This inner line, one pixel in from the outer one, makes the bottom and right edges two
        // pixels deep.
        painter.drawLine(l + 1, b - 1, r - 1, b - 1);
        painter.drawLine(r - 1, t + 1, r - 1, b - 1);
    }

    TTransparentButton& button_;
    bool pressed_ = false;
};

}  // namespace

TTransparentButton::TTransparentButton(TControl* parent) : TControl(new TButtonWidget(*this), parent) {}

void TTransparentButton::SetCaption(const std::string& caption)
{
    caption_ = caption;
    Widget()->update();
    // Assistive technology reads the caption anew.
    QAccessibleEvent event(Widget(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void TTransparentButton::SetColor(TColor face)
{
    face_ = face;
    Widget()->update();
}

void TTransparentButton::SetFont(const TFont& font)
{
    font_ = font;
    Widget()->update();
}

// No repaint is asked here; the change shows when the button is next painted.
void TTransparentButton::SetFlat(bool flat) { flat_ = flat; }

void TTransparentButton::SetTransparent(bool transparent) { transparent_ = transparent; }

void TTransparentButton::Click()
{
    // With no handler, Click does nothing. Mouse clicks and the assistive Press both arrive here.
    if (OnClick)
        Dispatch([this] { OnClick(this); });
}
