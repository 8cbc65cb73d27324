// frimble-pictures check: what the program will show from a Data folder and why each other file will
// not, with the exit status that says whether all will show; and that checking changes nothing.
#include "ToolRun.h"

#include "PictureFixtures.h"
#include "store/ImageList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One run of check: the Data folder's entries, the exit status, and the lines expected on each
// stream.
struct CheckCase {
    const char* title;
    std::vector<Entry> data;
    // 1 as soon as any entry will not show; entries the program passes over, such as a text file
    // without .rzz or a plain folder, leave it 0.
    int exitCode;
    std::vector<std::string> out;  // listed pictures without their numbers: the order has its own test
    // Exact lines, in order; a line of the form "Data/NAME: will not show: ..." explains one entry
    // each.
    std::vector<std::string> err;
};

// Lets Google Test name a failing case by its title alone.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.title; }

// Printed only when at least one picture will show; a folder where nothing shows goes straight to
// the count line.
constexpr const char* kShowHeading = "The program will show, in this order:";
// Printed before the show heading when some .gif or .png file would be renamed to .rzz at the
// program's next start.
constexpr const char* kRenameHeading = "At its next start the program will rename:";

// For example, in "a .gif and a .png of one name" both a.gif and a.png want a.rzz: a.gif is taken
// in first and listed as "a.rzz GIF, 24 x 18 (now a.gif)", since check renames nothing and the
// file still carries its old name, while a.png is refused because a.rzz is then taken. "BIG.PNG"
// shows that the extension matches in any letter case while the base name keeps its letters.
const std::vector<CheckCase> kCheckCases = {
    {"every format shows",
     {{"Splashscreen.rzz", Kind::ConcealedPng}, {"cat.rzz", Kind::ConcealedGif}, {"owl.rzz", Kind::ConcealedJpg}},
     0,
     {kShowHeading, "Splashscreen.rzz PNG, 40 x 30", "cat.rzz GIF, 24 x 18", "owl.rzz JPEG, 32 x 20",
      "3 pictures will show."},
     {}},
    {"an empty folder", {}, 0, {"No pictures: the program will show none."}, {}},
    {"files and folders that are no pictures are named as passed over",
     {{"cat.rzz", Kind::ConcealedPng}, {"readme.txt", Kind::Text}, {"notes", Kind::Folder}, {"tiny", Kind::Tiny}},
     0,
     {kShowHeading, "cat.rzz PNG, 40 x 30", "Data/readme.txt: not a picture: the program passes it over",
      "Data/notes/: a folder, not a picture: the program passes it over",
      "Data/tiny: not a picture: the program passes it over", "1 picture will show."},
     {}},
    {"a plain picture, with the command that mends it",
     {{"owl.rzz", Kind::Png}},
     1,
     {"0 pictures will show; 1 file will not."},
     {"frimble-pictures: Data/owl.rzz: will not show: a plain PNG picture, not concealed; conceal it with: "
      "frimble-pictures conceal Data/owl.rzz"}},
    {"a name the shell would split is quoted in the command",
     {{"my owl.rzz", Kind::Jpg}},
     1,
     {"0 pictures will show; 1 file will not."},
     {"frimble-pictures: Data/my owl.rzz: will not show: a plain JPEG picture, not concealed; conceal it with: "
      "frimble-pictures conceal 'Data/my owl.rzz'"}},
    {"a file under 11 bytes",
     {{"tiny.rzz", Kind::Tiny}},
     1,
     {"0 pictures will show; 1 file will not."},
     {"frimble-pictures: Data/tiny.rzz: will not show: too short: 10 bytes, where a picture file has at least "
      "11; the program reports \"Read beyond end of file\""}},
    {"an empty file",
     {{"empty.rzz", Kind::Empty}},
     1,
     {"0 pictures will show; 1 file will not."},
     {"frimble-pictures: Data/empty.rzz: will not show: too short: 0 bytes, where a picture file has at least "
      "11; the program reports \"Read beyond end of file\""}},
    {"damaged, with the reader's message",
     {{"cut.rzz", Kind::DamagedConcealedPng}},
     1,
     {"0 pictures will show; 1 file will not."},
     {"frimble-pictures: Data/cut.rzz: will not show: concealed, but damaged: PNG: cannot read the pixels: ..."}},
    {"damaged and never concealed",
     {{"cut.rzz", Kind::DamagedPng}},
     1,
     {"0 pictures will show; 1 file will not."},
     {"frimble-pictures: Data/cut.rzz: will not show: damaged: PNG: cannot read the pixels: ..."}},
    {"not a picture at all",
     {{"notes.rzz", Kind::Text}},
     1,
     {"0 pictures will show; 1 file will not."},
     {"frimble-pictures: Data/notes.rzz: will not show: not a PNG, GIF or JPEG picture"}},
    {"a folder named x.rzz is listed and will not show",
     {{"x.rzz", Kind::Folder}, {"cat.rzz", Kind::ConcealedPng}},
     1,
     {kShowHeading, "cat.rzz PNG, 40 x 30", "1 picture will show; 1 file will not."},
     {"frimble-pictures: Data/x.rzz: will not show: cannot read: Is a directory"}},
    {"a concealed .gif is taken in and shows",
     {{"hen.gif", Kind::ConcealedGif}},
     0,
     {kRenameHeading, "hen.gif -> hen.rzz", kShowHeading, "hen.rzz GIF, 24 x 18 (now hen.gif)", "1 picture will show."},
     {}},
    {"a plain .png is taken in and will not show",
     {{"pig.png", Kind::Png}},
     1,
     {kRenameHeading, "pig.png -> pig.rzz", "0 pictures will show; 1 file will not."},
     {"frimble-pictures: Data/pig.png: will not show: a plain PNG picture, not concealed; conceal it with: "
      "frimble-pictures conceal Data/pig.png"}},
    {"letter case does not keep a picture out",
     {{"BIG.PNG", Kind::ConcealedPng}},
     0,
     {kRenameHeading, "BIG.PNG -> BIG.rzz", kShowHeading, "BIG.rzz PNG, 40 x 30 (now BIG.PNG)", "1 picture will show."},
     {}},
    {"a .gif whose .rzz name is taken stays out",
     {{"hen.gif", Kind::ConcealedGif}, {"hen.rzz", Kind::ConcealedPng}},
     1,
     {kShowHeading, "hen.rzz PNG, 40 x 30", "1 picture will show; 1 file will not."},
     {"frimble-pictures: Data/hen.gif: will not show: the program cannot take it in, because hen.rzz already "
      "exists"}},
    {"a .gif and a .png of one name: the .gif is taken in first",
     {{"a.gif", Kind::ConcealedGif}, {"a.png", Kind::ConcealedPng}},
     1,
     {kRenameHeading, "a.gif -> a.rzz", kShowHeading, "a.rzz GIF, 24 x 18 (now a.gif)",
      "1 picture will show; 1 file will not."},
     {"frimble-pictures: Data/a.png: will not show: the program cannot take it in, because a.rzz already exists"}},
    {"a .jpg is never taken in",
     {{"photo.jpg", Kind::Jpg}},
     1,
     {"0 pictures will show; 1 file will not."},
     {"frimble-pictures: Data/photo.jpg: will not show: the program takes in only .gif and .png files; add it "
      "with: frimble-pictures add --data Data Data/photo.jpg && rm Data/photo.jpg"}},
    {"a concealed picture under another extension",
     {{"cat.bak", Kind::ConcealedPng}},
     1,
     {"0 pictures will show; 1 file will not."},
     {"frimble-pictures: Data/cat.bak: will not show: a concealed picture, but the program lists only names "
      "ending in .rzz; rename it to cat.rzz"}},
    {"a temporary file left by an add that was stopped",
     {{".frimble-pictures-x7Yq2Z.part", Kind::Png}},
     1,
     {"0 pictures will show; 1 file will not."},
     {"frimble-pictures: Data/.frimble-pictures-x7Yq2Z.part: will not show: left over from an add or conceal that "
      "did not finish; it can be removed"}},
};

// The listed pictures without their place numbers.
std::vector<std::string> Unnumbered(std::vector<std::string> lines)
{
    // Compiled once; it strips leading spaces, the place number and ". ", so "   1. cat.rzz PNG,
    // 40 x 30" becomes "cat.rzz PNG, 40 x 30", and lines without that prefix pass through
    // unchanged.
    static const std::regex number(R"(^\s*\d+\. )");
    // The lines are taken by value, so the caller's output is left as it was.
    for (std::string& line : lines)
        line = std::regex_replace(line, number, "");
    return lines;
}

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, ReportsWhatShowsAndWhyTheRestDoesNotAndChangesNothing)
{
    const CheckCase& c = GetParam();
    TempFolder work;
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    MakeAll(data, c.data);
    // Who owns the folder changes some of check's wording, as ReadOnlyFolderAndUnreadableFile
    // shows; an ordinary user's folder keeps these cases' lines the same whether or not the tests
    // run as root.
    OwnedByAnOrdinaryUser(data);
    // Taken before the run so any rename or rewrite by check shows up as a difference.
    const std::map<std::string, Bytes> before = Snapshot(data);

    const ToolResult result = RunTool(work.Path(), {"check", "--data", "Data"});

    EXPECT_EQ(result.exitCode, c.exitCode);
    // Numbers are stripped because these cases fix only the names and details; CheckOrder checks
    // the numbering and order.
    ExpectLines(Unnumbered(result.out), c.out, "standard output");
    ExpectLines(result.err, c.err, "standard error");
    EXPECT_EQ(Snapshot(data), before) << "check must neither rename nor change a file";
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckTest, ::testing::ValuesIn(kCheckCases));

// The listing follows the program's own collection: the splash first, the rest in its order, and a
// "splashscreen.rzz" in other letters is an ordinary picture.
TEST(CheckOrder, ListsInTheProgramsOrder)
{
    // The temporary folder itself serves as Data, passed as ".", so every entry in it must be a
    // listed picture.
    TempFolder data;
    // Names are given out of order and include a lower-case "splashscreen.rzz" that must be
    // treated as an ordinary picture.
    for (const char* name : {"k.rzz", "b.rzz", "Splashscreen.rzz", "z.rzz", "splashscreen.rzz", "a.rzz", "m.rzz"})
        Make(data.Path(), {name, Kind::ConcealedPng});

    const ToolResult result = RunTool(data.Path(), {"check", "--data", "."});
    ASSERT_EQ(result.exitCode, 0);

    std::vector<std::string> listed;
    // Captures the place number and the name; names here contain no spaces, so \S+ takes the whole
    // name.
    static const std::regex entry(R"(^\s*(\d+)\. (\S+) .*)");
    for (const std::string& line : result.out) {
        std::smatch match;
        if (std::regex_match(line, match, entry)) {
            // Numbers must run 1, 2, 3 with no gaps, each one more than the count listed before
            // it.
            EXPECT_EQ(std::stoul(match[1]), listed.size() + 1) << line;
            listed.push_back(match[2]);
        }
    }
    // Every name already ends in .rzz, so building the collection after check renames nothing and
    // its order is the program's own.
    const TImageList collection(data.Path());  // nothing to take in: building it renames nothing
    std::vector<std::string> program;
    // The program's list holds paths; only the file names are compared with the listing.
    for (int i = 0; i < collection.Count(); ++i)
        program.push_back(std::filesystem::path(collection.Get(i)).filename().string());
    EXPECT_EQ(listed, program);
    ASSERT_FALSE(listed.empty());
    // Only the exact "Splashscreen.rzz" goes first; the lower-case one takes an ordinary place.
    EXPECT_EQ(listed.front(), "Splashscreen.rzz");
}

TEST(CheckFolder, MissingFolderWillShowNothing)
{
    TempFolder work;
    // NoData does not exist under work.
    const ToolResult result = RunTool(work.Path(), {"check", "--data", "NoData"});
    EXPECT_EQ(result.exitCode, 1);
    ExpectLines(result.err, {"frimble-pictures: NoData: cannot read the folder: No such file or directory"},
                "standard error");
}

// In a folder installed read-only the program can neither take a file in nor, for a file it may not
// read, show it; check says both, as the user who runs the program sees the folder.
TEST(CheckFolder, ReadOnlyFolderAndUnreadableFile)
{
    // Permission bits must bind the tool's user, which root would pass, so the tool runs as an
    // unprivileged user or the test is skipped.
    if (!NobodyCanRunTheTool())
        GTEST_SKIP() << "the unprivileged user cannot reach the built tool";
    TempFolder work;
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    // Three cases at once: pig.png is concealed but needs a rename, secret.rzz will be made
    // unreadable, and cat.rzz should show.
    MakeAll(data,
            {{"pig.png", Kind::ConcealedPng}, {"secret.rzz", Kind::ConcealedGif}, {"cat.rzz", Kind::ConcealedJpg}});
    OpenToEveryone(work.Path());
    ::chmod((data + "secret.rzz").c_str(), 0);
    ::chmod(data.c_str(), 0555);
    const std::map<std::string, Bytes> before = Snapshot(data);

    // The tool runs as the unprivileged user, so the 0555 folder refuses renames and the mode-0
    // file refuses reading.
    const ToolResult result = RunTool(work.Path(), {"check", "--data", "Data"}, RunAs::Nobody);
    // A folder of root's is an installed collection; one of an ordinary user's refuses only the others.
    const char* kOnlyRootTakesIn =
        "frimble-pictures: Data/pig.png: will not show: only root can rename files in this folder, so the program "
        "takes in a .png or .gif file here only when root runs it; as root, rename it with: "
        "mv -n Data/pig.png Data/pig.rzz";
    // The wording for a folder the tool may not change, when it belongs to an ordinary user.
    const char* kCannotTakeIn =
        "frimble-pictures: Data/pig.png: will not show: the program cannot take it in, "
        "because it cannot rename files here: Permission denied";

    // Two of the three files will not show: pig.png and secret.rzz.
    EXPECT_EQ(result.exitCode, 1);
    ExpectLines(Unnumbered(result.out),
                {kShowHeading, "cat.rzz JPEG, 32 x 20", "1 picture will show; 2 files will not."}, "standard output");
    // The test process made the folder, so it belongs to root exactly when geteuid() is 0; that
    // picks which of the two messages check must give for pig.png.
    ExpectLines(result.err,
                {::geteuid() == 0 ? kOnlyRootTakesIn : kCannotTakeIn,
                 "frimble-pictures: Data/secret.rzz: will not show: cannot open: Permission denied"},
                "standard error");
    EXPECT_EQ(Snapshot(data), before);
}

// A Data folder on a read-only file system (a read-only mount, a squashfs) is no folder that only root
// can write: nothing can be changed in it, so check suggests no command, only the copy that can work.
TEST(CheckFolder, ReadOnlyFileSystemSuggestsNothingThatFails)
{
    // Mounting needs root, and the read-only mount is made inside a private mount namespace
    // through unshare so the rest of the system never sees it.
    if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "a read-only mount in a namespace of its own needs root and unshare";
    TempFolder work;
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    // Four entries: cat.rzz shows, and the other three fail for reasons that elsewhere come with a
    // fixing command.
    MakeAll(data, {{"cat.rzz", Kind::ConcealedJpg},
                   {"pig.png", Kind::ConcealedPng},
                   {"owl.rzz", Kind::Png},
                   {"photo.jpg", Kind::Jpg}});
    ::chmod(data.c_str(), 0755);  // root's, as an installed collection, and read-only besides
    // An absolute path to the tool, because the shell runs in work and the path is spliced into
    // its command line in single quotes.
    const std::string tool = std::filesystem::canonical(FRIMBLE_PICTURES).string();
    // unshare gives the shell its own mount namespace with private propagation; Data is bound onto
    // itself and remounted read-only, then the shell is replaced by check, so the read-only mount
    // ends with that process.
    const ToolResult result =
        RunTool(work.Path(),
                {"--mount", "--propagation", "private", "/bin/sh", "-c",
                 "mount --bind Data Data && mount -o remount,bind,ro Data && exec '" + tool + "' check --data Data"},
                RunAs::Me, "/usr/bin/unshare");

    // Shared ending for every refused file, given in place of a command that could not work on
    // this file system.
    const std::string advice =
        "nothing in this folder can be changed, so it shows only from a copy of the "
        "collection on a file system that can be written";
    EXPECT_EQ(result.exitCode, 1);
    // Three files will not show: pig.png, owl.rzz and photo.jpg.
    ExpectLines(Unnumbered(result.out),
                {kShowHeading, "cat.rzz JPEG, 32 x 20", "1 picture will show; 3 files will not."}, "standard output");
    ExpectLines(
        result.err,
        {"frimble-pictures: Data/pig.png: will not show: the folder is on a read-only file system, where the "
         "program cannot rename it to pig.rzz; " +
             advice,
         "frimble-pictures: Data/owl.rzz: will not show: a plain PNG picture, not concealed; " + advice,
         "frimble-pictures: Data/photo.jpg: will not show: the program takes in only .gif and .png files; " + advice},
        "standard error");
    // Elsewhere each fix is given after "with: "; here no line may offer one.
    for (const std::string& line : result.err)
        EXPECT_EQ(line.find("with: "), std::string::npos) << "no command works here: " << line;
}

}  // namespace
