#include "platform/window/Control.h"

#include "platform/window/Dispatch.h"

#include <QObject>
#include <QWidget>

TControl::TControl(QWidget* widget, TControl* parent) : widget_(widget)
{
    QObject::connect(widget_, &QObject::destroyed, [this] { widget_ = nullptr; });
    if (parent != nullptr) {
        widget_->setParent(parent->Widget());
        widget_->show();  // shown with its parent; stays hidden while the parent is
    }
}

TControl::~TControl()
{
    // The widget's end clears widget_ while this control still exists. Nothing is disconnected first:
    // Qt's own watchers of the widget's end must hear of it too (its cache of accessible interfaces
    // would otherwise hand a later widget at the same address the interface of this one).
    delete widget_;
}

int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const { return widget_->width(); }
int TControl::Height() const { return widget_->height(); }

void TControl::SetLeft(int value) { widget_->move(value, Top()); }

void TControl::SetTop(int value) { widget_->move(Left(), value); }

void TControl::SetWidth(int value)
{
    if (value == Width())
        return;
    widget_->resize(value, Height());
    SizeChanged();
}

void TControl::SetHeight(int value)
{
    if (value == Height())
        return;
    widget_->resize(Width(), value);
    SizeChanged();
}

void TControl::SetBounds(int left, int top, int width, int height) { widget_->setGeometry(left, top, width, height); }

bool TControl::Visible() const { return widget_ != nullptr && widget_->isVisible(); }

void TControl::SizeChanged()
{
    // A control raises no resize events while its form is hidden: it has no window yet.
    if (OnResize && widget_->window()->isVisible())
        Dispatch([this] { OnResize(this); });
}
