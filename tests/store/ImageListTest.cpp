// The picture collection built from a data folder: which files are taken in by renaming, which are
// listed, and in what order.
#include "TestFiles.h"

#include "platform/files/FileSystem.h"
#include "store/ImageList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace {

enum class Kind { File, Folder };

struct Entry {
    std::string name;
    std::string finalName;  // its name once the collection has been built
    Kind kind = Kind::File;
};

struct CollectionCase {
    const char* title;
    std::vector<Entry> entries;
    std::set<std::string> listed;  // the names the collection holds
    bool splashFirst = false;      // index 0 must be "Splashscreen.rzz"
    // A name that must not come first in the directory's order, so that whether it is moved to the
    // front or left in place makes a difference; filler pictures are added until it is not.
    std::string notFirstInDirectory;
};

// Failure messages name the row rather than dumping its bytes.
void PrintTo(const CollectionCase& c, std::ostream* out) { *out << c.title; }

// Each file holds bytes of its own, so that a file moved over another would show.
Bytes ContentOf(const std::string& name) { return Bytes(name.begin(), name.end()); }

bool IsConcealedName(const std::string& name) { return MatchesMask(name, "*.rzz"); }

std::string FirstConcealedInDirectory(const std::string& folder)
{
    for (const std::string& name : DirectoryOrder(folder))
        if (IsConcealedName(name))
            return name;
    return {};
}

class ImageListTest : public ::testing::TestWithParam<CollectionCase> {};

TEST_P(ImageListTest, TakesInListsAndOrders)
{
    CollectionCase c = GetParam();
    TempFolder folder;
    for (const Entry& entry : c.entries) {
        if (entry.kind == Kind::Folder)
            MakeFolder(folder.Path() + entry.name);
        else
            WriteFile(folder.Path() + entry.name, ContentOf(entry.name));
    }
    if (!c.notFirstInDirectory.empty()) {
        for (int i = 0; FirstConcealedInDirectory(folder.Path()) == c.notFirstInDirectory; ++i) {
            ASSERT_LT(i, 64) << "the directory keeps listing " << c.notFirstInDirectory << " first";
            const std::string filler = "filler-" + std::to_string(i) + ".rzz";
            WriteFile(folder.Path() + filler, ContentOf(filler));
            c.entries.push_back({filler, filler});
            c.listed.insert(filler);
        }
    }

    const TImageList pictures(folder.Path());

    // The files bear their new names and kept their bytes.
    std::vector<std::string> finalNames;
    for (const Entry& entry : c.entries) {
        finalNames.push_back(entry.finalName);
        if (entry.kind == Kind::File) {
            EXPECT_EQ(ReadFile(folder.Path() + entry.finalName), ContentOf(entry.name)) << entry.finalName;
        }
    }
    std::sort(finalNames.begin(), finalNames.end());
    EXPECT_EQ(SortedNames(folder.Path()), finalNames);

    // The splash picture first, then the others in the directory's order.
    std::vector<std::string> expected;
    if (c.splashFirst)
        expected.push_back(folder.Path() + "Splashscreen.rzz");
    for (const std::string& name : DirectoryOrder(folder.Path()))
        if (c.listed.count(name) != 0 && !(c.splashFirst && name == "Splashscreen.rzz"))
            expected.push_back(folder.Path() + name);
    std::vector<std::string> actual;
    for (int i = 0; i < pictures.Count(); ++i)
        actual.push_back(pictures.Get(i));
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ImageListTest,
    ::testing::Values(
        CollectionCase{"GifAndPngTakenInSplashFirst",
                       {{"a.gif", "a.rzz"}, {"b.PNG", "b.rzz"}, {"Splashscreen.rzz", "Splashscreen.rzz"}},
                       {"a.rzz", "b.rzz", "Splashscreen.rzz"},
                       true,
                       ""},
        CollectionCase{"SplashMovedToTheFront",
                       {{"c.rzz", "c.rzz"}, {"Splashscreen.rzz", "Splashscreen.rzz"}, {"d.rzz", "d.rzz"}},
                       {"c.rzz", "d.rzz", "Splashscreen.rzz"},
                       true,
                       "Splashscreen.rzz"},
        CollectionCase{"LowerCaseSplashIsAnOrdinaryPicture",
                       {{"splashscreen.rzz", "splashscreen.rzz"}, {"e.rzz", "e.rzz"}},
                       {"splashscreen.rzz", "e.rzz"},
                       false,
                       "splashscreen.rzz"},
        CollectionCase{
            "GifBesideItsRzzKeepsItsNameAndStaysOut", {{"x.gif", "x.gif"}, {"x.rzz", "x.rzz"}}, {"x.rzz"}, false, ""},
        CollectionCase{"FoldersAreTakenInAndListed",
                       {{"y.rzz", "y.rzz", Kind::Folder}, {"z.gif", "z.rzz", Kind::Folder}},
                       {"y.rzz", "z.rzz"},
                       false,
                       ""},
        CollectionCase{"JpegAndOtherFilesLeftAlone",
                       {{"c.jpg", "c.jpg"}, {"notes.txt", "notes.txt"}, {"gif", "gif"}, {"p.png.bak", "p.png.bak"}},
                       {},
                       false,
                       ""},
        CollectionCase{"ExtensionsMatchInAnyLetterCase",
                       {{"cat.png", "cat.rzz"}, {"DOG.GIF", "DOG.rzz"}, {"e.Rzz", "e.Rzz"}, {"x.gif.png", "x.gif.rzz"}},
                       {"cat.rzz", "DOG.rzz", "e.Rzz", "x.gif.rzz"},
                       false,
                       ""},
        CollectionCase{"HiddenAndOddByteNames",
                       {{".h.gif", ".h.rzz"},
                        {"\xff\xfe.png", "\xff\xfe.rzz"},
                        {"\xc3\xa9t\xc3\xa9.rzz", "\xc3\xa9t\xc3\xa9.rzz"}},
                       {".h.rzz", "\xff\xfe.rzz", "\xc3\xa9t\xc3\xa9.rzz"},
                       false,
                       ""}),
    [](const ::testing::TestParamInfo<CollectionCase>& row) { return std::string(row.param.title); });

TEST(ImageList, MissingDataFolderGivesAnEmptyCollection)
{
    TempFolder folder;
    const std::string data = folder.Path() + "Data/";
    const TImageList pictures(data);
    EXPECT_EQ(pictures.Count(), 0);
    EXPECT_FALSE(Exists(data));
}

}  // namespace
