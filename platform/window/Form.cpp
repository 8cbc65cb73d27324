#include "platform/window/Form.h"

#include "platform/window/Dispatch.h"
#include "platform/window/QtConversions.h"
#include "platform/window/FormWidget.h"
#include "platform/window/FrameExtents.h"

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

// The client size of a window of outer size with frame around it.
QSize ClientSize(TSize outer, TMargins frame) { return ToQSize(outer).shrunkBy(ToQMargins(frame)); }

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

// A launcher that shows the program starting hands a Wayland program an xdg-activation token in
// XDG_ACTIVATION_TOKEN, and the desktop ends its feedback when a window is activated with it. Qt (6.4)
// uses the token only when a window asks to be activated, which it does by itself only once the
// compositor has given the window the keyboard: a desktop that withholds the keyboard until a valid
// token comes would never see it. So the form whose frame is first on screen asks; Qt then uses the
// token and clears the variable. On X, Qt ends the notification itself (DESKTOP_STARTUP_ID) as the
// window maps.
void EndStartupNotification(QWidget& window)
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        !qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN"))
        window.activateWindow();
}

}  // namespace

// Watches a shown form's native window. At the window's first expose, before Qt paints it, the form
// is laid out for the size the window has then: the window manager's maximized size where it
// maximizes as it maps (as GNOME Shell, KWin and openbox do), the design size where nobody maximizes
// it. So the first frame on screen is always the layout for the window's real size, with nothing to
// wait for. An action posted when the first expose or update request comes in runs after that
// event's paint and flush are over: the form's first frame is out then.
class TFormWindowWatch : public QObject {
public:
    TFormWindowWatch(TFormWidget& widget, TForm& form) : QObject(&widget), widget_(widget), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !widget_.exposedOnce_ && widget_.windowHandle() != nullptr &&
            widget_.windowHandle()->isExposed())
            widget_.FirstExposed();
        if ((event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest) && widget_.exposedOnce_ &&
            !posted_) {
            posted_ = true;
            QTimer::singleShot(0, this, [this] { form_.FirstFrameOut(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TFormWidget& widget_;
    TForm& form_;
    bool posted_ = false;
};

TFormWidget::TFormWidget(TForm& form) : TControlWidget(form), form_(form) {}

void TFormWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AlignClientChildren(*this);
    // Sizes before the first expose (Qt's pending size events before the show, a compositor's first
    // configure) are laid out for at that expose.
    if (exposedOnce_)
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
    if (exposedOnce_)
        ReportClientSize();
}

void TFormWidget::ReportClientSize()
{
    if (size() == reportedSize_)
        return;
    AlignClientChildren(*this);
    reportedSize_ = size();
    form_.ClientResized();
}

void TFormWidget::FirstExposed()
{
    exposedOnce_ = true;
    form_.FrameKnown();
    ReportClientSize();
}

void TFormWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (watch_ != nullptr || event->spontaneous() || windowHandle() == nullptr)
        return;
    AlignClientChildren(*this);
    watch_ = new TFormWindowWatch(*this, form_);  // owned by this widget
    installEventFilter(watch_);
    windowHandle()->installEventFilter(watch_);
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

void TForm::SetOuterSize(int width, int height)
{
    outerSize_ = TSize{width, height};
    const QSize client = ClientSize(outerSize_, ExpectedFrame());
    SetClientSize(client.width(), client.height());
}

void TForm::SetMinimumOuterSize(int width, int height)
{
    minimumOuterSize_ = TSize{width, height};
    const QSize client = ClientSize(minimumOuterSize_, ExpectedFrame());
    SetMinimumSize(client.width(), client.height());
}

TMargins TForm::ExpectedFrame()
{
    if (!expectedFrame_)
        expectedFrame_ = FrameExtentsBeforeMap(*Widget()).value_or(TMargins{});
    return *expectedFrame_;
}

// Where the frame could not be learnt before the window was mapped (Wayland's decorations that Qt draws
// itself, a window manager that did not answer), the outer sizes are put right once it is known, on a
// window shown in its normal state. A maximized window's frame is not the one it is restored with
// (window managers take the borders off a maximized window), so it keeps what was learnt before.
void TForm::FrameKnown()
{
    const QWindow* window = Widget()->windowHandle();
    if (window == nullptr || (outerSize_.Empty() && minimumOuterSize_.Empty()) ||
        Widget()->windowState() != Qt::WindowNoState)
        return;
    const TMargins frame = FromQMargins(window->frameMargins());
    if (frame == ExpectedFrame())
        return;
    const QSize designClient = ClientSize(outerSize_, ExpectedFrame());
    expectedFrame_ = frame;
    if (!minimumOuterSize_.Empty())
        Widget()->setMinimumSize(ClientSize(minimumOuterSize_, frame));
    if (!outerSize_.Empty() && Widget()->size() == designClient)
        Widget()->resize(ClientSize(outerSize_, frame));
}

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
            QRect outer(QPoint(), window.size().grownBy(ToQMargins(ExpectedFrame())));
            outer.moveCenter(screen->availableGeometry().center());
            window.move(outer.topLeft());
        }
    }
    if (state_ == TWindowState::wsMaximized)
        window.showMaximized();
    else
        window.show();
}

void TForm::AfterFirstFrame(std::function<void()> action)
{
    if (firstFrameOut_) {
        QTimer::singleShot(0, Widget(), std::move(action));
        return;
    }
    afterFirstFrame_.push_back(std::move(action));
}

void TForm::FirstFrameOut()
{
    firstFrameOut_ = true;
    EndStartupNotification(*Widget());
    std::vector<std::function<void()>> actions;
    actions.swap(afterFirstFrame_);
    for (const std::function<void()>& action : actions)
        Dispatch(action);
}

void TForm::Close() { Widget()->close(); }

void TForm::DoCreate()
{
    if (OnCreate)
        Dispatch([this] { OnCreate(this); });
}

void TForm::ClientResized()
{
    if (OnResize)
        Dispatch([this] { OnResize(this); });
}
