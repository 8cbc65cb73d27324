#include "platform/Form.h"

#include "platform/Application.h"
#include "platform/QtConversions.h"
#include "platform/FormWidget.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// How long a form shown maximized waits for the window manager's new size before it reports the size
// it has: without a window manager (or with one that ignores maximize) no new size ever comes.
constexpr int kMaximizeWaitMs = 1000;

void AlignClientChildren(QWidget& parent)
{
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && widget->property(kAlignClientProperty).toBool())
            widget->setGeometry(parent.rect());
    }
}

// Qt's xcb backing store (6.4) takes a fresh shared-memory segment whenever the window grows, and
// when it shrinks to half its size or less: so every maximize and every restore paints into pages the
// process has never touched. Faulting them in one at a time, as the first paint writes them, costs far
// more than the paint (about 30 ms for a 1920 x 1061 window on a virtual machine); asking the kernel
// for all of them in one call before the paint costs a tenth of that. The backing store is sized here,
// as its first paint would size it, so that its pixels exist to be asked for. Where the kernel lacks
// the call (before Linux 5.14) nothing happens and the paint faults the pages in as before.
// Only on xcb, where it is proven: other platform plugins' stores may have no pixels outside their own
// paint (QtWayland's shared-memory store has no buffer until its first paint, and asking it for its
// paint device then crashes), and none of them was shown to gain from it.
void PrepareBackingStore(QWidget& window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QBackingStore* store = window.backingStore();
    if (store == nullptr || !window.isVisible() || window.size().isEmpty())
        return;
    if (store->size() != window.size())
        store->resize(window.size());
    QPaintDevice* device = store->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image)
        return;
    // With a scale of Qt's own the paint device is a second image over the platform's pixels, made
    // afresh at the next paint: one of another size is left as it is.
    const auto& pixels = *static_cast<const QImage*>(device);
    const QSize expected = window.size() * window.devicePixelRatio();
    if (pixels.size() != expected || pixels.sizeInBytes() <= 0)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(pixels.constBits()) & ~(page - 1);
    const auto end =
        reinterpret_cast<std::uintptr_t>(pixels.constBits()) + static_cast<std::uintptr_t>(pixels.sizeInBytes());
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the page that holds the first pixel
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace

// Sees the first paint of a form once its shown size is reported. Qt paints a window either as it
// handles an expose of its native window or as the widget handles an update request; an action posted
// when either event comes in runs after that event's paint and flush are over.
class TFirstFrameWatch : public QObject {
public:
    explicit TFirstFrameWatch(TForm& form) : QObject(form.Widget()), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest) && form_.sizeReported_ &&
            !posted_) {
            posted_ = true;
            QTimer::singleShot(0, this, [this] { form_.FirstFrameOut(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TForm& form_;
    bool posted_ = false;
};

TFormWidget::TFormWidget(TForm& form) : form_(form) {}

void TFormWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AlignClientChildren(*this);
    // Before the first show Qt delivers pending size events; the form is not on screen yet then.
    if (shownOnce_)
        ReportClientSize();
    // The repaint for the new size follows this event at once.
    PrepareBackingStore(*this);
}

// When the window manager maximizes the window as it maps it, Qt (6.4) can take in the new size while it
// handles the move and then send no resize at all, so the size is compared with the one last reported
// on moves too, never with a resize event's old size.
void TFormWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (shownOnce_)
        ReportClientSize();
}

void TFormWidget::ReportClientSize()
{
    // Moves and sizes on the way to the maximized size (the frame going on, the first placement) would
    // lay out and read everything once more for a size the window is about to leave.
    if (awaitingMaximize_ && size() == sizeAtShow_)
        return;
    awaitingMaximize_ = false;
    if (size() == reportedSize_)
        return;
    AlignClientChildren(*this);
    reportedSize_ = size();
    form_.ClientResized();
}

void TFormWidget::StopAwaitingMaximize()
{
    awaitingMaximize_ = false;
    ReportClientSize();
}

// On X the window opens at its design size and the window manager maximizes it a moment later; where
// the platform has maximized it already (its geometry is the screen's work area) there is nothing to
// wait for.
bool TFormWidget::MaximizePending() const
{
    if (form_.state_ != TWindowState::wsMaximized)
        return false;
    const QScreen* screen = this->screen();
    return screen == nullptr || geometry() != screen->availableGeometry();
}

void TFormWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_ || event->spontaneous())
        return;
    shownOnce_ = true;
    AlignClientChildren(*this);
    if (MaximizePending()) {
        awaitingMaximize_ = true;
        sizeAtShow_ = size();
        QTimer::singleShot(kMaximizeWaitMs, this, [this] { StopAwaitingMaximize(); });
        return;
    }
    // The window gets its first size event as it opens, whatever size it opens at.
    ReportClientSize();
}

TForm::TForm() : TControl(new TFormWidget(*this), nullptr)
{
    Widget()->setAttribute(Qt::WA_DeleteOnClose, false);
    Widget()->setAutoFillBackground(true);
    SetColor(clBtnFace);
}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) { Widget()->setWindowTitle(QString::fromStdString(caption)); }

std::string TForm::Caption() const { return Widget()->windowTitle().toStdString(); }

int TForm::ClientWidth() const { return Widget()->width(); }

int TForm::ClientHeight() const { return Widget()->height(); }

void TForm::SetClientSize(int width, int height)
{
    Widget()->resize(width, height);
    AlignClientChildren(*Widget());
}

void TForm::SetMinimumSize(int width, int height) { Widget()->setMinimumSize(width, height); }

void TForm::SetCenteredOnScreen(bool centred) { centred_ = centred; }

void TForm::SetWindowState(TWindowState state)
{
    state_ = state;
    if (Widget()->isVisible())
        Widget()->setWindowState(state == TWindowState::wsMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
}

TWindowState TForm::WindowState() const
{
    return Widget()->isMaximized() || (!Widget()->isVisible() && state_ == TWindowState::wsMaximized)
               ? TWindowState::wsMaximized
               : TWindowState::wsNormal;
}

void TForm::SetColor(TColor color)
{
    QPalette palette = Widget()->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    Widget()->setPalette(palette);
}

void TForm::SetFont(const TFont& font)
{
    Widget()->setFont(ToQFont(font));
    QPalette palette = Widget()->palette();
    palette.setColor(QPalette::WindowText, ToQColor(font.Color));
    Widget()->setPalette(palette);
}

void TForm::SetScrollBarsVisible(bool) {}

void TForm::Show()
{
    QWidget& window = *Widget();
    if (centred_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), window.size());
            frame.moveCenter(screen->availableGeometry().center());
            window.move(frame.topLeft());
        }
    }
    if (state_ == TWindowState::wsMaximized)
        window.showMaximized();
    else
        window.show();
    if (!afterFirstFrame_.empty())
        WatchForFirstFrame();
}

void TForm::AfterFirstFrame(std::function<void()> action)
{
    if (firstFrameOut_) {
        QTimer::singleShot(0, Widget(), std::move(action));
        return;
    }
    afterFirstFrame_.push_back(std::move(action));
    if (Widget()->isVisible())
        WatchForFirstFrame();
}

void TForm::WatchForFirstFrame()
{
    if (watching_)
        return;
    watching_ = true;
    auto* watch = new TFirstFrameWatch(*this);  // owned by the form's widget
    Widget()->installEventFilter(watch);
    if (QWindow* window = Widget()->windowHandle())
        window->installEventFilter(watch);
}

void TForm::FirstFrameOut()
{
    firstFrameOut_ = true;
    std::vector<std::function<void()>> actions;
    actions.swap(afterFirstFrame_);
    for (const std::function<void()>& action : actions)
        Application().Dispatch(action);
}

void TForm::Close() { Widget()->close(); }

void TForm::DoCreate()
{
    if (OnCreate)
        Application().Dispatch([this] { OnCreate(this); });
}

void TForm::ClientResized()
{
    sizeReported_ = true;
    if (OnResize)
        Application().Dispatch([this] { OnResize(this); });
}
