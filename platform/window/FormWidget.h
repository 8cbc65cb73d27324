// The Qt window behind a TForm: paints the form's colour, reports its client size to the form at the
// window's first expose and every change after it, and keeps controls aligned to the client in place.
// Platform use only.
#pragma once

#include "platform/window/ControlWidget.h"

#include <QWidget>

class TForm;
class TFormWindowWatch;

// Controls aligned to the client carry this Qt property (set by TImage::SetAlignClient), which the
// form's window reads when it lays them out.
inline constexpr const char* kAlignClientProperty = "frimbleAlignClient";

class TFormWidget : public QWidget, public TControlWidget {
public:
    explicit TFormWidget(TForm& form);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TFormWindowWatch;
    void FirstExposed();  // before the first expose is painted
    void ReportClientSize();

    TForm& form_;
    TFormWindowWatch* watch_ = nullptr;  // installed at the first show, owned by this widget
    bool exposedOnce_ = false;
    QSize reportedSize_;  // the client size the form's resize handler last ran for
};
