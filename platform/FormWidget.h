// The Qt window behind a TForm: paints the form's colour, reports client size changes to the form
// once it has been shown, and keeps controls aligned to the client in place. Platform use only.
#pragma once

#include <QWidget>

class TForm;

class TFormWidget : public QWidget {
public:
    explicit TFormWidget(TForm& form);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ReportClientSize();

    TForm& form_;
    bool shownOnce_ = false;
    QSize reportedSize_;  // the client size the form's resize handler last ran for
};
