// frimble-pictures add: which files become concealed pictures in the Data folder, under which names,
// and what it says about those it refuses. Data must end up holding exactly what it held before plus
// the new pictures: nothing replaced, nothing half-written, no temporary file left.
#include "ToolRun.h"

#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// Pairs a name that must newly appear in Data with the input in in/ whose concealed bytes it must
// hold; the test reads that input back and conceals it to build the expected contents.
struct Added {
    std::string name;   // in Data
    std::string input;  // in in/
};

// One run of add: what Data holds before it, the inputs and options given, and the exit status,
// output lines and new Data entries the run must produce.
struct AddCase {
    const char* title;
    std::vector<Entry> data;    // Data before the command
    std::vector<Entry> inputs;  // made in in/ and passed as in/NAME, in this order
    // Inserted after "--data Data" and before the input paths, so an option such as --splash
    // applies to every input of the run.
    std::vector<std::string> options;
    // 1 whenever any input is refused, even when others are added, as in the case with one bad
    // file among good ones.
    int exitCode;
    // Only these names may be new in Data; any other new, changed or missing entry makes the
    // snapshot comparison fail.
    std::vector<Added> added;
    std::vector<std::string> out;
    std::vector<std::string> err;
};

// Google Test finds this PrintTo by argument-dependent lookup and uses it to name a failing
// parameter, so a failure report shows the case's title rather than a dump of its fields.
void PrintTo(const AddCase& c, std::ostream* out) { *out << c.title; }

// Each case sets the scene and the expected result. For example, in "two inputs for one name"
// cat.png and cat.gif both map to cat.rzz: the first on the command line is added, the second is
// refused as a clash, and the run exits 1. In "a folder named x.rzz takes the name" a folder, not
// a file, already holds the name and still counts as a clash.
const std::vector<AddCase> kAddCases = {
    {"a PNG",
     {},
     {{"cat.png", Kind::Png}},
     {},
     0,
     {{"cat.rzz", "cat.png"}},
     {"in/cat.png: added as Data/cat.rzz (PNG, 40 x 30)"},
     {}},
    {"a GIF",
     {},
     {{"dog.gif", Kind::Gif}},
     {},
     0,
     {{"dog.rzz", "dog.gif"}},
     {"in/dog.gif: added as Data/dog.rzz (GIF, 24 x 18)"},
     {}},
    {"a JPEG",
     {},
     {{"owl.jpg", Kind::Jpg}},
     {},
     0,
     {{"owl.rzz", "owl.jpg"}},
     {"in/owl.jpg: added as Data/owl.rzz (JPEG, 32 x 20)"},
     {}},
    {"the last extension of a dotted name is replaced",
     {},
     {{"my.owl.jpeg", Kind::Jpg}},
     {},
     0,
     {{"my.owl.rzz", "my.owl.jpeg"}},
     {"in/my.owl.jpeg: added as Data/my.owl.rzz (JPEG, 32 x 20)"},
     {}},
    {"the content decides, not the extension",
     {},
     {{"photo.png", Kind::Jpg}},
     {},
     0,
     {{"photo.rzz", "photo.png"}},
     {"in/photo.png: added as Data/photo.rzz (JPEG, 32 x 20)"},
     {}},
    {"beside pictures already there",
     {{"old.rzz", Kind::ConcealedGif}},
     {{"cat.png", Kind::Png}},
     {},
     0,
     {{"cat.rzz", "cat.png"}},
     {"in/cat.png: added as Data/cat.rzz (PNG, 40 x 30)"},
     {}},
    {"as the splash picture",
     {},
     {{"new.png", Kind::Png}},
     {"--splash"},
     0,
     {{"Splashscreen.rzz", "new.png"}},
     {"in/new.png: added as Data/Splashscreen.rzz (PNG, 40 x 30)"},
     {}},
    {"name clash",
     {{"cat.rzz", Kind::ConcealedGif}},
     {{"cat.png", Kind::Png}},
     {},
     1,
     {},
     {},
     {"frimble-pictures: in/cat.png: Data/cat.rzz already exists, and is never replaced"}},
    {"a folder named x.rzz takes the name",
     {{"cat.rzz", Kind::Folder}},
     {{"cat.png", Kind::Png}},
     {},
     1,
     {},
     {},
     {"frimble-pictures: in/cat.png: Data/cat.rzz already exists, and is never replaced"}},
    {"--splash when a splash exists",
     {{"Splashscreen.rzz", Kind::ConcealedJpg}},
     {{"new.png", Kind::Png}},
     {"--splash"},
     1,
     {},
     {},
     {"frimble-pictures: in/new.png: Data/Splashscreen.rzz already exists, and is never replaced"}},
    {"two inputs for one name: the first wins",
     {},
     {{"cat.png", Kind::Png}, {"cat.gif", Kind::Gif}},
     {},
     1,
     {{"cat.rzz", "cat.png"}},
     {"in/cat.png: added as Data/cat.rzz (PNG, 40 x 30)"},
     {"frimble-pictures: in/cat.gif: Data/cat.rzz already exists, and is never replaced"}},
    {"damaged",
     {},
     {{"cut.png", Kind::DamagedPng}},
     {},
     1,
     {},
     {},
     {"frimble-pictures: in/cut.png: damaged: PNG: cannot read the pixels: ..."}},
    {"already concealed",
     {},
     {{"x.rzz", Kind::ConcealedPng}},
     {},
     1,
     {},
     {},
     {"frimble-pictures: in/x.rzz: already concealed: copy it into the collection as it is, with: cp -n in/x.rzz "
      "Data/x.rzz"}},
    {"a file under 11 bytes",
     {},
     {{"tiny.png", Kind::Tiny}},
     {},
     1,
     {},
     {},
     {"frimble-pictures: in/tiny.png: too short: 10 bytes, where a picture file has at least 11"}},
    {"an empty file",
     {},
     {{"empty.gif", Kind::Empty}},
     {},
     1,
     {},
     {},
     {"frimble-pictures: in/empty.gif: too short: 0 bytes, where a picture file has at least 11"}},
    {"not a picture",
     {},
     {{"notes.txt", Kind::Text}},
     {},
     1,
     {},
     {},
     {"frimble-pictures: in/notes.txt: not a PNG, GIF or JPEG picture"}},
    {"a folder",
     {},
     {{"pictures.png", Kind::Folder}},
     {},
     1,
     {},
     {},
     {"frimble-pictures: in/pictures.png: cannot read: Is a directory"}},
    {"a missing file",
     {},
     {{"gone.png", Kind::Missing}},
     {},
     1,
     {},
     {},
     {"frimble-pictures: in/gone.png: cannot open: No such file or directory"}},
    {"one bad among good ones: the good ones are added",
     {},
     {{"cat.png", Kind::Png}, {"tiny.png", Kind::Tiny}, {"dog.gif", Kind::Gif}},
     {},
     1,
     {{"cat.rzz", "cat.png"}, {"dog.rzz", "dog.gif"}},
     {"in/cat.png: added as Data/cat.rzz (PNG, 40 x 30)", "in/dog.gif: added as Data/dog.rzz (GIF, 24 x 18)"},
     {"frimble-pictures: in/tiny.png: too short: 10 bytes, where a picture file has at least 11"}},
};

class AddTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddTest, WritesConcealedCopiesAndNeverReplaces)
{
    // The case under test; it lives in the parameter list for the whole suite, so the reference
    // stays valid.
    const AddCase& c = GetParam();
    TempFolder work;
    // The concatenations here assume Path() ends in a separator; data keeps a trailing slash so
    // entry names can be appended directly.
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(work.Path() + "in");
    // Both folders must exist before MakeAll fills them; Data gets its starting entries and in/
    // gets the inputs.
    MakeAll(data, c.data);
    MakeAll(work.Path() + "in/", c.inputs);
    // Taken after the inputs are made but before the run, so the expected map begins as Data's
    // exact prior contents and only the added pictures are put in on top.
    std::map<std::string, Bytes> expected = Snapshot(data);

    // The tool runs with work as its folder, so the relative paths "Data" and "in/NAME" resolve
    // inside the temporary folder.
    std::vector<std::string> arguments = {"add", "--data", "Data"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // Inputs are passed in the case's order; "the first wins" depends on that order.
    for (const Entry& input : c.inputs)
        arguments.push_back("in/" + input.name);
    const ToolResult result = RunTool(work.Path(), arguments);

    EXPECT_EQ(result.exitCode, c.exitCode);
    ExpectLines(result.out, c.out, "standard output");
    ExpectLines(result.err, c.err, "standard error");
    // Each expected picture is the concealed form of its input as it now lies in in/; the cases
    // never name an entry Data already held, so nothing there is overwritten in the map.
    for (const Added& added : c.added)
        expected[added.name] = Concealed(ReadFile(work.Path() + "in/" + added.input));
    // Comparing whole maps also catches a leftover temporary file, a half-written picture or a
    // replaced one, since each shows up as an extra or changed entry.
    EXPECT_EQ(Snapshot(data), expected) << "Data must hold what it held, plus the new pictures only";
}

INSTANTIATE_TEST_SUITE_P(Cases, AddTest, ::testing::ValuesIn(kAddCases));

// A concealed picture that is in the Data folder already needs nothing, or only its .rzz name.
TEST(AddConcealed, InTheFolderAlreadyItSaysWhatIsLeftToDo)
{
    TempFolder work;
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    // x.rzz already has a name the collection lists, while y.bak is concealed but lies under an
    // extension the program does not list.
    MakeAll(data, {{"x.rzz", Kind::ConcealedPng}, {"y.bak", Kind::ConcealedGif}});
    const std::map<std::string, Bytes> before = Snapshot(data);

    // The inputs are paths inside Data itself, so add must recognise them as already in place
    // rather than write copies.
    const ToolResult result = RunTool(work.Path(), {"add", "--data", "Data", "Data/x.rzz", "Data/y.bak"});
    // Both files are refused with a hint, so the run exits 1 though nothing is wrong with either
    // picture.
    EXPECT_EQ(result.exitCode, 1);
    ExpectLines(result.err,
                {"frimble-pictures: Data/x.rzz: already concealed, and in the collection: nothing to add",
                 "frimble-pictures: Data/y.bak: already concealed, and in the Data folder under a name the program "
                 "does not list; rename it with: mv -n Data/y.bak Data/y.rzz"},
                "standard error");
    // The hint for y.bak names an mv command, but add itself must neither run it nor change
    // anything.
    EXPECT_EQ(Snapshot(data), before);
}

// The folder is asked once, before any picture is read, and named plainly.
TEST(AddFolder, ReadOnlyDataFolderIsNamedWithTheReason)
{
    // The test needs an unprivileged user, because root passes permission bits and would be able
    // to write into a 0555 folder.
    if (!NobodyCanRunTheTool())
        GTEST_SKIP() << "the unprivileged user cannot reach the built tool";
    TempFolder work;
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    // The input lies in work, not in in/, so the only thing that can fail is writing into Data.
    Make(work.Path(), {"cat.png", Kind::Png});
    Make(data, {"old.rzz", Kind::ConcealedPng});
    // Everyone must be able to reach work and read cat.png; the folder's mode is then set to 0555,
    // which takes write permission away from every user, including its owner.
    OpenToEveryone(work.Path());
    ::chmod(data.c_str(), 0555);  // as installed for all users: nobody may write here

    const ToolResult result = RunTool(work.Path(), {"add", "--data", "Data", "cat.png"}, RunAs::Nobody);

    EXPECT_EQ(result.exitCode, 1);
    ExpectLines(result.err, {"frimble-pictures: Data: cannot write here: Permission denied"}, "standard error");
    // Nothing on standard output: the folder is refused before any picture is read, so no "added
    // as" line may appear.
    EXPECT_TRUE(result.out.empty());
    // Data still holds only the picture it started with: no new file and no temporary left behind.
    EXPECT_EQ(SortedNames(data), std::vector<std::string>{"old.rzz"});
}

TEST(AddFolder, MissingDataFolderIsNotMade)
{
    TempFolder work;
    Make(work.Path(), {"cat.png", Kind::Png});
    // NoData is never created, so the folder check fails with the system's reason.
    const ToolResult result = RunTool(work.Path(), {"add", "--data", "NoData", "cat.png"});
    EXPECT_EQ(result.exitCode, 1);
    ExpectLines(result.err, {"frimble-pictures: NoData: cannot write here: No such file or directory"},
                "standard error");
    // The tool must report the missing folder, not create it.
    EXPECT_FALSE(std::filesystem::exists(work.Path() + "NoData"));
}

// Without --data the pictures go into the Data folder beside the program, as the program reads them.
TEST(AddFolder, DefaultIsTheDataFolderBesideTheProgram)
{
    TempFolder install;
    // bin/Data is made beside where the copy of the program will go; no --data is given, so this
    // is the only folder the picture can land in.
    std::filesystem::create_directories(install.Path() + "bin/Data");
    const std::string program = install.Path() + "bin/frimble-pictures";
    // A copy of the built tool is placed in bin, so the tool's own location, not the folder it
    // runs in, has to decide where Data is.
    std::filesystem::copy_file(FRIMBLE_PICTURES, program);
    Make(install.Path(), {"cat.png", Kind::Png});

    // It runs from install, one level above bin, so a default taken from the working folder would
    // look for install/Data and miss.
    const ToolResult result = RunTool(install.Path(), {"add", "cat.png"}, RunAs::Me, program);

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(SortedNames(install.Path() + "bin/Data"), std::vector<std::string>{"cat.rzz"});
    // The result is compared with the concealed fixture bytes directly, independent of the input
    // file.
    EXPECT_EQ(ReadFile(install.Path() + "bin/Data/cat.rzz"), Concealed(BytesOf(Kind::Png)));
}

// A picture added for everyone is readable by everyone the umask allows, not private to its maker.
TEST(AddFolder, NewPictureHasTheUsualPermissions)
{
    TempFolder work;
    std::filesystem::create_directories(work.Path() + "Data");
    Make(work.Path(), {"cat.png", Kind::Png});
    // Child processes inherit the umask, so the tool runs under 022; the previous mask is put back
    // right after the run so later tests keep it.
    const mode_t previous = ::umask(022);
    const ToolResult result = RunTool(work.Path(), {"add", "--data", "Data", "cat.png"});
    ::umask(previous);
    ASSERT_EQ(result.exitCode, 0);
    // Zero-initialised so no leftover field values remain if stat fails.
    struct stat info {};
    ASSERT_EQ(::stat((work.Path() + "Data/cat.rzz").c_str(), &info), 0);
    // Mode 0666 under umask 022 gives 0644: read and write for the owner, read for everyone else;
    // a file made private, 0600, would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

}  // namespace
