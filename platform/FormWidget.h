// The Qt window behind a TForm: paints the form's colour, reports client size changes to the form
// once it has been shown, and keeps controls aligned to the client in place. A form shown maximized
// reports its first size once the window manager has maximized it. Platform use only.
#pragma once

#include <QWidget>

class TForm;

// Controls aligned to the client carry this Qt property (set by TImage::SetAlignClient), which the
// form's window reads when it lays them out.
inline constexpr const char* kAlignClientProperty = "frimbleAlignClient";

class TFormWidget : public QWidget {
public:
    explicit TFormWidget(TForm& form);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool MaximizePending() const;
    void ReportClientSize();
    void StopAwaitingMaximize();

    TForm& form_;
    bool shownOnce_ = false;
    bool awaitingMaximize_ = false;  // shown at its design size, the window manager's maximize to come
    QSize sizeAtShow_;
    QSize reportedSize_;  // the client size the form's resize handler last ran for
};
