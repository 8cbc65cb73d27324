// The commands check suggests work as printed: pasted into sh they mend what check reported, for odd
// names too; they name the tool as the shell finds it; and in a folder only root can write (an
// installed collection) check says what the program shows to the users who run it, not to root.
#include "ToolRun.h"

#include "PictureFixtures.h"
#include "store/ImageList.h"
#include "store/PictureCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kWith = "with: ";

// The commands in check's complaints: what follows "with: " on each line.
std::vector<std::string> SuggestedCommands(const ToolResult& check)
{
    std::vector<std::string> commands;
    for (const std::string& line : check.err)
        if (const std::size_t at = line.find(kWith); at != std::string::npos)
            commands.push_back(line.substr(at + std::string(kWith).size()));
    return commands;
}

// Runs a command line through sh as a user pastes it, with the tool on PATH.
ToolResult Sh(const std::string& folder, const std::string& command, const std::string& searchPath = PathWithTheTool())
{
    return RunTool(folder, {"-c", command}, RunAs::Me, "/bin/sh", searchPath);
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

const std::vector<std::string> kOddNames = {
    "caf\xE9",  "new\nline", "-rf", " two  spaces ", "it's \"quoted\"", "$HOME `id` $(id)", "back\\slash",
    "\xFF\n\n",  // newlines at the end of a piece of odd bytes
};

TEST(SuggestedCommands, RunThroughShTheyMendWhatCheckReported)
{
    TempFolder work;
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    std::vector<Entry> entries;
    for (const std::string& name : kOddNames) {
        entries.push_back({name + "1.rzz", Kind::Png});  // plain: conceal it
        entries.push_back({name + "2.jpg", Kind::Jpg});  // never taken in: add it
        entries.push_back({name + "3.png", Kind::Gif});  // taken in as it is, but plain: conceal it
    }
    entries.push_back({"ends in a newline\n", Kind::Png});  // no extension at all: add it
    MakeAll(data, entries);
    OwnedByAnOrdinaryUser(data);

    const ToolResult before = RunTool(work.Path(), {"check", "--data", "Data"});
    ASSERT_EQ(before.exitCode, 1);
    const std::vector<std::string> commands = SuggestedCommands(before);
    ASSERT_EQ(commands.size(), entries.size()) << Joined(before.err);
    for (const std::string& command : commands) {
        EXPECT_EQ(command.find('\n'), std::string::npos);
        const ToolResult run = Sh(work.Path(), command);
        EXPECT_EQ(run.exitCode, 0) << command << "\n" << Joined(run.err);
    }

    const ToolResult after = RunTool(work.Path(), {"check", "--data", "Data"});
    EXPECT_EQ(after.exitCode, 0) << Joined(after.err);
    ExpectLines(after.err, {}, "standard error");
    EXPECT_EQ(after.out.back(), std::to_string(entries.size()) + " pictures will show.");
}

struct NameCase {
    const char* title;
    std::string firstOnPath;  // what PATH finds first: "tool" (the built tool), "link" (a link to it),
                              // "other" (another program of the name), "plain" (a file that is no
                              // program), "" (nothing)
    bool byName;              // whether the suggestion names the tool by its name
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.title; }

const std::vector<NameCase> kNameCases = {
    {"the tool's own folder on PATH", "tool", true},
    {"a link to the tool on PATH, as an installed one is", "link", true},
    {"not on PATH", "", false},
    {"another frimble-pictures first on PATH", "other", false},
    {"a file that is no program is passed over, as the shell does", "plain", true},
};

class ToolNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ToolNameTest, TheSuggestionNamesTheToolTheShellWouldRun)
{
    const NameCase& c = GetParam();
    TempFolder work;
    const std::string bin = work.Path() + "bin/";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(work.Path() + "Data");
    OwnedByAnOrdinaryUser(work.Path() + "Data");
    Make(work.Path(), {"Data/owl.rzz", Kind::Png});
    const std::string tool = std::filesystem::canonical(FRIMBLE_PICTURES).string();
    // Only folders of the test's own: what the machine has installed (a frimble-pictures in /usr/bin,
    // say) must not change what the tool finds.
    const std::string empty = work.Path() + "empty/";
    std::filesystem::create_directories(empty);
    std::string searchPath = empty;
    if (c.firstOnPath == "tool")
        searchPath = std::filesystem::path(tool).parent_path().string() + ":" + searchPath;
    if (c.firstOnPath == "link")
        std::filesystem::create_symlink(tool, bin + "frimble-pictures");
    if (c.firstOnPath == "other" || c.firstOnPath == "plain") {
        WriteFile(bin + "frimble-pictures", Bytes{'e', 'x', 'i', 't', ' ', '3', '\n'});
        ::chmod((bin + "frimble-pictures").c_str(), c.firstOnPath == "other" ? 0755 : 0644);
        searchPath += ":" + std::filesystem::path(tool).parent_path().string();
    }
    if (c.firstOnPath == "link" || c.firstOnPath == "other" || c.firstOnPath == "plain")
        searchPath = bin + ":" + searchPath;

    const ToolResult check = RunTool(work.Path(), {"check", "--data", "Data"}, RunAs::Me, FRIMBLE_PICTURES, searchPath);
    const std::vector<std::string> commands = SuggestedCommands(check);
    ASSERT_EQ(commands.size(), 1u) << Joined(check.err);
    EXPECT_EQ(commands[0], (c.byName ? std::string("frimble-pictures") : tool) + " conceal Data/owl.rzz");
    const ToolResult run = Sh(work.Path(), commands[0], searchPath);
    EXPECT_EQ(run.exitCode, 0) << commands[0] << "\n" << Joined(run.err);
    EXPECT_EQ(ReadFile(work.Path() + "Data/owl.rzz"), Concealed(BytesOf(Kind::Png)));
}

INSTANTIATE_TEST_SUITE_P(Paths, ToolNameTest, ::testing::ValuesIn(kNameCases));

// How many pictures the program shows to an ordinary user: its collection built from folder as nobody
// (who cannot rename there), counting those whose file that user can read and a reader takes.
int ShownToNobody(const std::string& folder)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(255);
        const TImageList collection(folder);
        int shown = 0;
        for (int i = 0; i < collection.Count(); ++i)
            if (CheckPictureFile(collection.Get(i)).Verdict == TFileVerdict::Shows)
                ++shown;
        ::_exit(shown);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Root adds pictures by hand to a collection installed as root's, mode 755. check, run by root, counts
// only what ordinary users will see, says why the rest will not show, and its commands mend that.
TEST(InstalledCollection, CheckSaysWhatOrdinaryUsersSee)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a folder of root's as an installed collection is";
    TempFolder work;
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    MakeAll(data, {{"cat.rzz", Kind::ConcealedJpg},
                   {"a.png", Kind::Png},
                   {"hen.gif", Kind::ConcealedGif},
                   {"private.rzz", Kind::ConcealedPng},
                   {"odd \xE9\n.png", Kind::Gif}});
    OpenToEveryone(work.Path());
    ::chmod(data.c_str(), 0755);
    ::chmod((data + "private.rzz").c_str(), 0600);
    ASSERT_EQ(ShownToNobody(data), 1) << "the program, run by an ordinary user, shows cat.rzz alone";

    const ToolResult before = RunTool(work.Path(), {"check", "--data", "Data"});
    EXPECT_EQ(before.exitCode, 1);
    ExpectLines(
        before.out,
        {"The program will show, in this order:", "1. cat.rzz JPEG, 32 x 20", "1 picture will show; 4 files will not."},
        "standard output");
    // A plain picture would be a plain .rzz once root's run of the program took it in: running the
    // program as root is no cure for it, adding it is. A concealed one only waits for its rename.
    const std::string onlyRoot = "will not show: only root can rename files in this folder";
    const std::string plain = ", and it is a plain ";
    ExpectLines(before.err,
                {"frimble-pictures: Data/a.png: " + onlyRoot + plain +
                     "PNG picture, not concealed; add it with: frimble-pictures add --data Data Data/a.png && rm "
                     "Data/a.png",
                 "frimble-pictures: Data/hen.gif: " + onlyRoot +
                     ", so the program takes in a .png or .gif file here only when root runs it; rename it with: "
                     "mv -n Data/hen.gif Data/hen.rzz",
                 "frimble-pictures: Data/odd \\xE9\\n.png: " + onlyRoot + plain +
                     "GIF picture, not concealed; add it with: frimble-pictures add --data Data 'Data/odd '\"$(printf "
                     "'\\351\\012\\056')\"'png' "
                     "&& rm 'Data/odd '\"$(printf '\\351\\012\\056')\"'png'",
                 "frimble-pictures: Data/private.rzz: will not show: only root may read it, so the program shows it "
                 "only when root runs it; make it readable with: chmod a+r Data/private.rzz"},
                "standard error");

    for (const std::string& command : SuggestedCommands(before)) {
        const ToolResult run = Sh(work.Path(), command);
        EXPECT_EQ(run.exitCode, 0) << command << "\n" << Joined(run.err);
    }
    const ToolResult after = RunTool(work.Path(), {"check", "--data", "Data"});
    EXPECT_EQ(after.exitCode, 0) << Joined(after.err);
    EXPECT_EQ(after.out.back(), "5 pictures will show.");
    EXPECT_EQ(ShownToNobody(data), 5);
}

// An ordinary user checking the installed collection hears the same, and whose the commands are.
TEST(InstalledCollection, AnOrdinaryUserIsToldToAskRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a folder of root's as an installed collection is";
    if (!NobodyCanRunTheTool())
        GTEST_SKIP() << "the unprivileged user cannot reach the built tool";
    TempFolder work;
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    MakeAll(data, {{"cat.rzz", Kind::ConcealedJpg}, {"a.png", Kind::Png}});
    OpenToEveryone(work.Path());
    ::chmod(data.c_str(), 0755);

    const ToolResult check = RunTool(work.Path(), {"check", "--data", "Data"}, RunAs::Nobody);
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.out.back(), "1 picture will show; 1 file will not.");
    ExpectLines(check.err,
                {"frimble-pictures: Data/a.png: will not show: only root can rename files in this folder, and it "
                 "is a plain PNG picture, not concealed; as root, add it with: "
                 "frimble-pictures add --data Data Data/a.png && rm Data/a.png"},
                "standard error");
}

}  // namespace
