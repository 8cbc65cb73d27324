// Bursts of clicks while pictures decode slowly: the clicks move the current index at once, the window
// goes on answering, a show that later clicks overtake is dropped (its result and its errors alike), and
// the picture shown once the clicks stop is the one the index names.
#include "app/UMain.h"
#include "platform/window/Application.h"

#include "ErrorRecorder.h"
#include "PictureFixtures.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kPictures = 10;

// Holds the loader's show reads until opened: a decode that takes as long as the test wants. A rig
// that never opens it fails the test after ten seconds instead of hanging it.
class ReadGate {
public:
    void Pass(const std::string& P)
    {
        std::unique_lock lock(mutex_);
        reads_.push_back(P);
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
    }
    void Open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool WaitForReads(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return reads_.size() >= count; });
    }
    std::vector<std::string> Reads()
    {
        const std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> reads_;
    bool open_ = false;
};

// Ten pictures, p0 to p9, each of its own width, so that the view tells which is on show. The store
// keeps no picture at all (a budget of one byte), so nothing is read ahead and every show decodes.
class BurstTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < kPictures; ++i)
            WriteFile(PathOf(i), Picture(i));
    }

    std::string PathOf(int i) const { return data.Path() + "p" + std::to_string(i) + ".rzz"; }

    static int WidthOf(int i) { return 20 + 3 * i; }

    static const std::vector<std::uint8_t>& Picture(int i)
    {
        static std::map<int, std::vector<std::uint8_t>> made;  // ImageMagick takes a while to start
        auto found = made.find(i);
        if (found == made.end())
            found = made.emplace(i, Concealed(MakePicture(WidthOf(i), 16, "png"))).first;
        return found->second;
    }

    // The number i of the picture p<i> on show, told by its width; -1 for none of them.
    static int ShownIndex(const TForm1& form)
    {
        for (int i = 0; i < kPictures; ++i)
            if (form.Image2.Picture().Width() == WidthOf(i))
                return i;
        return -1;
    }

    // The picture number (p<i>) at index k of the collection.
    int PictureAt(const TForm1& form, int k) const
    {
        for (int i = 0; i < kPictures; ++i)
            if (form.Pictures().Get(k) == PathOf(i))
                return i;
        return -1;
    }

    TempFolder data;
    TPictureStore store{1};
    ReadGate gate;
};

struct BurstCase {
    const char* title;
    const char* clicks;  // 'N' for Next, 'B' for Back
    std::size_t reads;   // the first click's, under way, and the last one's when it is another file
};

void PrintTo(const BurstCase& c, std::ostream* out) { *out << c.title; }

class Bursts : public BurstTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(Bursts, ShowThePictureTheLastClickNamesWithAtMostOneDecodeBeyondIt)
{
    const BurstCase& c = GetParam();
    ErrorRecorder errors;
    TForm1 form(data.Path(), store);
    ASSERT_EQ(form.Pictures().Count(), kPictures);
    const int start = PictureAt(form, 0);
    ASSERT_EQ(ShownIndex(form), start);  // the show at creation is there at once
    form.Store().Loader().Shows().SetBeforeRead([this](const std::string& P) { gate.Pass(P); });
    const int decodesBefore = store.Cache().Decodes();

    int expected = 0;
    for (const char* click = c.clicks; *click != '\0'; ++click) {
        if (*click == 'N') {
            form.btnNextClick(&form.btnNext);
            expected = (expected + 1) % kPictures;
        } else {
            form.btnBackClick(&form.btnBack);
            expected = (expected + kPictures - 1) % kPictures;
        }
        EXPECT_EQ(form.Current(), expected) << "each click moves the index at once";
        if (click == c.clicks) {
            ASSERT_TRUE(gate.WaitForReads(1));  // the first click's read is under way and held
        }
    }
    EXPECT_EQ(ShownIndex(form), start) << "nothing shows while the first read is held";
    EXPECT_TRUE(form.ShowPending());

    gate.Open();
    form.WaitUntilShown();
    EXPECT_EQ(form.Current(), expected);
    EXPECT_EQ(ShownIndex(form), PictureAt(form, expected));
    EXPECT_FALSE(form.ShowPending());
    // The first click's read was under way; every later click but the last was overtaken unread.
    const std::vector<std::string> reads = gate.Reads();
    EXPECT_EQ(reads.size(), c.reads);
    EXPECT_EQ(reads.back(), form.Pictures().Get(expected));
    EXPECT_LE(store.Cache().Decodes() - decodesBefore, 2);
    EXPECT_TRUE(errors.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, Bursts,
    ::testing::Values(BurstCase{"SevenNext", "NNNNNNN", 2}, BurstCase{"NextPastTheEnd", "NNNNNNNNNNNNN", 2},
                      BurstCase{"BackPastTheStart", "BBBB", 2}, BurstCase{"BackAndNextMixed", "NNNBNNBBBNN", 2},
                      BurstCase{"BackToTheReadUnderWay", "NNB", 1}, BurstCase{"NextThenBackHome", "NB", 2},
                      BurstCase{"NextPastTheEndToTheFirstRead", "NNNNNNNNNNN", 1}),
    [](const ::testing::TestParamInfo<BurstCase>& row) { return std::string(row.param.title); });

TEST_F(BurstTest, AnErrorIsRaisedForTheLastPictureOfABurstAndNoneForThoseClickedPast)
{
    ErrorRecorder errors;
    TForm1 form(data.Path(), store);
    const int start = PictureAt(form, 0);
    // Too short to read: the picture read under way (index 1), one clicked past (2) and the last (4).
    for (const int k : {1, 2, 4})
        WriteFile(form.Pictures().Get(k), {1, 2, 3, 4, 5});
    form.Store().Loader().Shows().SetBeforeRead([this](const std::string& P) { gate.Pass(P); });
    form.btnNextClick(&form.btnNext);
    ASSERT_TRUE(gate.WaitForReads(1));  // index 1 is read, and held
    for (int i = 0; i < 3; ++i)
        form.btnNextClick(&form.btnNext);
    gate.Open();
    form.WaitUntilShown();
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_EQ(errors.errors[0].message, form.Pictures().Get(4) + ": Read beyond end of file");
    EXPECT_EQ(form.Current(), 4);
    EXPECT_EQ(ShownIndex(form), start) << "the picture before stays on show";

    // A burst whose last picture reads well shows no box for the short one it went past.
    form.Store().Loader().Shows().SetBeforeRead({});
    form.btnNextClick(&form.btnNext);
    form.btnBackClick(&form.btnBack);
    form.btnBackClick(&form.btnBack);
    form.WaitUntilShown();
    EXPECT_EQ(form.Current(), 3);
    EXPECT_EQ(ShownIndex(form), PictureAt(form, 3));
    EXPECT_EQ(errors.errors.size(), 1u) << errors.errors.back().message;
}

TEST_F(BurstTest, TheWindowAnswersWhileAPictureDecodes)
{
    TForm1 form(data.Path(), store);
    form.SetWindowState(TWindowState::wsNormal);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    form.WaitUntilShown();
    form.Store().Loader().Shows().SetBeforeRead([this](const std::string& P) { gate.Pass(P); });

    QTest::mouseClick(form.btnNext.Widget(), Qt::LeftButton);
    ASSERT_TRUE(gate.WaitForReads(1));
    bool fired = false;
    QTimer::singleShot(1, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; })) << "a timer fires while the read is held";
    QTest::mouseClick(form.btnNext.Widget(), Qt::LeftButton);
    EXPECT_EQ(form.Current(), 2) << "a click is taken while the read is held";
    EXPECT_TRUE(form.ShowPending());
    EXPECT_EQ(gate.Reads().size(), 1u);

    gate.Open();
    form.WaitUntilShown();
    EXPECT_EQ(ShownIndex(form), PictureAt(form, 2));
}

// The window goes while its show is read, and the result is handed over after it has gone: nothing
// runs on the window that is gone (the sanitizer build sees any use of it).
TEST_F(BurstTest, AWindowClosedWhileItsPictureIsReadIsLeftAlone)
{
    ErrorRecorder errors;
    {
        TForm1 form(data.Path(), store);
        WriteFile(form.Pictures().Get(1), {1, 2, 3});  // its show would raise
        form.Store().Loader().Shows().SetBeforeRead([this](const std::string& P) { gate.Pass(P); });
        form.btnNextClick(&form.btnNext);
        ASSERT_TRUE(gate.WaitForReads(1));
        gate.Open();
        form.Store().Loader().Shows().WaitUntilIdle();  // the result is posted, not yet handled
    }
    Application().ProcessMessages();
    EXPECT_TRUE(errors.errors.empty());
}

}  // namespace
