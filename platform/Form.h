// TForm: a top-level window with a caption, a client area that holds controls, a colour and a default
// font. Its sizes are those of the client area; the window manager's frame lies outside. It runs its
// resize handler after each change of its client size once it has been shown (controls aligned to the
// client are placed first), and its creation handler when the derived form calls DoCreate.
#pragma once

#include "platform/Control.h"

#include <string>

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

    TNotifyEvent OnCreate;

protected:
    // Runs OnCreate through the application; a derived form calls this at the end of its constructor.
    void DoCreate();

private:
    friend class TFormWidget;
    void ClientResized();

    bool centred_ = false;
    TWindowState state_ = TWindowState::wsNormal;
};
