/*
 * Answers the next modal dialog from a 10 ms timer. The constructor starts polling. Poll takes the
 * active modal widget unless it is the ignored one or not yet visible, stops the timer, notes the
 * class name and any message-box text, then runs the action. PrintOn nests a second answer that
 * ignores the print dialog before clicking Properties, so the properties dialog is answered inside
 * that click's modal loop.
 */
#include "ModalDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

TModalAnswer::TModalAnswer(Action action, const QWidget* ignore)
    : action_(std::move(action)), ignore_(ignore), timer_(std::make_unique<QTimer>())
{
    // Timer events are delivered by whichever event loop is spinning, including the modal exec
    // that the code under test blocks in, so the answer fires while that call has not returned.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Poll(); });
    timer_->start(10);
}

TModalAnswer::~TModalAnswer() = default;

void TModalAnswer::Poll()
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || dialog == ignore_ || !dialog->isVisible())
        return;
    // Stopping before the action runs means one answer takes exactly one dialog, even when the
    // action opens nested modal loops that keep delivering timer events.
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

void TModalAnswer::ChooseQueue(QWidget& printDialog, const std::string& queue)
{
    auto* queues = printDialog.findChild<QComboBox*>("printers");
    ASSERT_NE(queues, nullptr);
    if (queues->currentText().toStdString() != queue) {
        const int index = queues->findText(QString::fromStdString(queue));
        ASSERT_GE(index, 0) << "the dialog does not offer " << queue;
        queues->setCurrentIndex(index);
    }
}

TModalAnswer::Action TModalAnswer::PrintOn(const std::string& queue, const char* paper)
{
    return [queue, paper](QWidget& printDialog) {
        ChooseQueue(printDialog, queue);
        if (paper != nullptr) {
            // Without ignoring printDialog, this answer would take the still-active print dialog
            // on its first tick, before the properties dialog has opened.
            TModalAnswer properties(
                [&](QWidget& propertiesDialog) {
                    auto* sizes = propertiesDialog.findChild<QComboBox*>("pageSizeCombo");
                    ASSERT_NE(sizes, nullptr);
                    // MatchContains lets a short name such as "A4" pick an entry whose text
                    // carries more around it.
                    const int index = sizes->findText(paper, Qt::MatchContains);
                    ASSERT_GE(index, 0) << "no " << paper << " offered";
                    sizes->setCurrentIndex(index);
                    Accept()(propertiesDialog);
                },
                &printDialog);
            printDialog.findChild<QPushButton*>("properties")->click();
        }
        Accept()(printDialog);
    };
}
