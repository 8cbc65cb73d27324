// TTransparentButton: a painted push button without a window of its own. It takes no keyboard focus
// and shows its caption exactly as written (an '&' is an '&', never an accelerator). It is drawn with
// its face colour and a raised frame that looks pressed while the mouse holds it down. To assistive
// technology it is a push button named by its caption, whose Press action clicks it.
#pragma once

#include "platform/window/Control.h"

#include <string>

class TTransparentButton : public TControl {
public:
    explicit TTransparentButton(TControl* parent);

    void SetCaption(const std::string& caption);
    std::string Caption() const { return caption_; }
    void SetColor(TColor face);  // face colour
    TColor Color() const { return face_; }
    void SetFont(const TFont& font);
    const TFont& Font() const { return font_; }
    void SetFlat(bool flat);  // flat: no frame
    bool Flat() const { return flat_; }
    void SetTransparent(bool transparent);  // false: the face is painted opaque
    bool Transparent() const { return transparent_; }

    TNotifyEvent OnClick;

    void Click();  // runs OnClick through the application, as a mouse click does

    TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arPushButton; }
    std::string AccessibleName() const override { return caption_; }  // as drawn: an '&' stays an '&'
    void AccessiblePress() override { Click(); }

private:
    std::string caption_;
    TColor face_ = clBtnFace;
    TFont font_;
    bool flat_ = false;
    bool transparent_ = false;
};
