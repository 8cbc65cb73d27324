// The windowing layer's promises to the window code: when resize handlers run, how painted buttons
// behave, and that an exception from a handler is reported while the program goes on.
#include "platform/window/Application.h"
#include "platform/window/Dispatch.h"
#include "platform/window/Form.h"
#include "platform/window/Image.h"
#include "platform/window/Panel.h"
#include "platform/window/TransparentButton.h"

#include "ErrorRecorder.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The panel's bounds are set before its OnResize is assigned, so that first sizing never reaches
// the counters.
class TTestForm : public TForm {
public:
    TTestForm() : panel(this), button(this)
    {
        SetClientSize(400, 300);
        panel.SetBounds(10, 10, 100, 80);
        button.SetBounds(150, 200, 120, 40);
        // Each run counts once and records its Sender, so tests can check both how many times the
        // handler ran and which control it named.
        panel.OnResize = [this](TObject* Sender) {
            ++panelResizes;
            senders.push_back(Sender);
        };
        OnResize = [this](TObject*) { ++formResizes; };
    }
    TPanel panel;
    TTransparentButton button;
    // The tests read and reset these counters directly. They count only runs that happen after the
    // constructor has finished.
    int panelResizes = 0;
    int formResizes = 0;
    std::vector<TObject*> senders;
};

void ShowAndWait(TForm& form)
{
    form.SetWindowState(TWindowState::wsNormal);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
}

// The grab is converted to RGB32 so that every pixel reads back opaque, and comparisons with
// opaque QColors do not depend on the widget's pixel format.
QImage Render(const TControl& control)
{
    return control.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// One row of the resize table. It is named by name, which also becomes the test's name.
struct SizeAssignment {
    const char* name;
    int width;   // -1: leave as it is
    int height;  // -1: leave as it is
    int expectedResizes;
};

class ResizeHandlerTest : public ::testing::TestWithParam<SizeAssignment> {};

// The panel starts at 100 x 80. Each setter that changes the size runs the handler once on its
// own, so setting both gives 2, not one combined run. For example, SameWidth assigns 100 and
// expects 0, and OnlyHeightOfTwoChanges assigns 100 and 81 and expects 1.
TEST_P(ResizeHandlerTest, RunsOnceForEachAssignmentThatChangesTheSizeOnceShown)
{
    const SizeAssignment& c = GetParam();
    TTestForm form;
    ShowAndWait(form);
    // The count is cleared after showing, so only the assignments below are measured.
    form.panelResizes = 0;
    if (c.width >= 0)
        form.panel.SetWidth(c.width);
    if (c.height >= 0)
        form.panel.SetHeight(c.height);
    EXPECT_EQ(form.panelResizes, c.expectedResizes);
    if (c.width >= 0) {
        EXPECT_EQ(form.panel.Width(), c.width);
    }
    if (c.height >= 0) {
        EXPECT_EQ(form.panel.Height(), c.height);
    }
}

// The name generator turns each row's name into its test name, for example
// Assignments/ResizeHandlerTest.WidthChanges/WidthChanges.
INSTANTIATE_TEST_SUITE_P(
    Assignments, ResizeHandlerTest,
    ::testing::Values(SizeAssignment{"WidthChanges", 150, -1, 1}, SizeAssignment{"HeightChanges", -1, 120, 1},
                      SizeAssignment{"BothChange", 150, 120, 2}, SizeAssignment{"SameWidth", 100, -1, 0},
                      SizeAssignment{"SameWidthAndHeight", 100, 80, 0},
                      SizeAssignment{"OnlyHeightOfTwoChanges", 100, 81, 1}),
    [](const ::testing::TestParamInfo<SizeAssignment>& row) { return std::string(row.param.name); });

// While the form is hidden, neither the panel's nor the form's handler runs, even though the new
// width is applied at once.
TEST(ResizeHandler, NeverRunsWhileTheFormIsHidden)
{
    TTestForm form;
    form.panel.SetWidth(150);
    form.panel.SetHeight(120);
    form.panel.SetLeft(30);
    EXPECT_EQ(form.panelResizes, 0);
    EXPECT_EQ(form.formResizes, 0);
    EXPECT_EQ(form.panel.Width(), 150);  // the assignment itself is applied at once
}

// Changing only the position must not count as a resize.
TEST(ResizeHandler, MovingRunsNoResizeHandler)
{
    TTestForm form;
    ShowAndWait(form);
    form.panelResizes = 0;
    form.panel.SetLeft(40);
    form.panel.SetTop(50);
    EXPECT_EQ(form.panelResizes, 0);
    EXPECT_EQ(form.panel.Left(), 40);
    EXPECT_EQ(form.panel.Top(), 50);
}

// No reset happens here, so a single sender also shows that showing the form ran the panel's
// handler zero times.
TEST(ResizeHandler, SenderIsTheControl)
{
    TTestForm form;
    ShowAndWait(form);
    form.panel.SetWidth(170);
    ASSERT_EQ(form.senders.size(), 1u);
    EXPECT_EQ(form.senders[0], &form.panel);
}

// The form's handler does not run while the form is hidden. It runs once on showing, and then
// synchronously inside resize() when the client size changes.
TEST(FormResize, RunsWhenShownAndWhenTheClientSizeChanges)
{
    TTestForm form;
    EXPECT_EQ(form.formResizes, 0);
    ShowAndWait(form);
    EXPECT_EQ(form.formResizes, 1);
    form.Widget()->resize(500, 350);
    EXPECT_EQ(form.formResizes, 2);
    EXPECT_EQ(form.ClientWidth(), 500);
    EXPECT_EQ(form.ClientHeight(), 350);
}

// By the time the form's handler runs, the client-aligned image already has the new width. So
// alignment is applied before OnResize is called.
TEST(FormResize, ControlAlignedToTheClientFollowsBeforeTheHandlerRuns)
{
    TTestForm form;
    TImage background(&form);
    background.SetAlignClient(true);
    int widthSeenByHandler = -1;
    form.OnResize = [&](TObject*) { widthSeenByHandler = background.Width(); };
    ShowAndWait(form);
    form.Widget()->resize(520, 330);
    EXPECT_EQ(widthSeenByHandler, 520);
    EXPECT_EQ(background.Height(), 330);
}

// The minimum size is larger than the size asked for, so the client must stay at least 640 x 480.
// The check is GE because only the floor is the rule.
TEST(FormResize, MinimumSizeHolds)
{
    TTestForm form;
    form.SetMinimumSize(640, 480);
    ShowAndWait(form);
    form.Widget()->resize(300, 200);
    EXPECT_GE(form.ClientWidth(), 640);
    EXPECT_GE(form.ClientHeight(), 480);
}

// A mouse click must leave focus exactly where it was, whichever widget held it before.
TEST(TransparentButton, TakesNoKeyboardFocus)
{
    TTestForm form;
    ShowAndWait(form);
    EXPECT_EQ(form.button.Widget()->focusPolicy(), Qt::NoFocus);
    QWidget* focusBefore = QApplication::focusWidget();
    QTest::mouseClick(form.button.Widget(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), focusBefore);
    EXPECT_FALSE(form.button.Widget()->hasFocus());
}

TEST(TransparentButton, ClickRunsItsHandlerWithItselfAsSender)
{
    TTestForm form;
    ShowAndWait(form);
    std::vector<TObject*> senders;
    form.button.OnClick = [&](TObject* Sender) { senders.push_back(Sender); };
    QTest::mouseClick(form.button.Widget(), Qt::LeftButton);
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], &form.button);
}

// The press is inside the button. The release is 30 pixels past its right edge, and then there is
// a right-button click. None of these counts as a click.
TEST(TransparentButton, ReleasingOutsideIsNoClick)
{
    TTestForm form;
    ShowAndWait(form);
    int clicks = 0;
    form.button.OnClick = [&](TObject*) { ++clicks; };
    QWidget* widget = form.button.Widget();
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(widget->width() + 30, 10));
    QTest::mouseClick(widget, Qt::RightButton);
    EXPECT_EQ(clicks, 0);
}

TEST(TransparentButton, PaintsItsFaceColourAndAnAmpersandAsItStands)
{
    TTestForm form;
    // The integer holds red in its lowest byte: 8645575 is 0x83EBC7, so C7 = 199 red, EB = 235
    // green and 83 = 131 blue.
    form.button.SetColor(8645575);  // RGB 199, 235, 131
    form.button.SetFont(TFont{"DejaVu Sans", 16, true, 4194432});
    ShowAndWait(form);

    form.button.SetCaption("&");
    const QImage ampersand = Render(form.button);
    // The pixel at (6, 6) lies on the button's face, not its caption, so it shows the face colour
    // exactly.
    EXPECT_EQ(ampersand.pixelColor(6, 6), QColor(199, 235, 131));
    // An accelerator prefix would swallow a lone '&'; drawn as it stands it leaves caption pixels.
    int captionPixels = 0;
    // The face has red 199, green 235 and blue 131, so it fails all three limits. Only caption
    // strokes pass. More than 10 such pixels means the '&' was drawn rather than taken as a
    // shortcut marker.
    for (int y = 0; y < ampersand.height(); ++y)
        for (int x = 0; x < ampersand.width(); ++x)
            if (ampersand.pixelColor(x, y).red() < 170 && ampersand.pixelColor(x, y).blue() < 110 &&
                ampersand.pixelColor(x, y).green() < 120)
                ++captionPixels;
    EXPECT_GT(captionPixels, 10);

    form.button.SetCaption("");
    const QImage empty = Render(form.button);
    // The image with the '&' caption must differ from the image with an empty caption, which
    // confirms that the caption pixels came from the '&'.
    EXPECT_NE(ampersand, empty);
}

// After an exception from a click handler, one error is recorded with the title "Error" and the
// exception's text as its message. A zero-delay timer must still fire within 2 seconds, and a
// second click must run the handler and report again.
TEST(DefaultHandler, ExceptionFromAHandlerIsReportedAndTheProgramGoesOn)
{
    ErrorRecorder recorder;
    Application().SetTitle("Handler Test");
    TTestForm form;
    ShowAndWait(form);
    int clicks = 0;
    form.button.OnClick = [&](TObject*) {
        ++clicks;
        throw std::runtime_error("cat.rzz: cannot open: Permission denied");
    };
    QTest::mouseClick(form.button.Widget(), Qt::LeftButton);
    ASSERT_EQ(recorder.errors.size(), 1u);
    // Titled by what it is: the desktop shows the application's title after the word.
    EXPECT_EQ(recorder.errors[0].title, "Error");
    EXPECT_EQ(recorder.errors[0].message, "cat.rzz: cannot open: Permission denied");

    // The event loop still runs and still dispatches.
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, 2000));
    QTest::mouseClick(form.button.Widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(recorder.errors.size(), 2u);
}

// The handler throws while the width is being set. The error is recorded, and the new width of 111
// stays in place.
TEST(DefaultHandler, ExceptionFromAResizeHandlerIsReported)
{
    ErrorRecorder recorder;
    TTestForm form;
    ShowAndWait(form);
    form.panel.OnResize = [](TObject*) { throw std::runtime_error("resize failed"); };
    form.panel.SetWidth(111);
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0].message, "resize failed");
    EXPECT_EQ(form.panel.Width(), 111);
}

namespace {

// Filled in by the poll once a message box appears. shown stays false if none does.
struct TBoxSeen {
    bool shown = false;
    const QWidget* parent = nullptr;
    const QWindow* transientParent = nullptr;
    std::string title;
};

// Waits for the next modal box, notes where it sits and closes it with its OK button.
void NoteAndCloseTheNextBox(TBoxSeen& seen)
{
    // The box is modal, so show() blocks inside the box's own event loop. This 20 ms timer runs
    // within that loop, which is why it must be started before show() is called.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        // It keeps the box's parent widget, its window's transient parent (when a native window
        // exists) and its title. seen must outlive the timer, which it does because show() returns
        // only after the box has closed.
        seen = {true, box->parentWidget(),
                box->windowHandle() != nullptr ? box->windowHandle()->transientParent() : nullptr,
                box->windowTitle().toStdString()};
        // Clicking OK ends the modal loop. The timer is stopped at once and deleted later, so it
        // cannot note a second box.
        box->button(QMessageBox::Ok)->click();
        poll->deleteLater();
        poll->stop();
    });
    poll->start(20);
}

}  // namespace

// Each box the program shows is the child of the window on show: the desktop keeps it above that
// window, so a click on the window cannot hide the box that blocks it. Each is titled by what it is, not
// with the application's title, which the desktop shows after the word.
TEST(DefaultHandler, BoxesAreChildrenOfTheWindowOnShowAndTitledByWhatTheyAre)
{
    Application().SetTitle("Box Test");
    const auto throwingClick = [](TTestForm& form) {
        form.button.OnClick = [](TObject*) { throw std::runtime_error("Page Three.rzz: Read beyond end of file"); };
        QTest::mouseClick(form.button.Widget(), Qt::LeftButton);
    };
    struct TBoxCase {
        const char* what;
        std::function<void(TTestForm&)> show;
        const char* title;
    };
    const std::vector<TBoxCase> boxes = {
        {"the error box of a handler's exception", throwingClick, "Error"},
        {"the error box while no dispatcher is installed",
         [&](TTestForm& form) {
             // With no dispatcher installed, the exception must still end in an error box parented
             // to the form. Afterwards the application is put back as the dispatcher for the cases
             // that follow.
             SetDispatcher(nullptr);
             throwingClick(form);
             SetDispatcher(&Application());
         },
         "Error"},
        {"an error box shown directly", [](TTestForm&) { ShowErrorBox(kErrorBoxTitle, "cannot print"); }, "Error"},
        {"a message", [](TTestForm&) { Application().ShowMessage("There is no picture to print."); }, "Information"},
    };
    // Each case gets a new form, so each box's expected parent is the window on show at that
    // moment.
    for (const auto& [what, show, title] : boxes) {
        // SCOPED_TRACE tags any failure with the case's description.
        SCOPED_TRACE(what);
        TTestForm form;
        ShowAndWait(form);
        TBoxSeen seen;
        NoteAndCloseTheNextBox(seen);
        show(form);
        ASSERT_TRUE(seen.shown);
        // Both the Qt parent and the native transient parent must be the form. The transient
        // parent is what keeps the box above the form.
        EXPECT_EQ(seen.parent, form.Widget());
        EXPECT_EQ(seen.transientParent, form.Widget()->windowHandle());
        EXPECT_EQ(seen.title, title);
    }
}

namespace {

// A PNG of w x h pixels: left half red, right half blue.
std::vector<std::uint8_t> TwoColourPng(int w, int h)
{
    // The split is at w / 2. For example, w = 4 gives red at x = 0 and 1 and blue at x = 2 and 3.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, x < w / 2 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

}  // namespace

// The 4 x 2 picture is stretched to 80 x 40, so each source pixel covers 20 x 20. That makes x = 5
// red, and x = 75 blue both at mid-height and on the bottom rows.
TEST(Image, StretchedPictureFillsTheControl)
{
    TTestForm form;
    TImage image(&form);
    image.SetBounds(0, 0, 80, 40);
    image.SetStretch(true);
    image.Picture().LoadFromBytes(TwoColourPng(4, 2), "png");
    ShowAndWait(form);
    const QImage shot = Render(image);
    EXPECT_EQ(shot.pixelColor(5, 20), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(75, 20), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(75, 38), QColor(0, 0, 255));
}

// At natural size the 20 x 10 picture covers x 0 to 19 and y 0 to 9, red for x below 10. The point
// (30, 20) lies beyond it, so it shows the form's white.
TEST(Image, UnstretchedPictureIsDrawnAtItsNaturalSizeFromTheTopLeft)
{
    TTestForm form;
    form.SetColor(clWhite);
    TImage image(&form);
    image.SetBounds(0, 0, 80, 40);
    image.SetStretch(false);
    image.Picture().LoadFromBytes(TwoColourPng(20, 10), "png");
    ShowAndWait(form);
    const QImage shot = Render(image);
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(15, 8), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(30, 20), QColor(255, 255, 255));  // beyond the picture: the parent shows
}

namespace {

std::vector<std::uint8_t> PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

// Left half fully transparent, right half opaque red, in the layout given.
QImage HalfTransparent(int w, int h, QImage::Format format)
{
    // In the indexed layout, the colour table's entry 0 is fully transparent and entry 1 is opaque
    // red. Indices are written straight into the scan lines, one byte per pixel.
    QImage image(w, h, format);
    if (format == QImage::Format_Indexed8) {
        image.setColorTable({qRgba(0, 0, 0, 0), qRgb(200, 0, 0)});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.scanLine(y)[x] = x < w / 2 ? 0 : 1;
        return image;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, x < w / 2 ? QColor(0, 0, 0, 0) : QColor(200, 0, 0));
    return image;
}

struct TBehindCase {
    const char* name;
    bool transparent;        // the control's transparent-display setting
    int pictureW, pictureH;  // 0: the control holds no picture
    QImage::Format format;
};

// Failure messages print the case's name rather than its raw fields.
void PrintTo(const TBehindCase& c, std::ostream* os) { *os << c.name; }

class PictureInAPanel : public ::testing::TestWithParam<TBehindCase> {};

}  // namespace

// A picture control inside a white panel, on a grey form: where its picture is transparent, or
// everywhere when it holds none, the panel's white shows, never the form's grey; its opaque parts
// show as they are; and the panel's border stays whole.
TEST_P(PictureInAPanel, ThePanelsColourShowsWhereThePictureIsTransparent)
{
    // The panel sits at (10, 10), so form pixel (10 + x, 10 + y) is panel pixel (x, y). The
    // picture is stretched over the control's 120 x 80, which puts its opaque half at panel x 60
    // to 119.
    const TBehindCase& c = GetParam();
    TForm form;
    form.SetClientSize(300, 200);
    TPanel panel(&form);
    panel.SetBounds(10, 10, 200, 150);
    panel.SetColor(clWhite);
    panel.SetSingleBorder(true);
    TImage image(&panel);
    image.SetBounds(0, 0, 120, 80);  // over the panel's top-left corner and its border
    image.SetStretch(true);
    image.SetTransparent(c.transparent);
    if (c.pictureW > 0)
        image.Picture().LoadFromBytes(PngBytes(HalfTransparent(c.pictureW, c.pictureH, c.format)), "png");
    ShowAndWait(form);

    const QImage shown = Render(form);
    const QColor white(255, 255, 255);
    // The point (5, 5) lies outside the panel, where the form's own grey shows.
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(240, 240, 240));  // the form itself, outside the panel
    EXPECT_EQ(shown.pixelColor(10 + 30, 10 + 40), white);      // the picture's transparent half
    EXPECT_EQ(shown.pixelColor(10 + 150, 10 + 100), white);    // the panel beyond the control
    const QColor opaqueHalf = c.pictureW > 0 ? QColor(200, 0, 0) : white;
    // Panel pixel (100, 40) is in the opaque half when a picture is loaded, and shows the panel's
    // white when there is none.
    EXPECT_EQ(shown.pixelColor(10 + 100, 10 + 40), opaqueHalf);
    // The border runs whole along the top and the left, under the control too, but for where an
    // opaque picture lies over it.
    for (int i = 1; i < 149; ++i) {
        // Along the top, the border is checked outside x 58 to 121, which is the opaque half's 60
        // to 119 with two pixels to spare on each side. The left edge lies under the transparent
        // half, so it is always checked.
        if (c.pictureW == 0 || i < 58 || i >= 122) {
            ASSERT_EQ(shown.pixelColor(10 + i, 10), QColor(100, 100, 100)) << "top, " << i;
        }
        ASSERT_EQ(shown.pixelColor(10, 10 + i), QColor(100, 100, 100)) << "left, " << i;
    }
}

// The cases are: no picture, with and without transparent display; RGBA pictures the control's own
// size, and three times its size; and indexed pictures twice its size, and half its size.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureInAPanel,
    ::testing::Values(TBehindCase{"no_picture", false, 0, 0, QImage::Format_ARGB32},
                      TBehindCase{"no_picture_transparent", true, 0, 0, QImage::Format_ARGB32},
                      TBehindCase{"rgba_as_large", false, 120, 80, QImage::Format_ARGB32},
                      TBehindCase{"rgba_as_large_transparent", true, 120, 80, QImage::Format_ARGB32},
                      TBehindCase{"rgba_shrunk", false, 360, 240, QImage::Format_ARGB32},
                      TBehindCase{"palette_index_shrunk", false, 240, 160, QImage::Format_Indexed8},
                      TBehindCase{"palette_index_enlarged_transparent", true, 60, 40, QImage::Format_Indexed8}),
    [](const ::testing::TestParamInfo<TBehindCase>& param) { return std::string(param.param.name); });
