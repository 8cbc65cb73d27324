// TPanel: a plain container control with a colour and an optional single-line border (no bevel).
// Its Width and Height are its outer size, border included.
#pragma once

#include "platform/window/Control.h"

class TPanel : public TControl {
public:
    explicit TPanel(TControl* parent);

    void SetColor(TColor color);
    TColor Color() const;
    void SetSingleBorder(bool single);
    bool SingleBorder() const;

    TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arPanel; }

private:
    TColor color_ = clBtnFace;
};
