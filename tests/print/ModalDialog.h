// Answering a modal dialog from a timer, as a user would: the answer waits for the next modal window,
// notes what it was, and runs its action on it (accept, reject, or anything a test needs).
#pragma once

#include <functional>
#include <memory>
#include <string>

class QTimer;
class QWidget;

class TModalAnswer {
public:
    using Action = std::function<void(QWidget& dialog)>;

    // ignore: a modal window already open that this answer must not take (the parent of a nested one).
    explicit TModalAnswer(Action action, const QWidget* ignore = nullptr);
    ~TModalAnswer();
    TModalAnswer(const TModalAnswer&) = delete;
    TModalAnswer& operator=(const TModalAnswer&) = delete;

    bool Answered() const { return answered_; }
    const std::string& ClassName() const { return className_; }  // "QPrintDialog", "QMessageBox" ...
    const std::string& Text() const { return text_; }            // a message box's text

    static Action Accept();
    static Action Reject();
    // The print dialog answered as a user printing on queue would: picks it in the list when the
    // dialog opens on another, picks paper (a part of its name) under Properties when given, and prints.
    static Action PrintOn(const std::string& queue, const char* paper = nullptr);
    // Picks queue in the print dialog's list when it shows another; Qt sets the dialog's copies and
    // paper afresh for the queue picked.
    static void ChooseQueue(QWidget& printDialog, const std::string& queue);

private:
    void Poll();

    Action action_;
    const QWidget* ignore_;
    std::unique_ptr<QTimer> timer_;
    bool answered_ = false;
    std::string className_;
    std::string text_;
};
