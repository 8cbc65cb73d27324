// TImage: a picture control holding a TPicture. Stretched, it draws its picture smoothly scaled to
// its own size and keeps that rendering until its size, its screen's pixel density or its picture
// changes; not stretched, it draws the picture at its natural size from the top-left corner, cut off
// at its edges. Either way it paints nothing of its own: where the picture is transparent, and
// everywhere when it holds none, what lies beneath (its parent's colour) shows.
// On a screen of more than one device pixel per pixel it renders in device pixels, so a large
// picture stays sharp; an artwork may come with a second drawing at twice its size for such screens.
#pragma once

#include "platform/window/Control.h"
#include "platform/formats/Picture.h"

#include <string>

class TImage : public TControl {
public:
    explicit TImage(TControl* parent);
    ~TImage() override;

    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }

    void SetStretch(bool stretch);
    bool Stretch() const { return stretch_; }
    // Kept for the settings of the window: a picture control never paints behind its picture, so
    // transparent parts show what lies beneath whichever the setting.
    void SetTransparent(bool transparent);
    bool Transparent() const { return transparent_; }
    // Aligned to the client: keeps the parent's whole client area, before the parent's resize handler runs.
    void SetAlignClient(bool align);
    bool AlignClient() const { return alignClient_; }

    // What assistive technology calls the picture on show ("Castle"); empty while it shows none.
    void SetAccessibleName(const std::string& name);
    std::string AccessibleName() const override;
    // An image, or an artwork of the program's own while it holds a picture from its resources.
    TAccessibleRole AccessibleRole() const override;

    // The picture now held, drawn again at twice its size (":/assets/logo@2x.gif"): used in its place
    // where the screen has more than one device pixel per pixel, at the same natural size. It is
    // decoded the first time it is needed, and let go when the picture changes.
    void SetDoubleSizeResource(const std::string& name);

    TPicture& DoubleSizePicture() { return doubleSize_; }  // platform use, and tests

private:
    TPicture picture_;
    TPicture doubleSize_;
    bool stretch_ = false;
    bool transparent_ = false;
    bool alignClient_ = false;
};
