// frimble-pictures conceal and export: concealing plain pictures where they lie, and writing the plain
// picture back out of a concealed file; both refuse what is not theirs to change and replace nothing
// they should not.
#include "ToolRun.h"

#include "PictureFixtures.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// One run of conceal over a set of files and what it must leave behind: the exit code, the lines
// on each stream, and which names now hold concealed bytes, while every other file keeps its
// bytes.
struct ConcealCase {
    const char* title;
    std::vector<Entry> files;  // made in the working folder and passed in this order
    // 0 when every file was concealed, 1 when any was refused, as in the mixed case where a.rzz
    // and c.rzz are concealed beside b.rzz's refusal.
    int exitCode;
    std::vector<std::string> concealed;  // the names that must now hold their concealed bytes
    std::vector<std::string> out;
    std::vector<std::string> err;
};

// Lets GoogleTest print a case by its title rather than its raw bytes when a parameterised test
// fails.
void PrintTo(const ConcealCase& c, std::ostream* out) { *out << c.title; }

// Each refusal has exit code 1 and no concealed names, so the snapshot comparison then demands the
// refused file stay byte for byte as it was made.
const std::vector<ConcealCase> kConcealCases = {
    {"a plain PNG keeps its name", {{"owl.rzz", Kind::Png}}, 0, {"owl.rzz"}, {"owl.rzz: concealed (PNG, 40 x 30)"}, {}},
    {"a plain GIF waiting to be taken in",
     {{"hen.gif", Kind::Gif}},
     0,
     {"hen.gif"},
     {"hen.gif: concealed (GIF, 24 x 18)"},
     {}},
    {"a plain JPEG", {{"cat.jpg", Kind::Jpg}}, 0, {"cat.jpg"}, {"cat.jpg: concealed (JPEG, 32 x 20)"}, {}},
    {"an already concealed file is refused",
     {{"owl.rzz", Kind::ConcealedPng}},
     1,
     {},
     {},
     {"frimble-pictures: owl.rzz: already concealed; left as it is"}},
    {"a damaged concealed file is refused",
     {{"cut.rzz", Kind::DamagedConcealedPng}},
     1,
     {},
     {},
     {"frimble-pictures: cut.rzz: concealed, but damaged: PNG: cannot read the pixels: ..."}},
    {"a damaged plain file is refused",
     {{"cut.png", Kind::DamagedPng}},
     1,
     {},
     {},
     {"frimble-pictures: cut.png: damaged: PNG: cannot read the pixels: ..."}},
    {"not a picture",
     {{"notes.txt", Kind::Text}},
     1,
     {},
     {},
     {"frimble-pictures: notes.txt: not a PNG, GIF or JPEG picture; left as it is"}},
    {"a file under 11 bytes",
     {{"tiny.rzz", Kind::Tiny}},
     1,
     {},
     {},
     {"frimble-pictures: tiny.rzz: too short: 10 bytes, where a picture file has at least 11; left as it is"}},
    {"a folder", {{"x.rzz", Kind::Folder}}, 1, {}, {}, {"frimble-pictures: x.rzz: cannot read: Is a directory"}},
    {"a missing file",
     {{"gone.rzz", Kind::Missing}},
     1,
     {},
     {},
     {"frimble-pictures: gone.rzz: cannot open: No such file or directory"}},
    {"good ones are concealed beside a refusal",
     {{"a.rzz", Kind::Png}, {"b.rzz", Kind::ConcealedGif}, {"c.rzz", Kind::Jpg}},
     1,
     {"a.rzz", "c.rzz"},
     {"a.rzz: concealed (PNG, 40 x 30)", "c.rzz: concealed (JPEG, 32 x 20)"},
     {"frimble-pictures: b.rzz: already concealed; left as it is"}},
};

class ConcealTest : public ::testing::TestWithParam<ConcealCase> {};

TEST_P(ConcealTest, ConcealsPlainPicturesInPlaceOnly)
{
    const ConcealCase& c = GetParam();
    TempFolder work;
    MakeAll(work.Path(), c.files);
    // Taken after the files are made and before the run, so the only change the test then allows
    // is to the names the case lists as concealed.
    std::map<std::string, Bytes> expected = Snapshot(work.Path());

    // Names follow the subcommand in the case's order; the mixed case shows a refusal in the
    // middle does not stop the names after it from being concealed.
    std::vector<std::string> arguments = {"conceal"};
    for (const Entry& file : c.files)
        arguments.push_back(file.name);
    const ToolResult result = RunTool(work.Path(), arguments);

    EXPECT_EQ(result.exitCode, c.exitCode);
    ExpectLines(result.out, c.out, "standard output");
    ExpectLines(result.err, c.err, "standard error");
    // Each concealed name's expected bytes become the plain bytes passed through Concealed, e.g.
    // owl.rzz's PNG bytes become Concealed(those bytes); every other entry stays as snapshotted.
    for (const std::string& name : c.concealed)
        expected[name] = Concealed(expected[name]);
    EXPECT_EQ(Snapshot(work.Path()), expected) << "only the plain pictures change, and nothing is left beside them";
}

INSTANTIATE_TEST_SUITE_P(Cases, ConcealTest, ::testing::ValuesIn(kConcealCases));

TEST(ConcealFile, KeepsThePermissions)
{
    TempFolder work;
    Make(work.Path(), {"owl.rzz", Kind::Png});
    ::chmod((work.Path() + "owl.rzz").c_str(), 0640);
    ASSERT_EQ(RunTool(work.Path(), {"conceal", "owl.rzz"}).exitCode, 0);
    struct stat info {};
    ASSERT_EQ(::stat((work.Path() + "owl.rzz").c_str(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so a regular file at 0640 compares equal to 0640u.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Through a symbolic link the picture it points to is concealed, and the link stays a link.
TEST(ConcealFile, ThroughASymbolicLink)
{
    TempFolder work;
    std::filesystem::create_directories(work.Path() + "pictures");
    Make(work.Path(), {"pictures/owl.png", Kind::Png});
    // The link's target is relative, so it resolves against the folder holding the link: owl.rzz
    // points to pictures/owl.png beside it.
    std::filesystem::create_symlink("pictures/owl.png", work.Path() + "owl.rzz");
    ASSERT_EQ(RunTool(work.Path(), {"conceal", "owl.rzz"}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(work.Path() + "owl.rzz"));
    // The target, read by its own path, must hold the concealed PNG.
    EXPECT_EQ(ReadFile(work.Path() + "pictures/owl.png"), Concealed(BytesOf(Kind::Png)));
}

// What check calls plain, conceal mends: afterwards check finds every picture showing.
TEST(ConcealFile, MendsWhatCheckReports)
{
    TempFolder data;
    // cat.rzz is already concealed, so only owl.rzz and hen.gif are plain, and the later conceal
    // names exactly those two.
    MakeAll(data.Path(), {{"owl.rzz", Kind::Png}, {"hen.gif", Kind::Gif}, {"cat.rzz", Kind::ConcealedJpg}});
    OwnedByAnOrdinaryUser(data.Path());
    // The first check must fail, so that the passing check after conceal shows the change came
    // from conceal.
    ASSERT_EQ(RunTool(data.Path(), {"check", "--data", "."}).exitCode, 1);
    ASSERT_EQ(RunTool(data.Path(), {"conceal", "owl.rzz", "hen.gif"}).exitCode, 0);
    const ToolResult check = RunTool(data.Path(), {"check", "--data", "."});
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_TRUE(check.err.empty());
}

// One run of export: the arguments after the subcommand, the result expected, and at most one new
// file that must hold the plain bytes of kind plain.
struct ExportCase {
    const char* title;
    std::vector<Entry> files;
    std::vector<std::string> arguments;  // after "export"
    int exitCode;
    std::string written;  // the file that must now hold the plain picture ("" for none)
    // Read only when written is not empty; refusal cases still fill it in, but it is never
    // compared for them.
    Kind plain;           // the plain picture it must hold
    std::vector<std::string> out;
    std::vector<std::string> err;
};

void PrintTo(const ExportCase& c, std::ostream* out) { *out << c.title; }

const std::vector<ExportCase> kExportCases = {
    {"a PNG",
     {{"owl.rzz", Kind::ConcealedPng}},
     {"owl.rzz", "owl.png"},
     0,
     "owl.png",
     Kind::Png,
     {"owl.rzz: exported to owl.png (PNG, 40 x 30)"},
     {}},
    {"a GIF",
     {{"hen.rzz", Kind::ConcealedGif}},
     {"hen.rzz", "out.gif"},
     0,
     "out.gif",
     Kind::Gif,
     {"hen.rzz: exported to out.gif (GIF, 24 x 18)"},
     {}},
    {"a JPEG",
     {{"cat.rzz", Kind::ConcealedJpg}},
     {"cat.rzz", "cat.jpg"},
     0,
     "cat.jpg",
     Kind::Jpg,
     {"cat.rzz: exported to cat.jpg (JPEG, 32 x 20)"},
     {}},
    {"a JPEG under .JPEG, in capitals",
     {{"cat.rzz", Kind::ConcealedJpg}},
     {"cat.rzz", "cat.JPEG"},
     0,
     "cat.JPEG",
     Kind::Jpg,
     {"cat.rzz: exported to cat.JPEG (JPEG, 32 x 20)"},
     {}},
    {"an extension of another format is refused",
     {{"owl.rzz", Kind::ConcealedGif}},
     {"owl.rzz", "owl-as.png"},
     1,
     "",
     Kind::Gif,
     {},
     {"frimble-pictures: owl-as.png: does not end in an extension of GIF pictures, which this one is; name it "
      "owl-as.gif, or add --rename to export it under that name"}},
    {"no extension at all is refused",
     {{"cat.rzz", Kind::ConcealedJpg}},
     {"cat.rzz", "picture"},
     1,
     "",
     Kind::Jpg,
     {},
     {"frimble-pictures: picture: does not end in an extension of JPEG pictures, which this one is; name it "
      "picture.jpg, or add --rename to export it under that name"}},
    {"--rename gives it the format's extension",
     {{"owl.rzz", Kind::ConcealedGif}},
     {"--rename", "owl.rzz", "owl-as.png"},
     0,
     "owl-as.gif",
     Kind::Gif,
     {"owl.rzz: exported to owl-as.gif (GIF, 24 x 18)"},
     {}},
    {"into a folder, named by its format",
     {{"hen.rzz", Kind::ConcealedGif}, {"out", Kind::Folder}},
     {"hen.rzz", "out"},
     0,
     "out/hen.gif",
     Kind::Gif,
     {"hen.rzz: exported to out/hen.gif (GIF, 24 x 18)"},
     {}},
    {"OUT exists",
     {{"owl.rzz", Kind::ConcealedPng}, {"owl.png", Kind::Text}},
     {"owl.rzz", "owl.png"},
     1,
     "",
     Kind::Png,
     {},
     {"frimble-pictures: owl.png: already exists, and is never replaced"}},
    {"the name in the folder exists",
     {{"owl.rzz", Kind::ConcealedPng}, {"out/owl.png", Kind::Text}},
     {"owl.rzz", "out"},
     1,
     "",
     Kind::Png,
     {},
     {"frimble-pictures: out/owl.png: already exists, and is never replaced"}},
    {"a plain picture",
     {{"owl.rzz", Kind::Png}},
     {"owl.rzz", "owl.png"},
     1,
     "",
     Kind::Png,
     {},
     {"frimble-pictures: owl.rzz: a plain PNG picture, not concealed; it can be used as it is"}},
    {"a damaged file",
     {{"cut.rzz", Kind::DamagedConcealedPng}},
     {"cut.rzz", "cut.png"},
     1,
     "",
     Kind::Png,
     {},
     {"frimble-pictures: cut.rzz: concealed, but damaged: PNG: cannot read the pixels: ..."}},
    {"a file under 11 bytes",
     {{"tiny.rzz", Kind::Tiny}},
     {"tiny.rzz", "tiny.png"},
     1,
     "",
     Kind::Png,
     {},
     {"frimble-pictures: tiny.rzz: too short: 10 bytes, where a picture file has at least 11"}},
    {"a missing file",
     {},
     {"gone.rzz", "gone.png"},
     1,
     "",
     Kind::Png,
     {},
     {"frimble-pictures: gone.rzz: cannot open: No such file or directory"}},
};

class ExportTest : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportTest, WritesThePlainPictureAndReplacesNothing)
{
    const ExportCase& c = GetParam();
    TempFolder work;
    // out is made for every case before the files, so cases placing files under out/ and the
    // snapshot of out both find the folder.
    std::filesystem::create_directories(work.Path() + "out");
    MakeAll(work.Path(), c.files);
    const std::map<std::string, Bytes> before = Snapshot(work.Path());
    // out is snapshotted on its own, so a file exported into it is checked alongside the working
    // folder.
    const std::map<std::string, Bytes> beforeOut = Snapshot(work.Path() + "out");

    std::vector<std::string> arguments = {"export"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ToolResult result = RunTool(work.Path(), arguments);

    EXPECT_EQ(result.exitCode, c.exitCode);
    ExpectLines(result.out, c.out, "standard output");
    ExpectLines(result.err, c.err, "standard error");
    std::map<std::string, Bytes> expected = before, expectedOut = beforeOut;
    if (!c.written.empty()) {
        // The written file must equal the plain fixture byte for byte, not merely decode to the
        // same picture.
        EXPECT_EQ(ReadFile(work.Path() + c.written), BytesOf(c.plain));
        // A prefix test: for written = out/hen.gif, substr(4) gives hen.gif, its key in out's
        // snapshot; any other name is keyed in the working folder's snapshot.
        if (c.written.rfind("out/", 0) == 0)
            expectedOut[c.written.substr(4)] = BytesOf(c.plain);
        else
            expected[c.written] = BytesOf(c.plain);
    }
    // Equal maps mean nothing else was written, removed or replaced in either folder.
    EXPECT_EQ(Snapshot(work.Path()), expected);
    EXPECT_EQ(Snapshot(work.Path() + "out"), expectedOut);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportTest, ::testing::ValuesIn(kExportCases));

// Round trip through the Data folder: what add conceals, export gives back pixel for pixel, as an
// independent tool (ImageMagick) sees the pixels.
class AddThenExport : public ::testing::TestWithParam<const char*> {};

TEST_P(AddThenExport, PixelsEqualTheOriginals)
{
    // One of png, gif or jpg, naming both the files' extension and the format MakePicture encodes.
    const std::string format = GetParam();
    TempFolder work;
    std::filesystem::create_directories(work.Path() + "Data");
    const std::string original = "original." + format, exported = "exported." + format;
    WriteFile(work.Path() + original, MakePicture(37, 23, format));

    ASSERT_EQ(RunTool(work.Path(), {"add", "--data", "Data", original}).exitCode, 0);
    // Export reads the file add wrote, named after the original's stem, so original.gif also
    // becomes Data/original.rzz.
    ASSERT_EQ(RunTool(work.Path(), {"export", "Data/original.rzz", exported}).exitCode, 0);

    QProcess compare;
    compare.setWorkingDirectory(QString::fromStdString(work.Path()));
    // ImageMagick's compare with the AE metric counts the pixels that differ and prints that count
    // on standard error; null: discards the difference image.
    compare.start("/usr/bin/compare",
                  {"-metric", "AE", QString::fromStdString(original), QString::fromStdString(exported), "null:"});
    // Waits at most 60000 ms, one minute; false means compare had not ended by then.
    ASSERT_TRUE(compare.waitForFinished(60000));
    const std::string differing = compare.readAllStandardError().trimmed().toStdString();
    // The count compare printed is shown in the failure message if its exit code is not 0.
    EXPECT_EQ(compare.exitCode(), 0) << differing;
    // After trimming the trailing newline, a count of 0 means not a single pixel differs.
    EXPECT_EQ(differing, "0") << "pixels that differ";
}

INSTANTIATE_TEST_SUITE_P(Formats, AddThenExport, ::testing::Values("png", "gif", "jpg"));

}  // namespace
