#include "ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

TModalAnswer::TModalAnswer(Action action, const QWidget* ignore)
    : action_(std::move(action)), ignore_(ignore), timer_(std::make_unique<QTimer>())
{
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Poll(); });
    timer_->start(10);
}

TModalAnswer::~TModalAnswer() = default;

void TModalAnswer::Poll()
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || dialog == ignore_ || !dialog->isVisible())
        return;
    timer_->stop();
    answered_ = true;
    className_ = dialog->metaObject()->className();
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        text_ = box->text().toStdString();
    action_(*dialog);
}

TModalAnswer::Action TModalAnswer::Accept()
{
    return [](QWidget& dialog) { static_cast<QDialog&>(dialog).accept(); };
}

TModalAnswer::Action TModalAnswer::Reject()
{
    return [](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); };
}
