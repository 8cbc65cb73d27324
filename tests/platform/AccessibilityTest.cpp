// What assistive technology reads of the layer's controls through the accessible interfaces that Qt's
// AT-SPI bridge serves: roles, names, states, the tree it walks, and the buttons' Press action.
#include "platform/window/Accessibility.h"
#include "platform/window/Application.h"
#include "platform/window/Form.h"
#include "platform/window/Image.h"
#include "platform/window/Panel.h"
#include "platform/window/TransparentButton.h"

#include "ErrorRecorder.h"

#include <QAccessible>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One of Qt's own embedded pictures stands in for an artwork of the program.
constexpr const char* kArtworkResource = ":/qt-project.org/styles/commonstyle/images/standardbutton-ok-16.png";

// The main window's kinds of control: artwork behind, a button, the panel with the picture view in it,
// and the logo.
class TWindow : public TForm {
public:
    // The members are built in the order they are declared, not the order of this list, so panel
    // must stay declared before view: view is given &panel as its parent and needs it built first.
    TWindow() : background(this), button(this), panel(this), view(&panel), logo(this)
    {
        SetClientSize(400, 300);
        SetCaption("Colouring");
        background.SetAlignClient(true);
        // The background gets a picture from a resource, and so does the logo below.
        // HoldsItsControlsButNotTheArtworks expects neither of them among the form's accessible
        // children while that picture is loaded.
        background.Picture().LoadFromResource(kArtworkResource);
        button.SetBounds(150, 200, 120, 40);
        button.SetCaption("Next >>");
        panel.SetBounds(10, 10, 200, 150);
        view.SetBounds(5, 5, 50, 40);
        logo.SetBounds(0, 250, 50, 50);
        // Once this picture is cleared, APictureControlShowingAFilesPictureIsAnnounced expects the
        // logo to appear after the panel.
        logo.Picture().LoadFromResource(kArtworkResource);
    }
    TImage background;
    TTransparentButton button;
    TPanel panel;
    TImage view;
    TImage logo;
};

// It uses EXPECT rather than ASSERT, because gtest allows ASSERT only in functions that return
// void. A missing interface marks the test failed, and the null pointer is still handed back.
QAccessibleInterface* Accessible(const TControl& control)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control.Widget());
    EXPECT_NE(accessible, nullptr);
    return accessible;
}

// It converts to std::string so that EXPECT_EQ compares the name's characters with a string
// literal instead of comparing pointers.
std::string Name(const TControl& control) { return Accessible(control)->text(QAccessible::Name).toStdString(); }

// The widgets assistive technology finds inside control, in order.
std::vector<QObject*> Children(const TControl& control)
{
    // It walks childCount in index order and keeps each child's QObject, so tests can compare the
    // result with the widgets they expect.
    QAccessibleInterface* accessible = Accessible(control);
    std::vector<QObject*> children;
    for (int i = 0; i < accessible->childCount(); ++i)
        children.push_back(accessible->child(i)->object());
    return children;
}

// The window is put in its normal state before Show. The wait then holds until the window is
// really exposed, because the button's state (invisible, offscreen) is read only after that. A
// fatal failure here leaves only this helper, not the calling test.
void ShowAndWait(TForm& form)
{
    form.SetWindowState(TWindowState::wsNormal);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
}

}  // namespace

class ButtonCaptionTest : public ::testing::TestWithParam<const char*> {};

// Each caption is set on the button, and the accessible name must equal it character for
// character. An '&' stays in the name rather than being taken as a shortcut marker.
TEST_P(ButtonCaptionTest, IsAPushButtonNamedByItsCaptionAsDrawn)
{
    TWindow window;
    window.button.SetCaption(GetParam());
    EXPECT_EQ(Accessible(window.button)->role(), QAccessible::Button);
    EXPECT_EQ(Name(window.button), GetParam());
}

// The cases cover arrows, ordinary punctuation, an ampersand in the middle and an ampersand at the
// start.
INSTANTIATE_TEST_SUITE_P(Captions, ButtonCaptionTest,
                         ::testing::Values("<< Back", "Next >>", "Print this one!", "Exit", "Fish & Chips", "&Exit"));

TEST(AccessibleButton, TheNameFollowsTheCaption)
{
    TWindow window;
    window.button.SetCaption("Exit");
    EXPECT_EQ(Name(window.button), "Exit");
}

// Enabled and visible on screen, but neither focusable nor focused: the button is reached through
// its Press action, never through keyboard focus.
TEST(AccessibleButton, IsEnabledAndShowingButNeverFocusable)
{
    TWindow window;
    ShowAndWait(window);
    const QAccessible::State state = Accessible(window.button)->state();
    EXPECT_FALSE(state.disabled);
    EXPECT_FALSE(state.invisible);
    EXPECT_FALSE(state.offscreen);
    EXPECT_FALSE(state.focusable);
    EXPECT_FALSE(state.focused);
}

TEST(AccessibleButton, OffersPressAloneAndNoKeys)
{
    TWindow window;
    QAccessibleActionInterface* actions = Accessible(window.button)->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The action list must hold exactly one entry, Press, and Press must have no key binding.
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_TRUE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()).isEmpty());
}

// doAction only queues the click. The handler runs when ProcessMessages drains the queue, and its
// sender is the button itself, not the accessible interface.
TEST(AccessibleButton, PressClicksOnceFromTheMessageLoopWithTheButtonAsSender)
{
    TWindow window;
    ShowAndWait(window);
    std::vector<TObject*> senders;
    window.button.OnClick = [&](TObject* Sender) { senders.push_back(Sender); };
    Accessible(window.button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(senders.empty()) << "the click must wait for the message loop, not hold up the answer";
    Application().ProcessMessages();
    ASSERT_EQ(senders.size(), 1U);
    EXPECT_EQ(senders[0], &window.button);
}

// The recorder is built before the window, so it is destroyed after it and still catches anything
// thrown while the window lives.
TEST(AccessibleButton, AnErrorOfPressReachesTheErrorBoxAndThenItPressesAgain)
{
    ErrorRecorder recorder;
    TWindow window;
    int clicks = 0;
    window.button.OnClick = [&](TObject*) {
        // Only the first click throws. The second press must reach the handler again (clicks
        // becomes 2) and must add no second error.
        if (++clicks == 1)
            throw std::runtime_error("Castle.rzz: Read beyond end of file");
    };
    QAccessibleActionInterface* actions = Accessible(window.button)->actionInterface();
    actions->doAction(QAccessibleActionInterface::pressAction());
    Application().ProcessMessages();
    ASSERT_EQ(recorder.errors.size(), 1U);
    EXPECT_EQ(recorder.errors[0].message, "Castle.rzz: Read beyond end of file");
    EXPECT_EQ(recorder.errors[0].title, "Error");
    actions->doAction(QAccessibleActionInterface::pressAction());
    Application().ProcessMessages();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(recorder.errors.size(), 1U);
}

// Only Press is offered. Set-focus and toggle must queue nothing, and ProcessMessages drains
// anything that was queued before clicks is checked.
TEST(AccessibleButton, OtherActionsDoNothing)
{
    TWindow window;
    int clicks = 0;
    window.button.OnClick = [&](TObject*) { ++clicks; };
    QAccessibleActionInterface* actions = Accessible(window.button)->actionInterface();
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    actions->doAction(QAccessibleActionInterface::toggleAction());
    Application().ProcessMessages();
    EXPECT_EQ(clicks, 0);
}

// The press is queued and then the button is destroyed before the queue is drained. A count of 0
// shows that the pending click is dropped with its button.
TEST(AccessibleButton, APressPendingWhenTheButtonGoesIsDropped)
{
    TWindow window;
    int clicks = 0;
    auto button = std::make_unique<TTransparentButton>(&window);
    button->OnClick = [&](TObject*) { ++clicks; };
    Accessible(*button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    button.reset();
    Application().ProcessMessages();
    EXPECT_EQ(clicks, 0);
}

// The accessible name must follow each caption change, not only the caption set in the
// constructor.
TEST(AccessibleForm, IsAFrameNamedByItsCaption)
{
    TWindow window;
    EXPECT_EQ(Accessible(window)->role(), QAccessible::Window);
    EXPECT_EQ(Name(window), "Colouring");
    window.SetCaption("Frimble Colouring Pictures");
    EXPECT_EQ(Name(window), "Frimble Colouring Pictures");
}

// The form's direct children are only the button and the panel. The artworks are left out, and
// view belongs to the panel rather than the form.
TEST(AccessibleForm, HoldsItsControlsButNotTheArtworks)
{
    TWindow window;
    const std::vector<QObject*> expected{window.button.Widget(), window.panel.Widget()};
    EXPECT_EQ(Children(window), expected);
    QAccessibleInterface* frame = Accessible(window);
    // Each child's index must round-trip through indexOfChild, and each child must report the
    // frame as its parent.
    for (int i = 0; i < frame->childCount(); ++i) {
        EXPECT_EQ(frame->indexOfChild(frame->child(i)), i);
        EXPECT_EQ(frame->child(i)->parent(), frame);
    }
    EXPECT_EQ(frame->indexOfChild(Accessible(window.background)), -1);
    // An index one past the end, or -1, must give no child rather than a wrapped or clamped one.
    EXPECT_EQ(frame->child(frame->childCount()), nullptr);
    EXPECT_EQ(frame->child(-1), nullptr);
}

TEST(AccessibleForm, APictureControlShowingAFilesPictureIsAnnounced)
{
    TWindow window;
    window.logo.Picture().Clear();
    const std::vector<QObject*> expected{window.button.Widget(), window.panel.Widget(), window.logo.Widget()};
    EXPECT_EQ(Children(window), expected);
}

// The comparison is between interface pointers, which works because Qt hands back the same cached
// interface for a given widget.
TEST(AccessiblePanel, IsAPanelHoldingThePictureView)
{
    TWindow window;
    EXPECT_EQ(Accessible(window.panel)->role(), QAccessible::Pane);
    EXPECT_EQ(Children(window.panel), std::vector<QObject*>{window.view.Widget()});
    EXPECT_EQ(Accessible(window.view)->parent(), Accessible(window.panel));
}

// The name is empty until one is set. It must then be readable both through the accessible
// interface and through AccessibleName, with '&' kept as it stands.
TEST(AccessibleImage, IsAnImageNamedAfterThePictureOnShow)
{
    TWindow window;
    EXPECT_EQ(Accessible(window.view)->role(), QAccessible::Graphic);
    EXPECT_EQ(Name(window.view), "") << "no name while nothing is shown";
    window.view.SetAccessibleName("Castle");
    EXPECT_EQ(Name(window.view), "Castle");
    EXPECT_EQ(window.view.AccessibleName(), "Castle");
    window.view.SetAccessibleName("Sea & Sky");
    EXPECT_EQ(Name(window.view), "Sea & Sky");
}

// The factory answers null both for widgets it does not serve and for a null object, so Qt's own
// factories handle them.
TEST(AccessibleFactory, LeavesOtherWidgetsToQt)
{
    QWidget plain;
    EXPECT_EQ(AccessibleInterfaceOf("QWidget", &plain), nullptr);
    EXPECT_EQ(AccessibleInterfaceOf("QObject", nullptr), nullptr);
}
