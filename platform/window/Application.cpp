#include "platform/window/Application.h"

#include "platform/window/Accessibility.h"
#include "platform/window/Form.h"
#include "platform/window/OwnerWindow.h"
#include "platform/window/PlatformChoice.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>

#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

TApplication* theApplication = nullptr;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before any thread starts
    return value != nullptr ? value : "";
}

TSessionBusPlaces SessionBusPlacesOfThisProcess()
{
    TSessionBusPlaces places{Environment("DBUS_SESSION_BUS_ADDRESS"), Environment("XDG_RUNTIME_DIR"), {"/usr/bin"}};
    std::istringstream path(Environment("PATH"));
    for (std::string folder; std::getline(path, folder, ':');)
        places.LauncherFolders.push_back(folder.empty() ? "." : folder);
    return places;
}

}  // namespace

// Qt's accessibility bridge asks libdbus for the session bus while the window is shown. With none
// named and no socket in the runtime folder, libdbus autolaunches one: it forks the whole process and
// tries to run dbus-launch from each folder of PATH. Where there is no dbus-launch to run, that fork can
// only fail, and it costs the start about 25 ms on a virtual machine (the page tables copied, then the
// parent's pages faulted back as it writes them, in the first paint). Such a process names an address
// of no transport instead, which libdbus turns down at once: the bridge then stays off, as it would
// have after the failed launch, since accessibility needs the session bus.
void LeaveOutAHopelessSessionBusLaunch()
{
    if (!SessionBusWithinReach(SessionBusPlacesOfThisProcess()))
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);  // NOLINT(concurrency-mt-unsafe): no thread runs yet
}

void LeaveOutTheDefaultInputMethod()
{
    const std::string method = InputMethodToAskFor(std::getenv("QT_IM_MODULE"));  // NOLINT(concurrency-mt-unsafe)
    setenv("QT_IM_MODULE", method.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): no thread runs yet
}

std::string InputMethodToAskFor(const char* named)
{
    // "none" names no plugin, and Qt's platform plugins take it for "no input method" rather than
    // falling back to their default.
    return named != nullptr && *named != '\0' ? named : "none";
}

bool SessionBusWithinReach(const TSessionBusPlaces& places)
{
    if (!places.Address.empty())
        return true;
    struct stat info {};
    if (!places.RuntimeDir.empty() && stat((places.RuntimeDir + "/bus").c_str(), &info) == 0)
        return true;
    for (const std::string& folder : places.LauncherFolders)
        if (access((folder + "/dbus-launch").c_str(), X_OK) == 0)
            return true;
    return false;
}

struct TApplication::State {
    State(int argc, char** argv) : arguments(argc, argv), qt(arguments.Count(), arguments.Values()) {}
    TQtArguments arguments;  // the platform this session asks for; outlives Qt's application
    QApplication qt;
    ExceptionReporter reporter = &ShowErrorBox;
};

TApplication::TApplication(int& argc, char** argv) : state_(std::make_unique<State>(argc, argv))
{
    assert(theApplication == nullptr);
    theApplication = this;
    SetDispatcher(this);
    InstallAccessibility();  // asked only once an assistive technology listens
}

TApplication::~TApplication()
{
    SetDispatcher(nullptr);
    theApplication = nullptr;
}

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
    return QApplication::exec();
}

void TApplication::Dispatch(const std::function<void()>& handler) noexcept { ::Dispatch(handler); }

void TApplication::HandleException(const std::string& message) noexcept
{
    try {
        state_->reporter(kErrorBoxTitle, message);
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
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(kMessageBoxTitle), QString::fromStdString(message),
                    QMessageBox::Ok, OwnerWindow());
    box.exec();
}

void TApplication::ProcessMessages() { QApplication::processEvents(); }

TApplication& Application()
{
    assert(theApplication != nullptr);
    return *theApplication;
}
