// TControlWidget: the part of a control's Qt widget that knows the control behind it, so that what
// Qt hands over (a widget to describe to assistive technology) leads back to the control. The widgets
// of the controls and of the form derive from it besides QWidget. Platform use only.
#pragma once

class TControl;

// The widgets have no meta-object of their own to be recognised by: a dynamic_cast to this finds them.
class TControlWidget {
public:
    explicit TControlWidget(TControl& control) : control_(&control) {}
    virtual ~TControlWidget() = default;
    TControlWidget(const TControlWidget&) = delete;
    TControlWidget& operator=(const TControlWidget&) = delete;

    TControl& Control() const { return *control_; }

private:
    TControl* control_;
};
