// TControl: a control placed in its parent's client area. Left, Top, Width and Height are read and
// set one at a time and applied at once. The resize handler runs after every assignment that changes
// Width or Height, but only once the control's form has been shown, never while it is hidden. Each kind
// of control tells assistive technology what it is and what it is called.
#pragma once

#include "platform/base/Types.h"

#include <string>

class QWidget;

// What a control is to assistive technology.
enum class TAccessibleRole {
    arNone,        // none of the layer's kinds: a control still being made or destroyed
    arWindow,      // a form, named by its caption
    arPushButton,  // offers Press, which clicks it
    arPanel,       // holds other controls
    arImage,       // named after the picture on show
    arArtwork,     // a picture of the program's own: decoration, left out of the tree
};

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

    // What assistive technology is told (Accessibility.h). The kinds of control override these;
    // while one is still being made or destroyed, only TControl's own answer.
    virtual TAccessibleRole AccessibleRole() const { return TAccessibleRole::arNone; }
    virtual std::string AccessibleName() const { return {}; }
    virtual void AccessiblePress() {}  // the Press action of a push button

    QWidget* Widget() const { return widget_; }  // platform use

protected:
    // Takes the widget into the control; parent is the control it sits in (nullptr for a form).
    TControl(QWidget* widget, TControl* parent);
    void SizeChanged();  // runs OnResize through the application, if the form is shown

private:
    QWidget* widget_;  // owned by Qt's widget tree; cleared when Qt destroys it
};
