/*
 * Runs event handlers so that no exception escapes them. Dispatch catches whatever a handler
 * throws and hands its message to the dispatcher set by SetDispatcher, or to an error box when
 * none is set.
 */
#include "platform/window/Dispatch.h"

#include "platform/window/OwnerWindow.h"

#include <QMessageBox>
#include <QString>

#include <exception>

namespace {

TDispatcher* theDispatcher = nullptr;  // set and read on the window's thread only

void Report(const std::string& message) noexcept
{
    if (theDispatcher != nullptr) {
        theDispatcher->HandleException(message);
        return;
    }
    // Report is noexcept, so an error box that throws is swallowed here rather than ending the
    // program.
    try {
        ShowErrorBox(kErrorBoxTitle, message);
    } catch (...) {
        // Nowhere left to report to; the program goes on.
    }
}

}  // namespace

void SetDispatcher(TDispatcher* dispatcher) { theDispatcher = dispatcher; }

void Dispatch(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
        Report("An unknown error occurred.");
    }
}

void ShowErrorBox(const std::string& title, const std::string& message)
{
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(message),
                    QMessageBox::Ok, OwnerWindow());
    box.exec();
}
