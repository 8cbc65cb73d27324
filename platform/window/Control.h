// TControl: a control placed in its parent's client area. Left, Top, Width and Height are read and
// set one at a time and applied at once. The resize handler runs after every assignment that changes
// Width or Height, but only once the control's form has been shown, never while it is hidden.
#pragma once

#include "platform/base/Types.h"

class QWidget;

class TControl : public TObject {
public:
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetBounds(int left, int top, int width, int height);  // design-time placement, raises no event

    bool Visible() const;  // the control and its form are on screen

    TNotifyEvent OnResize;

    QWidget* Widget() const { return widget_; }  // platform use

protected:
    // Takes the widget into the control; parent is the control it sits in (nullptr for a form).
    TControl(QWidget* widget, TControl* parent);
    void SizeChanged();  // runs OnResize through the application, if the form is shown

private:
    QWidget* widget_;  // owned by Qt's widget tree; cleared when Qt destroys it
};
