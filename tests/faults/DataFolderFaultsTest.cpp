// Faults in the data folder: whatever lies in Data or happens to it while the program runs, nothing in
// it changes or vanishes, and the window goes on showing what it can.
#include "app/UMain.h"
#include "platform/window/Application.h"

#include "ErrorRecorder.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <filesystem>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every entry of a folder with what it is: a file's bytes, a link's target, or a folder.
using FolderState = std::map<std::string, std::string>;

// Any rename, removal, new entry or content change shows as a map difference. is_symlink looks at
// the link itself and is asked first, since is_directory follows links; so links, dangling or not,
// record their target text.
FolderState StateOf(const std::string& folder)
{
    FolderState state;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink())
            state[name] = "link:" + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            state[name] = "folder";
        else {
            const std::vector<std::uint8_t> bytes = ReadFile(entry.path().string());
            state[name] = std::string(bytes.begin(), bytes.end());
        }
    }
    return state;
}

// Each test picture has its own pixel size, so the size says which one Image2 holds.
std::pair<int, int> Shown(const TForm1& form)
{
    return {form.Image2.Picture().Width(), form.Image2.Picture().Height()};
}

// Steps through the whole collection twice with Next, as a child would.
void StepThroughAll(TForm1& form)
{
    // 2 * Count + 1 clicks, 7 for 3 entries, pass every entry twice; the wait comes only after the
    // last click.
    for (int i = 0; i < 2 * form.Pictures().Count() + 1; ++i)
        form.btnNextClick(&form.btnNext);
    form.WaitUntilShown();
}

class DataFolderFaults : public ::testing::Test {
protected:
    // Names are appended directly to data.Path(); the full path is returned.
    std::string Put(const std::string& name, int width, int height, const std::string& format = "png")
    {
        WriteFile(data.Path() + name, Concealed(MakePicture(width, height, format)));
        return data.Path() + name;
    }
    TempFolder data;
    TempFolder outside;
    ErrorRecorder errors;
};

}  // namespace

// A small tmpfs mounted inside a test folder, unmounted when the test ends. Needs root.
class SmallFileSystem {
public:
    // mounted_ records whether the mount succeeded; tests skip rather than fail when it did not.
    SmallFileSystem(const std::string& mountPoint, const char* options) : path_(mountPoint)
    {
        fs::create_directory(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options) == 0;
    }
    // MNT_DETACH unmounts lazily, so it goes through even while a file there is still open.
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Remounts in place, keeping the files already written.
    bool MakeReadOnly() { return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    std::string path_;
    bool mounted_ = false;
};

// As an ordinary user the folder loses its write permission; root writes anywhere, so for root the
// folder is a file system mounted read-only.
TEST_F(DataFolderFaults, ReadOnlyFolderStillShowsEveryPicture)
{
    std::string folder = data.Path();
    std::unique_ptr<SmallFileSystem> readOnly;
    // Root bypasses permission bits, so chmod 0555 would not stop it writing; a read-only mount
    // does. readOnly is local to the test body, so it is unmounted before the fixture is
    // destroyed.
    if (::geteuid() == 0) {
        folder = data.Path() + "readonly/";
        readOnly = std::make_unique<SmallFileSystem>(folder, "size=1m");
        if (!readOnly->Mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    WriteFile(folder + "Splashscreen.rzz", Concealed(MakePicture(40, 30, "png")));
    WriteFile(folder + "b.rzz", Concealed(MakePicture(50, 20, "gif")));
    WriteFile(folder + "new.png", MakePicture(10, 10, "png"));  // cannot be taken in
    // The folder is locked after the files are written and before the snapshot.
    if (readOnly)
        ASSERT_TRUE(readOnly->MakeReadOnly());
    else
        ::chmod(folder.c_str(), 0555);
    const FolderState before = StateOf(folder);

    TForm1 form(folder);
    // Only the two .rzz pages are listed.
    EXPECT_EQ(form.Pictures().Count(), 2);
    EXPECT_EQ(Shown(form), (std::pair{40, 30}));
    form.btnNextClick(&form.btnNext);
    form.WaitUntilShown();
    EXPECT_EQ(Shown(form), (std::pair{50, 20}));
    EXPECT_EQ(StateOf(folder), before);
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(DataFolderFaults, LinkToAFileOutsideIsShownAndItsTargetUntouched)
{
    WriteFile(outside.Path() + "elsewhere.png", Concealed(MakePicture(60, 45, "png")));
    const std::vector<std::uint8_t> target = ReadFile(outside.Path() + "elsewhere.png");
    // The link takes the splash screen's name, so the form reads through it at start-up.
    fs::create_symlink(outside.Path() + "elsewhere.png", data.Path() + "Splashscreen.rzz");
    const FolderState before = StateOf(data.Path());

    TForm1 form(data.Path());
    EXPECT_EQ(Shown(form), (std::pair{60, 45}));
    EXPECT_EQ(ReadFile(outside.Path() + "elsewhere.png"), target);
    EXPECT_EQ(StateOf(data.Path()), before);
}

TEST_F(DataFolderFaults, DanglingLinkAndFolderNamedLikeAPictureAreSkippedQuietly)
{
    Put("Splashscreen.rzz", 40, 30);
    fs::create_symlink(outside.Path() + "gone.rzz", data.Path() + "dangling.rzz");
    fs::create_directory(data.Path() + "x.rzz");
    const FolderState before = StateOf(data.Path());

    TForm1 form(data.Path());
    // The dangling link and the folder are still listed; they are skipped only when stepping
    // reaches them.
    EXPECT_EQ(form.Pictures().Count(), 3);
    StepThroughAll(form);
    EXPECT_EQ(Shown(form), (std::pair{40, 30}));  // the only picture stays on show
    // No error is reported for either skipped entry.
    EXPECT_TRUE(errors.errors.empty());
    EXPECT_EQ(StateOf(data.Path()), before);
}

TEST_F(DataFolderFaults, FileRemovedOrReplacedAfterStartUp)
{
    Put("Splashscreen.rzz", 40, 30);
    const std::string removed = Put("removed.rzz", 50, 20);
    const std::string replaced = Put("replaced.rzz", 70, 35);
    TForm1 form(data.Path());
    ASSERT_EQ(form.Pictures().Count(), 3);

    // Changed after the form has listed the folder.
    fs::remove(removed);
    WriteFile(replaced, Concealed(MakePicture(90, 15, "jpg")));  // another picture under the same name
    const FolderState before = StateOf(data.Path());

    std::map<std::string, std::pair<int, int>> seen;
    // Three clicks visit each of the three entries once, keyed by the path of the entry shown.
    for (int i = 0; i < 3; ++i) {
        form.btnNextClick(&form.btnNext);
        form.WaitUntilShown();
        seen[form.Pictures().Get(form.Current())] = Shown(form);
    }
    EXPECT_EQ(seen[replaced], (std::pair{90, 15}));  // read anew, so the new picture shows
    EXPECT_TRUE(errors.errors.empty());
    EXPECT_EQ(StateOf(data.Path()), before);
}

TEST_F(DataFolderFaults, FileThatShrinksBelowElevenBytesIsReportedAndKept)
{
    Put("Splashscreen.rzz", 40, 30);
    const std::string shrinking = Put("shrinking.rzz", 50, 20);
    TForm1 form(data.Path());
    // Shortened after start-up, so the form lists a file it can no longer read.
    WriteFile(shrinking, {0x89, 'P', 'N'});
    Application().Dispatch([&] { form.btnNextClick(&form.btnNext); });  // as a click runs it
    form.WaitUntilShown();
    ASSERT_EQ(errors.errors.size(), 1u);
    // One error from reading past the end; the file is not rewritten and the splash screen stays
    // shown.
    EXPECT_NE(errors.errors[0].message.find("Read beyond end of file"), std::string::npos);
    EXPECT_EQ(ReadFile(shrinking), (std::vector<std::uint8_t>{0x89, 'P', 'N'}));
    EXPECT_EQ(Shown(form), (std::pair{40, 30}));
}

TEST_F(DataFolderFaults, FileCutShortInTheMiddleOfItsPixelsKeepsThePreviousPicture)
{
    Put("Splashscreen.rzz", 40, 30);
    const std::string cut = Put("cut.rzz", 300, 200, "jpg");
    std::vector<std::uint8_t> bytes = ReadFile(cut);
    // Half the concealed bytes are kept.
    bytes.resize(bytes.size() / 2);
    WriteFile(cut, bytes);
    // Built after the cut, so the form lists the short file.
    TForm1 form(data.Path());
    form.btnNextClick(&form.btnNext);
    form.WaitUntilShown();
    EXPECT_EQ(Shown(form), (std::pair{40, 30}));
    EXPECT_EQ(ReadFile(cut), bytes);
}

TEST_F(DataFolderFaults, OddNamesAreListedAndShown)
{
    // A space, a newline, a leading dash, bytes that are not valid UTF-8 and shell quoting
    // characters; each name gets width 20 + i, so the width seen identifies which file was shown.
    const std::vector<std::string> names = {"with space.rzz", "new\nline.rzz", "-leading-dash.rzz",
                                            "not-utf8-\xff\xfe.rzz", "quote'\"$(x).rzz"};
    for (std::size_t i = 0; i < names.size(); ++i)
        Put(names[i], 20 + static_cast<int>(i), 10);
    WriteFile(data.Path() + "--intake \xe9.png", MakePicture(5, 5, "png"));
    const FolderState before = StateOf(data.Path());

    TForm1 form(data.Path());
    EXPECT_EQ(form.Pictures().Count(), static_cast<int>(names.size()) + 1);
    std::map<std::string, int> widths;
    // Count clicks visit each entry once; a name never reached keeps width 0 and fails its check.
    for (int i = 0; i < form.Pictures().Count(); ++i) {
        form.btnNextClick(&form.btnNext);
        form.WaitUntilShown();
        widths[fs::path(form.Pictures().Get(form.Current())).filename().string()] = Shown(form).first;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(widths[names[i]], 20 + static_cast<int>(i)) << names[i];

    // The plain PNG was taken in by its new name, content untouched.
    FolderState expected = before;
    // Only the PNG's entry moves, to the .rzz name; everything else must be as before.
    expected["--intake \xe9.rzz"] = expected["--intake \xe9.png"];
    expected.erase("--intake \xe9.png");
    EXPECT_EQ(StateOf(data.Path()), expected);
}

TEST_F(DataFolderFaults, TenThousandPictures)
{
    const std::vector<std::uint8_t> picture = Concealed(MakePicture(12, 8, "png"));
    for (int i = 0; i < 10000; ++i)
        WriteFile(data.Path() + "p" + std::to_string(i) + ".rzz", picture);
    WriteFile(data.Path() + "Splashscreen.rzz", Concealed(MakePicture(40, 30, "png")));

    const auto start = std::chrono::steady_clock::now();
    TForm1 form(data.Path());
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    // Recorded as a test property and printed; no time limit is asserted.
    RecordProperty("start_up_ms", std::to_string(static_cast<int>(took.count())));
    std::cout << "start-up with 10,001 pictures: " << took.count() << " ms\n";

    EXPECT_EQ(form.Pictures().Count(), 10001);
    // The splash screen comes first even among 10,001 entries.
    EXPECT_EQ(fs::path(form.Pictures().Get(0)).filename(), "Splashscreen.rzz");
    // Back from index 0 wraps to the last index, 10000.
    form.btnBackClick(&form.btnBack);
    form.WaitUntilShown();
    EXPECT_EQ(form.Current(), 10000);
    EXPECT_EQ(Shown(form), (std::pair{12, 8}));
}

// Intake renames on a full file system: a rename needs no new space, but the link-and-unlink way
// round needs a directory entry; whatever fails, every file keeps its content under one of its names.
TEST_F(DataFolderFaults, FullFileSystemDuringIntake)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string mountPoint = data.Path() + "small/";
    // 256 KiB and 64 inodes, so both run out after few files.
    const SmallFileSystem small(mountPoint, "size=256k,nr_inodes=64");
    if (!small.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";

    for (int i = 0; i < 6; ++i)
        WriteFile(mountPoint + "plain" + std::to_string(i) + ".png", MakePicture(30 + i, 20, "png"));
    // Fill what is left, in space and in inodes.
    for (int i = 0;; ++i) {
        const std::string filler = mountPoint + "filler" + std::to_string(i);
        if (::close(::open(filler.c_str(), O_CREAT | O_WRONLY, 0644)) != 0)
            break;
        std::ofstream out(filler, std::ios::binary);
        out << std::string(std::size_t{64} * 1024, 'x');
        if (!out.flush())
            break;
    }
    const FolderState before = StateOf(mountPoint);

    TForm1 form(mountPoint);
    const FolderState after = StateOf(mountPoint);
    // Intake may neither add nor lose an entry.
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, content] : before) {
        if (name.rfind("plain", 0) != 0)
            continue;
        // plain3.png gives plain3.rzz: the last four characters are swapped for .rzz.
        const std::string taken = name.substr(0, name.size() - 4) + ".rzz";
        const bool kept = after.count(name) == 1 && after.at(name) == content;
        const bool renamed = after.count(taken) == 1 && after.at(taken) == content;
        // Exactly one name holds the original bytes: both would leave the file under two names,
        // neither would mean it was lost or changed.
        EXPECT_TRUE(kept != renamed) << name;
    }
    EXPECT_TRUE(errors.errors.empty());
}
