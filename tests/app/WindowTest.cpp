// The main window: its settings, the placement of its controls after creation and after a resize,
// and Exit.
#include "app/UMain.h"
#include "platform/window/Application.h"

#include "PictureFixtures.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A control's rectangle; the defaulted == compares all four fields, so EXPECT_EQ can check a
// measured rectangle against a table row.
struct Geometry {
    int left, top, width, height;
    bool operator==(const Geometry&) const = default;
};

// Lets gtest print a failing Geometry as "(left, top, width x height)" rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const Geometry& g)
{
    return out << "(" << g.left << ", " << g.top << ", " << g.width << " x " << g.height << ")";
}

// Reads the control's position and size at the moment of the call, so each check sees the layout
// as it is then.
Geometry GeometryOf(const TControl& control)
{
    return {control.Left(), control.Top(), control.Width(), control.Height()};
}

struct Placement {
    const char* control;
    Geometry expected;
};

// Maps a table row's name to the form's member. A name outside these six throws
// std::invalid_argument, so a misspelt row fails the test instead of checking some other control.
const TControl& ControlNamed(const TForm1& form, const std::string& name)
{
    if (name == "btnExit")
        return form.btnExit;
    if (name == "btnPrint")
        return form.btnPrint;
    if (name == "btnBack")
        return form.btnBack;
    if (name == "btnNext")
        return form.btnNext;
    if (name == "imgSplash")
        return form.imgSplash;
    if (name == "pnImgParent")
        return form.pnImgParent;
    throw std::invalid_argument(name);
}

// Each row is checked on its own with EXPECT_EQ, so one misplaced control does not hide the
// others; the row's name is streamed to say which control failed.
void ExpectPlacement(const TForm1& form, const std::vector<Placement>& table)
{
    for (const Placement& row : table)
        EXPECT_EQ(GeometryOf(ControlNamed(form, row.control)), row.expected) << row.control;
}

}  // namespace

TEST(MainWindow, SettingsAfterCreation)
{
    TempFolder data;
    // A fresh empty folder: the form finds no pictures, which the last check relies on.
    TForm1 form(data.Path());
    EXPECT_EQ(form.Caption(), "Frimble Colouring Pictures");
    EXPECT_EQ(Application().Title(), "Frimble Colouring Pictures");
    EXPECT_EQ(form.WindowState(), TWindowState::wsMaximized);
    EXPECT_EQ(form.Widget()->minimumSize(), QSize(640, 480));

    EXPECT_EQ(form.btnPrint.Caption(), "Print this one!");
    EXPECT_EQ(form.btnExit.Caption(), "Exit");
    EXPECT_EQ(form.btnBack.Caption(), "<< Back");
    EXPECT_EQ(form.btnNext.Caption(), "Next >>");
    // All four buttons must share the same colour and font, and none takes keyboard focus.
    for (const TTransparentButton* button : {&form.btnPrint, &form.btnExit, &form.btnBack, &form.btnNext}) {
        EXPECT_EQ(button->Color(), RGBColor(199, 235, 131)) << button->Caption();
        EXPECT_EQ(button->Font().Name, "Verdana");
        EXPECT_TRUE(button->Font().Bold);
        EXPECT_EQ(button->Font().PixelHeight, 16);
        EXPECT_EQ(button->Font().Color, RGBColor(128, 0, 64));
        EXPECT_FALSE(button->Flat());
        EXPECT_FALSE(button->Transparent());
        EXPECT_EQ(button->Widget()->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(form.pnImgParent.Color(), clWhite);
    EXPECT_TRUE(form.pnImgParent.SingleBorder());
    EXPECT_TRUE(form.Image1.AlignClient());
    EXPECT_TRUE(form.Image1.Stretch());
    EXPECT_GT(form.Image1.Picture().Width(), 0);  // the background artwork is loaded
    EXPECT_TRUE(form.Image2.Stretch());
    EXPECT_FALSE(form.imgSplash.Stretch());
    EXPECT_TRUE(form.imgSplash.Transparent());
    EXPECT_EQ(form.imgSplash.Picture().Width(), 225);
    EXPECT_EQ(form.imgSplash.Picture().Height(), 193);
    EXPECT_EQ(form.Pictures().Count(), 0);
}

// Worked by hand from the creation table for a client of 1001 x 701 (odd width: div matters).
// R = btnExit.Top - 100 = 641 - 100 = 541.
TEST(MainWindow, CreationPlacement)
{
    TempFolder data;
    TForm1 form(data.Path());
    // Calling FormCreate directly after setting the client size lays the controls out by the
    // creation table for 1001 x 701.
    form.SetClientSize(1001, 701);
    form.FormCreate(&form);
    // Traced: btnExit left 1001 - 20 - 129 = 852, top 701 - 60 = 641; btnPrint left (1001 - 255)
    // div 2 = 373, top R = 541; btnNext left 373 + 255 - 120 = 508; panel height R - 40 = 501;
    // imgSplash top 701 - 193 = 508.
    ExpectPlacement(form, {
                              {"btnExit", {852, 641, 129, 40}},
                              {"imgSplash", {10, 508, 225, 193}},
                              {"btnPrint", {373, 541, 255, 40}},
                              {"btnBack", {373, 586, 120, 40}},
                              {"btnNext", {508, 586, 120, 40}},
                              {"pnImgParent", {20, 20, 961, 501}},
                          });
}

// The design size 640 x 571 as the window is created.
TEST(MainWindow, CreationPlacementAtTheDesignSize)
{
    TempFolder data;
    TForm1 form(data.Path());
    // Traced: btnExit 640 - 20 - 129 = 491 and 571 - 60 = 511, so R = 411; panel 640 - 40 = 600
    // wide and R - 40 = 371 high.
    ExpectPlacement(form, {
                              {"btnExit", {491, 511, 129, 40}},
                              {"imgSplash", {10, 378, 225, 193}},
                              {"btnPrint", {193, 411, 255, 40}},
                              {"btnBack", {193, 456, 120, 40}},
                              {"btnNext", {328, 456, 120, 40}},
                              {"pnImgParent", {20, 20, 600, 371}},
                          });
}

// Worked by hand from the resize table for the same 1001 x 701 client.
TEST(MainWindow, ResizePlacement)
{
    TempFolder data;
    TForm1 form(data.Path());
    // Normal state, so the window takes the size asked for rather than filling the screen; the
    // assert below makes sure it did before the table is checked.
    form.SetWindowState(TWindowState::wsNormal);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    form.Widget()->resize(1001, 701);
    ASSERT_EQ(form.ClientWidth(), 1001);
    // Traced: btnBack left 1001 div 2 - 130 = 370 and btnNext 500 + 10 = 510; panel top 15 and
    // height R - 30 = 511 with R = 701 - 60 - 100 = 541.
    ExpectPlacement(form, {
                              {"btnExit", {852, 641, 129, 40}},
                              {"btnPrint", {373, 641, 255, 40}},
                              {"btnBack", {370, 541, 120, 40}},
                              {"btnNext", {510, 541, 120, 40}},
                              {"imgSplash", {0, 508, 225, 193}},
                              {"pnImgParent", {20, 15, 961, 511}},
                          });
    // Image1 is aligned to the client, so it covers the whole client area.
    EXPECT_EQ(GeometryOf(form.Image1), (Geometry{0, 0, 1001, 701}));
}

TEST(MainWindow, OpensMaximizedFillingTheScreen)
{
    TempFolder data;
    TForm1 form(data.Path());
    // No state is set here: the form opens maximized as it was created, and its frame fills the
    // screen's available area.
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    EXPECT_TRUE(form.Widget()->isMaximized());
    const QSize screen = form.Widget()->screen()->availableGeometry().size();
    EXPECT_EQ(form.Widget()->frameGeometry().size(), screen);
    // After the resize placement the panel spans the width less 20-pixel margins.
    EXPECT_EQ(form.pnImgParent.Width(), form.ClientWidth() - 40);
    EXPECT_EQ(form.btnPrint.Top(), form.btnExit.Top());
}

TEST(MainWindow, ExitClosesTheWindow)
{
    TempFolder data;
    TForm1 form(data.Path());
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    // A real mouse click through Qt; the window is hidden by the time the click returns, with no
    // wait.
    QTest::mouseClick(form.btnExit.Widget(), Qt::LeftButton);
    EXPECT_FALSE(form.Widget()->isVisible());
}
