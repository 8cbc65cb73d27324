#include "platform/Application.h"

#include "platform/Form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QMessageBox>
#include <QWidget>

#include <fontconfig/fontconfig.h>

#include <cassert>
#include <exception>
#include <thread>

namespace {

TApplication* theApplication = nullptr;

void ShowErrorBox(const std::string& title, const std::string& message)
{
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(message),
                    QMessageBox::Ok);
    box.exec();
}

}  // namespace

struct TApplication::State {
    State(int& argc, char** argv) : fonts([] { FcInit(); }), qt(argc, argv) {}
    // Fontconfig reads its configuration and font cache on this thread while Qt starts; the first
    // text the window draws would otherwise wait for it inside the first paint. Fontconfig is safe
    // to initialise from any thread, and Qt uses the same default configuration.
    std::jthread fonts;
    QApplication qt;
    ExceptionReporter reporter = &ShowErrorBox;
    // The window icon's images, read on iconReader while the main form is built (Qt's reader loads
    // its format plugins and decodes seven sizes, all before the window can be made); Run() hands
    // them to Qt before the form's window is made. Declared after what the reader uses, so that it
    // is joined first.
    std::vector<QImage> iconImages;
    std::jthread iconReader;

    void TakeIcon()
    {
        if (!iconReader.joinable())
            return;
        iconReader.join();
        QIcon icon;
        for (const QImage& image : iconImages)
            icon.addPixmap(QPixmap::fromImage(image));
        iconImages.clear();
        QApplication::setWindowIcon(icon);
    }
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
    state_->TakeIcon();  // a second call replaces the first
    state_->iconReader = std::jthread([this, resourceNames] {
        for (const std::string& name : resourceNames) {
            QImageReader reader(QString::fromStdString(name), "png");
            QImage image = reader.read();
            if (!image.isNull())
                state_->iconImages.push_back(std::move(image));
        }
    });
}

int TApplication::Run(TForm& mainForm)
{
    if (state_->fonts.joinable())
        state_->fonts.join();
    state_->TakeIcon();
    mainForm.Show();
    return QApplication::exec();
}

void TApplication::Dispatch(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& e) {
        HandleException(e.what());
    } catch (...) {
        HandleException("An unknown error occurred.");
    }
}

void TApplication::HandleException(const std::string& message) noexcept
{
    try {
        state_->reporter(Title(), message);
    } catch (...) {
        // A reporter that fails has nowhere left to report to; the program goes on.
    }
}

void TApplication::SetExceptionReporter(ExceptionReporter reporter)
{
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
