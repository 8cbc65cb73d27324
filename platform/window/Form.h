// TForm: a top-level window with a caption, a client area that holds controls, a colour and a default
// font. Its client sizes exclude the window manager's frame; its outer sizes include it, as far as the
// platform tells the frame. Once shown, it runs its resize handler for the size its window has when it
// first comes on screen, before that is painted, and after each change of its client size from then on
// (controls aligned to the client are placed first); its creation handler runs when the derived form
// calls DoCreate. What need not come before the first picture on screen can be left to run after the
// form's first frame; a form's first frame out ends the desktop's startup feedback on Wayland.
#pragma once

#include "platform/window/Control.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class TWindowState { wsNormal, wsMaximized };

class TForm : public TControl {
public:
    TForm();
    ~TForm() override;

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);   // design size of the client area, raises no event
    void SetMinimumSize(int width, int height);  // of the client area
    void SetOuterSize(int width, int height);    // design size with the frame, raises no event
    void SetMinimumOuterSize(int width, int height);
    void SetCenteredOnScreen(bool centred);
    void SetWindowState(TWindowState state);
    TWindowState WindowState() const;
    void SetColor(TColor color);
    void SetFont(const TFont& font);
    void SetScrollBarsVisible(bool visible);  // forms here never scroll; kept for the settings

    void Show();   // in its window state, centred on the screen when asked to be
    void Close();  // closing the main form ends the message loop

    // Runs action once, from the message loop, after the form's first frame at the size it is shown
    // at (the window manager's maximized size, when it is shown maximized) has been painted and sent to
    // the screen; at once from the message loop when that frame is out already. For what the first
    // picture on screen need not wait for.
    void AfterFirstFrame(std::function<void()> action);

    TNotifyEvent OnCreate;

    TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arWindow; }
    std::string AccessibleName() const override { return Caption(); }

protected:
    // Runs OnCreate through the application; a derived form calls this at the end of its constructor.
    void DoCreate();

private:
    friend class TFormWidget;
    friend class TFormWindowWatch;
    void ClientResized();
    void FirstFrameOut();
    TMargins ExpectedFrame();  // the frame as learnt before the window is mapped, none when unknown
    void FrameKnown();         // the window is on screen and its real frame known

    bool centred_ = false;
    TWindowState state_ = TWindowState::wsNormal;
    TSize outerSize_;         // design size with the frame, empty when only a client size was set
    TSize minimumOuterSize_;  // likewise
    std::optional<TMargins> expectedFrame_;
    bool firstFrameOut_ = false;  // the first frame at the size the form came on screen at is out
    std::vector<std::function<void()>> afterFirstFrame_;
};
