// TForm: a top-level window with a caption, a client area that holds controls, a colour and a default
// font. Its sizes are those of the client area; the window manager's frame lies outside. It runs its
// resize handler after each change of its client size once it has been shown (controls aligned to the
// client are placed first), and its creation handler when the derived form calls DoCreate. What need
// not come before the first picture on screen can be left to run after the form's first frame.
#pragma once

#include "platform/Control.h"

#include <functional>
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
    void SetClientSize(int width, int height);  // design size, raises no event
    void SetMinimumSize(int width, int height);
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

protected:
    // Runs OnCreate through the application; a derived form calls this at the end of its constructor.
    void DoCreate();

private:
    friend class TFormWidget;
    friend class TFirstFrameWatch;
    void ClientResized();
    void WatchForFirstFrame();
    void FirstFrameOut();

    bool centred_ = false;
    TWindowState state_ = TWindowState::wsNormal;
    bool sizeReported_ = false;   // the resize handler has run for the size the form is shown at
    bool firstFrameOut_ = false;  // that size's first frame is on screen
    bool watching_ = false;       // a watch for that frame is in place
    std::vector<std::function<void()>> afterFirstFrame_;
};
