// The window with its pictures kept decoded: the first picture decoded ahead is found at the start,
// the read-ahead of the neighbours never changes what is on show, and the error boxes at the start
// and on a resize are those a fresh read gives.
#include "app/UMain.h"
#include "platform/window/Application.h"
#include "platform/pixels/Graphic.h"

#include "ErrorRecorder.h"
#include "Eventually.h"
#include "PictureFixtures.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

std::vector<std::string> Messages(const ErrorRecorder& errors)
{
    std::vector<std::string> messages;
    for (const ErrorRecorder::Error& e : errors.errors)
        messages.push_back(e.title + ": " + e.message);
    return messages;
}

class KeptPictureTest : public ::testing::Test {
protected:
    void Put(const std::string& name, int width, int height, const char* format = "png")
    {
        WriteFile(data.Path() + name, Concealed(MakePicture(width, height, format)));
        sizes[data.Path() + name] = {width, height};
    }
    static std::pair<int, int> Shown(const TForm1& form)
    {
        return {form.Image2.Picture().Width(), form.Image2.Picture().Height()};
    }
    std::pair<int, int> SizeAt(const TForm1& form, int index) const { return sizes.at(form.Pictures().Get(index)); }
    std::string Splash() const { return data.Path() + "Splashscreen.rzz"; }

    TempFolder data;
    std::map<std::string, std::pair<int, int>> sizes;
};

TEST_F(KeptPictureTest, TheStartFindsTheFirstPictureDecodedAhead)
{
    Put("Splashscreen.rzz", 50, 40);
    Put("a.rzz", 30, 20, "gif");
    WaitUntilSettled(data.Path());
    TPictureStore store;
    store.Loader().ReadAhead({Splash()});
    store.Loader().Ahead().WaitUntilIdle();
    ASSERT_EQ(store.Cache().Decodes(), 1);

    std::atomic<bool> release = false;  // the neighbours wait, so that the count below is the start's alone
    store.Loader().Ahead().SetBeforeRead([&](const std::string&) { Eventually([&] { return release.load(); }); });
    {
        TForm1 form(data.Path(), store);
        EXPECT_EQ(Shown(form), (std::pair{50, 40}));
        EXPECT_EQ(store.Cache().Decodes(), 1) << "the start decoded the first picture again";
        release = true;
        store.Loader().Ahead().WaitUntilIdle();
        EXPECT_EQ(Shown(form), (std::pair{50, 40}));
    }
    EXPECT_EQ(store.Cache().Decodes(), 2);
}

TEST_F(KeptPictureTest, TheStartWaitsForTheFirstPictureWhileItIsDecoded)
{
    Put("Splashscreen.rzz", 50, 40);
    WaitUntilSettled(data.Path());
    TPictureStore store;
    std::atomic<bool> started = false;
    store.Loader().Ahead().SetBeforeRead([&](const std::string&) {
        started = true;
        Eventually([&] { return store.Cache().WaitingNow() > 0; });
    });
    store.Loader().ReadAhead({Splash()});
    ASSERT_TRUE(Eventually([&] { return started.load(); }));
    TForm1 form(data.Path(), store);
    EXPECT_EQ(Shown(form), (std::pair{50, 40}));
    EXPECT_EQ(store.Cache().Waits(), 1);
    EXPECT_EQ(store.Cache().Decodes(), 1);
}

TEST_F(KeptPictureTest, TheReadAheadNeverShowsAPictureTheUserDidNotAskFor)
{
    Put("Splashscreen.rzz", 50, 40);
    Put("a.rzz", 30, 20);
    Put("b.rzz", 70, 60, "jpg");
    WaitUntilSettled(data.Path());
    TPictureStore store;
    std::atomic<int> entered = 0;
    std::atomic<bool> release = false;
    store.Loader().Ahead().SetBeforeRead([&](const std::string&) {
        ++entered;
        Eventually([&] { return release.load() || store.Cache().WaitingNow() > 0; });
    });
    TForm1 form(data.Path(), store);
    ASSERT_EQ(form.Pictures().Count(), 3);
    ASSERT_TRUE(Eventually([&] { return entered.load() == 1; }));  // the next picture is being decoded

    form.btnBackClick(&form.btnBack);  // the user goes the other way meanwhile
    form.WaitUntilShown();
    EXPECT_EQ(form.Current(), 2);
    EXPECT_EQ(Shown(form), SizeAt(form, 2));
    const TGraphic* onShow = form.Image2.Picture().Graphic();
    release = true;
    store.Loader().Ahead().WaitUntilIdle();
    EXPECT_EQ(form.Current(), 2);
    EXPECT_EQ(form.Image2.Picture().Graphic(), onShow) << "the read-ahead changed the picture on show";
    EXPECT_EQ(Shown(form), SizeAt(form, 2));

    // Each step shows the picture asked for, each decoded once.
    form.btnNextClick(&form.btnNext);
    form.WaitUntilShown();
    EXPECT_EQ(Shown(form), SizeAt(form, 0));
    form.btnNextClick(&form.btnNext);
    form.WaitUntilShown();
    EXPECT_EQ(Shown(form), SizeAt(form, 1));
    store.Loader().Ahead().WaitUntilIdle();
    EXPECT_EQ(store.Cache().Decodes(), 3);
}

// The error boxes a start shows: once with the first picture read ahead, once with a fresh read.
TEST_F(KeptPictureTest, TheErrorAtTheStartIsTheSameWithTheFirstPictureReadAhead)
{
    WriteFile(Splash(), {1, 2, 3, 4, 5});
    Put("a.rzz", 30, 20);
    WaitUntilSettled(data.Path());
    std::vector<std::string> fresh, readAhead;
    {
        ErrorRecorder errors;
        TForm1 form(data.Path());
        fresh = Messages(errors);
    }
    {
        TPictureStore store;
        store.Loader().ReadAhead({Splash()});
        store.Loader().Ahead().WaitUntilIdle();
        ErrorRecorder errors;
        TForm1 form(data.Path(), store);
        readAhead = Messages(errors);
        EXPECT_EQ(Shown(form), (std::pair{0, 0}));
    }
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_NE(fresh[0].find(Splash() + ": Read beyond end of file"), std::string::npos) << fresh[0];
    EXPECT_EQ(readAhead, fresh);
}

struct ResizeCase {
    const char* title;
    std::function<void(const std::string& P)> change;
    // Boxes shown by a resize that changes both sides of the panel: the show for the new height
    // overtakes the one for the new width, so one read and one box at most.
    int errors;
};

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.title; }

class KeptPictureResize : public KeptPictureTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(KeptPictureResize, ShowsTheFileAsItIsNowWithTheSameErrorBoxes)
{
    const ResizeCase& c = GetParam();
    Put("Splashscreen.rzz", 50, 40);
    WaitUntilSettled(data.Path());
    ErrorRecorder errors;
    TForm1 form(data.Path());
    form.SetWindowState(TWindowState::wsNormal);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    form.Widget()->resize(800, 600);
    form.WaitUntilShown();
    ASSERT_TRUE(errors.errors.empty());

    c.change(Splash());
    form.Widget()->resize(900, 700);
    form.WaitUntilShown();
    ASSERT_EQ(static_cast<int>(errors.errors.size()), c.errors);
    for (const ErrorRecorder::Error& e : errors.errors)
        EXPECT_EQ(e.message, Splash() + ": Read beyond end of file");
    EXPECT_EQ(Shown(form), (std::pair{50, 40}));  // the previous picture stays, fitted anew
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptPictureResize,
    ::testing::Values(
        ResizeCase{"Unchanged", [](const std::string&) {}, 0},
        ResizeCase{"CutBelowElevenBytes", [](const std::string& P) { ASSERT_EQ(::truncate(P.c_str(), 5), 0); }, 1},
        ResizeCase{"CutToADamagedLength", [](const std::string& P) { ASSERT_EQ(::truncate(P.c_str(), 60), 0); }, 0},
        ResizeCase{"Removed", [](const std::string& P) { ASSERT_EQ(::unlink(P.c_str()), 0); }, 0}),
    [](const ::testing::TestParamInfo<ResizeCase>& row) { return std::string(row.param.title); });

}  // namespace
