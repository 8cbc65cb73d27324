/*
 * Wraps one QApplication behind TApplication. The constructor records itself in a file-level
 * pointer that Application() hands out, so exactly one instance must exist before that call, and
 * destruction clears the pointer. Handlers run through Dispatch, which turns any exception into a
 * message for the reporter. By default the reporter is a critical box titled with the display name
 * that SetTitle sets.
 */
#include "platform/Application.h"

#include "platform/Form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QWidget>

#include <cassert>
#include <exception>

namespace {

TApplication* theApplication = nullptr;

void ShowErrorBox(const std::string& title, const std::string& message)
{
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(message),
                    QMessageBox::Ok);
    box.exec();
}

}  // namespace

// Holding QApplication here means it is built inside make_unique before the constructor body runs.
struct TApplication::State {
    State(int& argc, char** argv) : qt(argc, argv) {}
    QApplication qt;
    ExceptionReporter reporter = &ShowErrorBox;
};

TApplication::TApplication(int& argc, char** argv) : state_(std::make_unique<State>(argc, argv))
{
    assert(theApplication == nullptr);
    theApplication = this;
}

TApplication::~TApplication() { theApplication = nullptr; }

std::string TApplication::Title() const { return QApplication::applicationDisplayName().toStdString(); }

void TApplication::SetTitle(const std::string& title)
{
    QApplication::setApplicationDisplayName(QString::fromStdString(title));
}

void TApplication::SetDesktopFileName(const std::string& name)
{
    const QString entry = QString::fromStdString(name);
    QGuiApplication::setDesktopFileName(entry);
    // On X the window's class is the application's name, read when its first window is made.
    QCoreApplication::setApplicationName(entry);
}

void TApplication::SetIcon(const std::vector<std::string>& resourceNames)
{
    QIcon icon;
    for (const std::string& name : resourceNames)
        icon.addFile(QString::fromStdString(name));
    QApplication::setWindowIcon(icon);
}

int TApplication::Run(TForm& mainForm)
{
    mainForm.Show();
    // Blocks until Qt's event loop ends and returns its exit code.
    return QApplication::exec();
}

void TApplication::Dispatch(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& e) {
        HandleException(e.what());
    } catch (...) {
        // Exceptions not derived from std::exception carry no text, so a fixed message is
        // reported.
        HandleException("An unknown error occurred.");
    }
}

void TApplication::HandleException(const std::string& message) noexcept
{
    // The reporter may throw, but HandleException is noexcept, so anything it throws is swallowed
    // here.
    try {
        state_->reporter(Title(), message);
    } catch (...) {
        // A reporter that fails has nowhere left to report to; the program goes on.
    }
}

void TApplication::SetExceptionReporter(ExceptionReporter reporter)
{
    // An empty reporter restores the default message box, so the call in HandleException always
    // has a target.
    state_->reporter = reporter ? std::move(reporter) : ExceptionReporter(&ShowErrorBox);
}

void TApplication::ShowMessage(const std::string& message)
{
    QMessageBox box(QMessageBox::Information, QString::fromStdString(Title()), QString::fromStdString(message),
                    QMessageBox::Ok);
    box.exec();
}

void TApplication::ProcessMessages() { QApplication::processEvents(); }

TApplication& Application()
{
    assert(theApplication != nullptr);
    return *theApplication;
}
