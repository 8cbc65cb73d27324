// Which picture is on show: Back and Next with wrap-around, fitting into the panel, and how often a
// change of the panel's size shows the picture again.
#include "app/UMain.h"
#include "platform/window/Application.h"

#include "ErrorRecorder.h"
#include "PictureFixtures.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Counts the opens of the files in a folder, as the kernel reports them. Closes are watched too:
// inotify merges identical events in a row, and an open, close, open, close sequence has none.
class OpenCounter {
public:
    explicit OpenCounter(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter() { ::close(fd_); }
    int Take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<inotify_event*>(p);
                if ((event->mask & IN_OPEN) && !(event->mask & IN_ISDIR))
                    ++opens;
                p += sizeof(inotify_event) + event->len;
            }
        return opens;
    }

private:
    int fd_;
};

struct PictureFile {
    std::string name;
    int width, height;
    std::string format;
};

// A data folder of concealed pictures, each with its own size so that the view tells which is on show.
class NavigationTest : public ::testing::Test {
protected:
    void MakeData(const std::vector<PictureFile>& files)
    {
        for (const PictureFile& f : files) {
            WriteFile(data.Path() + f.name, Concealed(MakePicture(f.width, f.height, f.format)));
            sizes[data.Path() + f.name] = {f.width, f.height};
        }
    }

    std::pair<int, int> ShownSize(const TForm1& form) const
    {
        return {form.Image2.Picture().Width(), form.Image2.Picture().Height()};
    }

    std::pair<int, int> SizeAt(const TForm1& form, int index) const { return sizes.at(form.Pictures().Get(index)); }

    static void ShowNormal(TForm1& form, int width, int height)
    {
        form.SetWindowState(TWindowState::wsNormal);
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
        form.Widget()->resize(width, height);
        form.WaitUntilShown();
    }

    TempFolder data;
    std::map<std::string, std::pair<int, int>> sizes;
};

}  // namespace

TEST_F(NavigationTest, StartsWithTheSplashPicture)
{
    MakeData({{"a.rzz", 30, 20, "png"}, {"Splashscreen.rzz", 50, 40, "png"}, {"b.rzz", 70, 60, "jpg"}});
    TForm1 form(data.Path());
    EXPECT_EQ(form.Current(), 0);
    EXPECT_EQ(ShownSize(form), (std::pair{50, 40}));
}

TEST_F(NavigationTest, NextAndBackWrapAroundBothEnds)
{
    MakeData({{"Splashscreen.rzz", 50, 40, "png"}, {"a.rzz", 30, 20, "png"}, {"b.rzz", 70, 60, "gif"}});
    TForm1 form(data.Path());
    ASSERT_EQ(form.Pictures().Count(), 3);

    form.btnBackClick(&form.btnBack);  // from the first, Back goes to the last
    form.WaitUntilShown();
    EXPECT_EQ(form.Current(), 2);
    EXPECT_EQ(ShownSize(form), SizeAt(form, 2));

    form.btnNextClick(&form.btnNext);  // from the last, Next goes to the first
    form.WaitUntilShown();
    EXPECT_EQ(form.Current(), 0);
    EXPECT_EQ(ShownSize(form), SizeAt(form, 0));

    form.btnNextClick(&form.btnNext);
    form.WaitUntilShown();
    EXPECT_EQ(form.Current(), 1);
    EXPECT_EQ(ShownSize(form), SizeAt(form, 1));
    form.btnBackClick(&form.btnBack);
    form.WaitUntilShown();
    EXPECT_EQ(form.Current(), 0);
}

TEST_F(NavigationTest, OnePictureIsShownAgainByBothButtons)
{
    MakeData({{"only.rzz", 30, 20, "png"}});
    WaitUntilSettled(data.Path());
    TForm1 form(data.Path());
    form.Store().Loader().Ahead().WaitUntilIdle();
    OpenCounter opens(data.Path());
    form.btnNextClick(&form.btnNext);
    form.WaitUntilShown();
    form.btnBackClick(&form.btnBack);
    form.WaitUntilShown();
    EXPECT_EQ(form.Current(), 0);
    EXPECT_EQ(ShownSize(form), (std::pair{30, 20}));
    EXPECT_EQ(form.Store().Cache().Shows(), 3);  // the start, then each button
    EXPECT_EQ(opens.Take(), 0);                  // the file is unchanged: the picture read at the start is shown again

    // Changed, it is read as it is now.
    WriteFile(data.Path() + "only.rzz", Concealed(MakePicture(40, 10, "png")));
    opens.Take();
    form.btnNextClick(&form.btnNext);
    form.WaitUntilShown();
    EXPECT_EQ(ShownSize(form), (std::pair{40, 10}));
    EXPECT_EQ(opens.Take(), 1);
}

TEST_F(NavigationTest, EmptyCollectionShowsNothingAndButtonsDoNothing)
{
    ErrorRecorder errors;
    TForm1 form(data.Path());
    form.btnNextClick(&form.btnNext);
    form.WaitUntilShown();
    form.btnBackClick(&form.btnBack);
    form.WaitUntilShown();
    EXPECT_EQ(form.Current(), 0);
    EXPECT_EQ(ShownSize(form), (std::pair{0, 0}));
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(NavigationTest, ClicksOnTheButtonsNavigate)
{
    MakeData({{"Splashscreen.rzz", 50, 40, "png"}, {"a.rzz", 30, 20, "png"}});
    TForm1 form(data.Path());
    ShowNormal(form, 800, 600);
    QTest::mouseClick(form.btnNext.Widget(), Qt::LeftButton);
    form.WaitUntilShown();
    EXPECT_EQ(form.Current(), 1);
    QTest::mouseClick(form.btnBack.Widget(), Qt::LeftButton);
    form.WaitUntilShown();
    EXPECT_EQ(form.Current(), 0);
}

TEST_F(NavigationTest, PictureIsFittedAndCentredInThePanel)
{
    MakeData({{"Splashscreen.rzz", 1000, 500, "png"}, {"small.rzz", 100, 60, "png"}});
    TForm1 form(data.Path());
    ShowNormal(form, 800, 600);
    const int PW = form.pnImgParent.Width(), PH = form.pnImgParent.Height();
    ASSERT_EQ(PW, 760);
    ASSERT_EQ(PH, 410);  // R - 30 with R = 600 - 60 - 100
    // 1000 x 500 shrinks in 2 % steps until it lies 10 pixels inside 760 x 410.
    EXPECT_EQ(form.Image2.Width(), 748);
    EXPECT_EQ(form.Image2.Height(), 372);
    EXPECT_EQ(form.Image2.Left(), PW / 2 - 748 / 2);
    EXPECT_EQ(form.Image2.Top(), PH / 2 - 372 / 2);

    form.btnNextClick(&form.btnNext);  // smaller than the panel: natural size, centred
    form.WaitUntilShown();
    EXPECT_EQ(form.Image2.Width(), 100);
    EXPECT_EQ(form.Image2.Height(), 60);
    EXPECT_EQ(form.Image2.Left(), 330);
    EXPECT_EQ(form.Image2.Top(), 175);
}

TEST_F(NavigationTest, PanelResizeShowsOncePerChangedSideWithoutReading)
{
    MakeData({{"Splashscreen.rzz", 50, 40, "png"}});
    WaitUntilSettled(data.Path());
    TForm1 form(data.Path());
    ShowNormal(form, 800, 600);
    form.Store().Loader().Ahead().WaitUntilIdle();
    const TPictureCache& cache = form.Store().Cache();
    OpenCounter opens(data.Path());
    const int shows = cache.Shows();
    const int decodes = cache.Decodes();

    form.Widget()->resize(900, 700);  // the panel's width and height both change
    form.WaitUntilShown();
    EXPECT_EQ(cache.Shows(), shows + 2);

    form.FormResize(&form);  // the same size again: nothing changes, nothing is shown again
    EXPECT_EQ(cache.Shows(), shows + 2);

    form.Widget()->resize(900, 650);  // only the height changes
    form.WaitUntilShown();
    EXPECT_EQ(cache.Shows(), shows + 3);
    // Each show looked at the unchanged file and found its picture kept.
    EXPECT_EQ(opens.Take(), 0);
    EXPECT_EQ(cache.Decodes(), decodes);
    EXPECT_EQ(ShownSize(form), (std::pair{50, 40}));
}

TEST_F(NavigationTest, AnUnreadablePictureKeepsThePreviousOneFittedAnew)
{
    MakeData({{"Splashscreen.rzz", 1000, 500, "png"}});
    WriteFile(data.Path() + "broken.rzz", std::vector<std::uint8_t>(64, 0x5A));
    ErrorRecorder errors;
    TForm1 form(data.Path());
    ShowNormal(form, 800, 600);
    form.btnNextClick(&form.btnNext);
    form.WaitUntilShown();
    EXPECT_EQ(form.Pictures().Get(form.Current()), data.Path() + "broken.rzz");
    EXPECT_EQ(ShownSize(form), (std::pair{1000, 500}));
    EXPECT_EQ(form.Image2.Width(), 748);
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(NavigationTest, AFileTooShortIsReportedAndTheIndexHasMoved)
{
    MakeData({{"Splashscreen.rzz", 50, 40, "png"}});
    WriteFile(data.Path() + "short.rzz", {1, 2, 3, 4, 5});
    ErrorRecorder errors;
    TForm1 form(data.Path());
    ShowNormal(form, 800, 600);
    QTest::mouseClick(form.btnNext.Widget(), Qt::LeftButton);
    form.WaitUntilShown();
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_NE(errors.errors[0].message.find("Read beyond end of file"), std::string::npos);
    EXPECT_EQ(form.Current(), 1);
    EXPECT_EQ(ShownSize(form), (std::pair{50, 40}));
    EXPECT_EQ(ReadFile(data.Path() + "short.rzz"), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}
