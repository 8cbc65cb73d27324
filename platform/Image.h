// TImage: a picture control holding a TPicture. Stretched, it draws its picture smoothly scaled to
// its own size and keeps that rendering until its size or picture changes; not stretched, it draws
// the picture at its natural size from the top-left corner, cut off at its edges. Transparent, the
// picture's transparent parts show what lies beneath; otherwise they show the parent's colour.
#pragma once

#include "platform/Control.h"
#include "platform/Picture.h"

class TImage : public TControl {
public:
    explicit TImage(TControl* parent);
    ~TImage() override;

    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }

    void SetStretch(bool stretch);
    bool Stretch() const { return stretch_; }
    void SetTransparent(bool transparent);
    bool Transparent() const { return transparent_; }
    // Aligned to the client: keeps the parent's whole client area, before the parent's resize handler runs.
    void SetAlignClient(bool align);
    bool AlignClient() const { return alignClient_; }

private:
    TPicture picture_;
    bool stretch_ = false;
    bool transparent_ = false;
    bool alignClient_ = false;
};
