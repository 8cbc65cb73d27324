// What a form runs after its first frame: nothing before the form is shown, each action once after
// the frame at its shown size is out, and an action asked for later runs from the message loop.
#include "platform/window/Form.h"

#include "ErrorRecorder.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(FirstFrameTest, ActionsRunOnceAfterTheFirstFrameOfTheShownForm)
{
    TForm form;
    form.SetClientSize(300, 200);
    int runs = 0;
    bool exposedWhenRun = false;
    form.AfterFirstFrame([&] {
        ++runs;
        exposedWhenRun = form.Widget()->windowHandle() != nullptr && form.Widget()->windowHandle()->isExposed();
    });
    QCoreApplication::processEvents();
    QTest::qWait(20);
    EXPECT_EQ(runs, 0) << "ran before the form was shown";

    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }));
    EXPECT_TRUE(exposedWhenRun);

    form.Widget()->resize(400, 300);  // later frames run nothing again
    form.Widget()->repaint();
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);
}

TEST(FirstFrameTest, AnActionAskedForAfterTheFrameRunsFromTheMessageLoop)
{
    TForm form;
    form.SetClientSize(300, 200);
    int first = 0;
    form.AfterFirstFrame([&] { ++first; });
    form.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first == 1; }));

    int later = 0;
    form.AfterFirstFrame([&] { ++later; });
    EXPECT_EQ(later, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return later == 1; }));
    QTest::qWait(20);
    EXPECT_EQ(later, 1);
}

TEST(FirstFrameTest, AnActionThatRaisesShowsItsMessage)
{
    ErrorRecorder errors;
    TForm form;
    form.SetClientSize(300, 200);
    form.AfterFirstFrame([] { throw std::runtime_error("icon.png: cannot be read"); });
    form.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.errors.empty(); }));
    EXPECT_EQ(errors.errors.size(), 1u);
    EXPECT_EQ(errors.errors[0].message, "icon.png: cannot be read");
}

}  // namespace
