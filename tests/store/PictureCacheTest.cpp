// Pictures kept decoded between shows: a kept picture is shown only while its file is unchanged, so
// every show is the file as it is then (or the error a fresh read raises); failures are never kept;
// the budget holds, least recently shown out first; the read-ahead fills the cache without
// ever changing a view, and a show waits for its decode under way instead of decoding twice.
#include "Eventually.h"
#include "PictureFixtures.h"
#include "TestFiles.h"

#include "platform/base/Exceptions.h"
#include "platform/window/Form.h"
#include "platform/pixels/Graphic.h"
#include "platform/window/Image.h"
#include "platform/formats/Picture.h"
#include "store/PictureFile.h"
#include "store/PictureStore.h"
#include "store/PictureView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/inotify.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// What a view shows after a show: its picture's reader and size, its transparent display, the error.
struct Outcome {
    std::string format;  // "" when the view holds no picture
    int width = 0;
    int height = 0;
    bool transparent = false;
    std::string error;  // the message raised, "" when none
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << o.format << " " << o.width << "x" << o.height << (o.transparent ? " transparent" : "")
               << (o.error.empty() ? "" : " raised: " + o.error);
}

// Both pictures padded to one length, so that one can take the other's place without the size changing.
Bytes Padded(Bytes bytes, std::size_t length)
{
    bytes.resize(length, 0);
    return bytes;
}

void OverwriteInPlace(const std::string& path, const Bytes& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

void ReplaceByRename(const std::string& path, const Bytes& bytes)
{
    WriteFile(path + ".new", bytes);
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

// The access and modification times of path set to those of before, as `touch -d` would.
void SetTimesBack(const std::string& path, const struct stat& before)
{
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // P is a GIF (its show switches the transparent display on); Q a PNG of another size.
        // Made once: ImageMagick takes a while to start.
        static const Bytes madeFirst = Concealed(MakePicture(30, 20, "gif"));
        static const Bytes madeSecond = Concealed(MakePicture(25, 30, "gif"));
        const std::size_t length = std::max(madeFirst.size(), madeSecond.size());
        first = Padded(madeFirst, length);
        second = Padded(madeSecond, length);
        P = folder.Path() + "p.rzz";
        Q = folder.Path() + "q.rzz";
        WriteFile(P, first);
        WriteFile(Q, Concealed(MakePicture(11, 7, "png")));
        WaitUntilSettled(folder.Path());
    }

    static Outcome Show(const std::string& path, TImage& view, TPictureStore* store)
    {
        Outcome outcome;
        try {
            if (store != nullptr)
                ReadPictureFile(path, view, *store);
            else
                ReadPictureFile(path, view);
        } catch (const EInOutError& e) {
            outcome.error = e.what();
        }
        if (const TGraphic* graphic = view.Picture().Graphic())
            outcome.format = graphic->FormatName();
        outcome.width = view.Picture().Width();
        outcome.height = view.Picture().Height();
        outcome.transparent = view.Transparent();
        return outcome;
    }

    // P shown through the cache, then Q, as a user steps on; P is now kept.
    void ShowPThenQ()
    {
        ASSERT_EQ(Show(P, view, &store), (Outcome{"GIF", 30, 20, true, ""}));
        view.SetTransparent(false);
        ASSERT_EQ(Show(Q, view, &store), (Outcome{"PNG", 11, 7, false, ""}));
        ASSERT_EQ(store.Cache().Count(), 2u);
    }

    TempFolder folder;
    Bytes first, second;
    std::string P, Q;
    TForm form;
    TImage view{&form};
    TPictureStore store;
};

struct ChangeCase {
    const char* title;
    std::function<void(const std::string& P, const Bytes& second)> change;
    Outcome expected;  // what the show of P after the change leaves in the view that showed Q
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.title; }

class FileChangedInTheCache : public PictureCacheTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(FileChangedInTheCache, ShowsTheFileAsItIsNowExactlyAsAFreshReadWould)
{
    const ChangeCase& c = GetParam();
    ShowPThenQ();
    const int decodesBefore = store.Cache().Decodes();
    c.change(P, second);

    // A view that never saw P, in the state the cached view is in now, read without any cache.
    TImage fresh(&form);
    ASSERT_EQ(Show(Q, fresh, nullptr).format, "PNG");
    fresh.SetTransparent(false);
    const Outcome freshRead = Show(P, fresh, nullptr);

    Outcome expected = c.expected;
    if (expected.error == "P")
        expected.error = P + ": Read beyond end of file";
    const Outcome shown = Show(P, view, &store);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shown, freshRead);

    // Shown once more: a picture that failed was not kept, so the same happens again.
    view.SetTransparent(false);
    EXPECT_EQ(Show(P, view, &store), expected);
    if (std::string(c.title) == "Unchanged") {
        EXPECT_EQ(store.Cache().Decodes(), decodesBefore) << "an unchanged file is decoded again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileChangedInTheCache,
    ::testing::Values(ChangeCase{"Unchanged", [](const std::string&, const Bytes&) {}, {"GIF", 30, 20, true, ""}},
                      ChangeCase{"ReplacedByRename",
                                 [](const std::string& P, const Bytes&) {
                                     ReplaceByRename(P, Concealed(MakePicture(40, 25, "png")));
                                 },
                                 {"PNG", 40, 25, false, ""}},
                      ChangeCase{"ReplacedByRenameWithTheSameLengthAndTimes",
                                 [](const std::string& P, const Bytes& second) {
                                     struct stat before {};
                                     ASSERT_EQ(::stat(P.c_str(), &before), 0);
                                     WriteFile(P + ".new", second);
                                     SetTimesBack(P + ".new", before);
                                     ASSERT_EQ(std::rename((P + ".new").c_str(), P.c_str()), 0);
                                 },
                                 {"GIF", 25, 30, true, ""}},
                      ChangeCase{"OverwrittenInPlaceWithTheSameLength",
                                 [](const std::string& P, const Bytes& second) { OverwriteInPlace(P, second); },
                                 {"GIF", 25, 30, true, ""}},
                      ChangeCase{"OverwrittenInPlaceWithItsTimesSetBack",
                                 [](const std::string& P, const Bytes& second) {
                                     struct stat before {};
                                     ASSERT_EQ(::stat(P.c_str(), &before), 0);
                                     OverwriteInPlace(P, second);
                                     SetTimesBack(P, before);
                                 },
                                 {"GIF", 25, 30, true, ""}},
                      ChangeCase{"TruncatedBelowElevenBytes",
                                 [](const std::string& P, const Bytes&) { ASSERT_EQ(::truncate(P.c_str(), 5), 0); },
                                 {"PNG", 11, 7, false, "P"}},
                      ChangeCase{"TruncatedToADamagedLength",
                                 [](const std::string& P, const Bytes& second) {
                                     ASSERT_EQ(::truncate(P.c_str(), static_cast<off_t>(second.size() / 2)), 0);
                                 },
                                 {"PNG", 11, 7, false, ""}},
                      ChangeCase{"Deleted",
                                 [](const std::string& P, const Bytes&) { ASSERT_EQ(::unlink(P.c_str()), 0); },
                                 {"PNG", 11, 7, false, ""}}),
    [](const ::testing::TestParamInfo<ChangeCase>& row) { return std::string(row.param.title); });

TEST_F(PictureCacheTest, AKeptPictureNamesTheViewAsAReadDoes)
{
    ShowPThenQ();
    EXPECT_EQ(view.AccessibleName(), "q");
    const int decodesBefore = store.Cache().Decodes();
    ASSERT_EQ(Show(P, view, &store).format, "GIF");
    EXPECT_EQ(store.Cache().Decodes(), decodesBefore) << "P was not shown from the cache";
    EXPECT_EQ(view.AccessibleName(), "p");
}

TEST_F(PictureCacheTest, AFileThatFailsIsNeverKept)
{
    const std::string shortFile = folder.Path() + "short.rzz";
    const std::string noPicture = folder.Path() + "none.rzz";
    WriteFile(shortFile, {1, 2, 3});
    WriteFile(noPicture, CountingBytes(64));
    WaitUntilSettled(folder.Path());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Show(shortFile, view, &store).error, shortFile + ": Read beyond end of file");
        EXPECT_EQ(Show(noPicture, view, &store).format, "");
    }
    EXPECT_EQ(store.Cache().Count(), 0u);
    EXPECT_EQ(store.Cache().Decodes(), 4);
}

TEST_F(PictureCacheTest, TheBudgetHoldsAndTheLeastRecentlyShownGoesFirst)
{
    std::vector<std::string> paths;
    for (const char* name : {"a.rzz", "b.rzz", "c.rzz", "d.rzz"}) {
        paths.push_back(folder.Path() + name);
        WriteFile(paths.back(), Concealed(MakePicture(40, 40, "png")));
    }
    WaitUntilSettled(folder.Path());
    TPictureStore probe;
    ASSERT_EQ(Show(paths[0], view, &probe).width, 40);
    const std::size_t one = probe.Cache().Bytes();
    ASSERT_GT(one, 0u);

    TPictureStore small(one * 5 / 2);  // room for two
    const auto decodesOf = [&](const std::string& path) {
        const int before = small.Cache().Decodes();
        EXPECT_EQ(Show(path, view, &small).width, 40);
        EXPECT_LE(small.Cache().Bytes(), small.Cache().BudgetBytes());
        return small.Cache().Decodes() - before;
    };
    EXPECT_EQ(decodesOf(paths[0]), 1);
    EXPECT_EQ(decodesOf(paths[1]), 1);
    EXPECT_EQ(decodesOf(paths[2]), 1);  // a goes
    EXPECT_EQ(decodesOf(paths[1]), 0);
    EXPECT_EQ(decodesOf(paths[3]), 1);  // c goes: b was shown after it
    EXPECT_EQ(decodesOf(paths[1]), 0);
    EXPECT_EQ(decodesOf(paths[2]), 1);
    EXPECT_EQ(decodesOf(paths[0]), 1);

    // A picture larger than the whole budget is shown each time but never kept.
    TPictureStore tiny(one / 2);
    EXPECT_EQ(Show(paths[0], view, &tiny).width, 40);
    EXPECT_EQ(Show(paths[0], view, &tiny).width, 40);
    EXPECT_EQ(tiny.Cache().Count(), 0u);
    EXPECT_EQ(tiny.Cache().Decodes(), 2);
}

TEST_F(PictureCacheTest, ThePictureOnShowStaysWhenANeighbourIsReadAhead)
{
    const std::string R = folder.Path() + "r.rzz";
    const std::string S = folder.Path() + "s.rzz";
    WriteFile(R, Concealed(MakePicture(30, 20, "png")));
    WriteFile(S, Concealed(MakePicture(30, 20, "png")));
    WaitUntilSettled(folder.Path());
    TPictureStore probe;
    Show(R, view, &probe);
    TPictureStore one(probe.Cache().Bytes() * 3 / 2);  // room for one such picture
    Show(R, view, &one);
    one.Loader().ReadAhead({S});  // does not fit beside R
    one.Loader().Ahead().WaitUntilIdle();
    const int decodes = one.Cache().Decodes();
    EXPECT_EQ(Show(R, view, &one).width, 30);
    EXPECT_EQ(one.Cache().Decodes(), decodes) << "the picture on show was let go";
}

struct NeighbourCase {
    const char* title;
    const char* format;  // of the neighbour
    int width, height;
    bool fits;  // the budget holds the picture on show and the neighbour, or one byte less
};

void PrintTo(const NeighbourCase& c, std::ostream* out) { *out << c.title; }

class NeighbourBeside : public PictureCacheTest, public ::testing::WithParamInterface<NeighbourCase> {};

// The budget is the picture on show and the neighbour exactly, or one byte short of it: the size learnt
// from the neighbour's header must be the one the reader keeps, or one of the cases fails.
TEST_P(NeighbourBeside, IsReadAheadOnlyWhenItCanBeKeptAndShowsEitherWay)
{
    const NeighbourCase& c = GetParam();
    const std::string S = folder.Path() + "s.rzz";
    WriteFile(S, Concealed(MakePicture(c.width, c.height, c.format)));
    WaitUntilSettled(folder.Path());
    TPictureStore probe;
    ASSERT_EQ(Show(Q, view, &probe).width, 11);
    const std::size_t onShow = probe.Cache().Bytes();
    ASSERT_EQ(Show(S, view, &probe).width, c.width);
    const std::size_t neighbour = probe.Cache().Bytes() - onShow;

    TPictureStore budget(onShow + neighbour - (c.fits ? 0 : 1));
    ASSERT_EQ(Show(Q, view, &budget).width, 11);
    ASSERT_EQ(budget.Cache().Decodes(), 1);
    budget.Loader().ReadAhead({S});
    budget.Loader().Ahead().WaitUntilIdle();
    EXPECT_EQ(budget.Cache().Decodes(), c.fits ? 2 : 1) << "read ahead or not, wrongly";
    EXPECT_EQ(budget.Cache().Count(), c.fits ? 2u : 1u);
    EXPECT_EQ(view.Picture().Width(), 11) << "the read-ahead changed the view";

    const Outcome shown = Show(S, view, &budget);
    EXPECT_EQ(shown.width, c.width);
    EXPECT_EQ(shown.height, c.height);
    EXPECT_EQ(budget.Cache().Decodes(), 2) << "the neighbour was decoded twice, or not at all";
}

INSTANTIATE_TEST_SUITE_P(Budgets, NeighbourBeside,
                         ::testing::Values(NeighbourCase{"PngFits", "png", 41, 23, true},
                                           NeighbourCase{"PngDoesNotFit", "png", 41, 23, false},
                                           NeighbourCase{"GifFits", "gif", 37, 29, true},
                                           NeighbourCase{"GifDoesNotFit", "gif", 37, 29, false},
                                           NeighbourCase{"JpegFits", "jpg", 45, 17, true},
                                           NeighbourCase{"JpegDoesNotFit", "jpg", 45, 17, false}),
                         [](const ::testing::TestParamInfo<NeighbourCase>& row) {
                             return std::string(row.param.title);
                         });

TEST_F(PictureCacheTest, ReadAheadKeepsThePictureAndNeverTouchesAView)
{
    store.Loader().ReadAhead({P, Q});
    store.Loader().Ahead().WaitUntilIdle();
    EXPECT_EQ(store.Cache().Decodes(), 2);
    EXPECT_EQ(view.Picture().Graphic(), nullptr) << "the read-ahead put a picture into a view";
    EXPECT_EQ(Show(Q, view, &store), (Outcome{"PNG", 11, 7, false, ""}));
    EXPECT_EQ(Show(P, view, &store), (Outcome{"GIF", 30, 20, true, ""}));
    EXPECT_EQ(store.Cache().Decodes(), 2);
}

TEST_F(PictureCacheTest, AShowWaitsForTheDecodeUnderWayAndTheFileIsDecodedOnce)
{
    std::atomic<bool> started = false;
    store.Loader().Ahead().SetBeforeRead([&](const std::string&) {
        started = true;
        Eventually([&] { return store.Cache().WaitingNow() > 0; });  // the decode goes on once the show waits
    });
    store.Loader().ReadAhead({P});
    ASSERT_TRUE(Eventually([&] { return started.load(); }));
    EXPECT_EQ(Show(P, view, &store), (Outcome{"GIF", 30, 20, true, ""}));
    EXPECT_EQ(store.Cache().Waits(), 1);
    EXPECT_EQ(store.Cache().Decodes(), 1);
}

TEST_F(PictureCacheTest, AFileChangedWhileItIsReadAheadIsNotKept)
{
    store.Loader().Ahead().SetBeforeRead(
        [&](const std::string& path) { ReplaceByRename(path, Concealed(MakePicture(40, 25, "png"))); });
    store.Loader().ReadAhead({P});
    store.Loader().Ahead().WaitUntilIdle();
    EXPECT_EQ(store.Cache().Count(), 0u);
    EXPECT_EQ(Show(P, view, &store), (Outcome{"PNG", 40, 25, false, ""}));
}

// Exchanges two folders, as a user swapping a twin folder in and out would (renameat2 exchanges both
// names in one step, so each path always names one of the two files).
void ExchangeFolders(const std::string& a, const std::string& b)
{
    ASSERT_EQ(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0) << a;
}

// The data folder is exchanged with a twin between the file's stat and its read, and exchanged back as
// soon as the twin's file has been read (closed): the path names the first file before and after the
// read, but the bytes read are the twin's. The twin's picture must never be kept for the first file.
TEST(FolderExchange, BytesReadFromATwinFolderAreNeverKeptForTheFirstFile)
{
    static const Bytes ours = Concealed(MakePicture(30, 20, "png"));
    static const Bytes twins = Concealed(MakePicture(1600, 1200, "png"));  // slow to decode
    TempFolder root;
    const std::string data = root.Path() + "Data";
    const std::string twin = root.Path() + "Twin";
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(twin.c_str(), 0700), 0);
    const std::string P = data + "/x.rzz";
    WriteFile(P, ours);
    WriteFile(twin + "/x.rzz", twins);
    WaitUntilSettled(data + "/");
    WaitUntilSettled(twin + "/");
    TFileIdentity identity;
    ASSERT_TRUE(FileIdentity(P, identity));

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, twin.c_str(), IN_CLOSE_NOWRITE), 0);  // follows the folder
    std::thread exchangeBack;
    TPictureCache cache;
    ReadPicture(P, TReadPurpose::Show, &cache, [&](const std::string&) {
        ExchangeFolders(data, twin);
        exchangeBack = std::thread([&] {
            alignas(inotify_event) char event[sizeof(inotify_event) + 256];
            if (::read(watch, event, sizeof event) > 0)
                ExchangeFolders(data, twin);
        });
    });
    exchangeBack.join();
    ::close(watch);
    TFileIdentity after;
    ASSERT_TRUE(FileIdentity(P, after));
    ASSERT_EQ(after, identity) << "the path names the first file again";

    EXPECT_FALSE(cache.Holds(P, identity));
    const TDecodedPicture again = ReadPicture(P, TReadPurpose::Show, &cache);
    ASSERT_NE(again.Graphic, nullptr);
    EXPECT_EQ(again.Graphic->Width(), 30);
    EXPECT_EQ(again.Graphic->Height(), 20);
}

}  // namespace
