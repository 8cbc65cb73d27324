// The command line: help, version, and usage errors with exit status 2 and the hint where help is.
#include "ToolRun.h"

#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each usage error points to the help of the command it was made in.
std::string Hint(const std::string& command = "")
{
    // With no command the hint points at the general help, "Try 'frimble-pictures --help' for more
    // information."; with "add" it reads "Try 'frimble-pictures add --help' for more
    // information.", so each error line pair can be built from the command the case uses.
    return "Try 'frimble-pictures " + (command.empty() ? "" : command + " ") + "--help' for more information.";
}

// One command line and what it must produce: the listed out lines need only appear somewhere in
// standard output, while err is compared whole, line for line.
struct UsageCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> out;  // lines that must be among standard output
    std::vector<std::string> err;  // standard error, exactly
};

// Googletest calls this to name a failing parameter, so a failure shows the command as typed, such
// as "frimble-pictures add --data".
void PrintTo(const UsageCase& c, std::ostream* out)
{
    *out << "frimble-pictures";
    for (const std::string& a : c.arguments)
        *out << ' ' << a;
}

// Cases with exit status 0 check a few help or version lines; cases with status 2 expect exactly
// two error lines, the message and then the hint for the command the error arose in. An option
// before any command is refused with the reminder that options follow the command.
const std::vector<UsageCase> kUsageCases = {
    {{"--version"}, 0, {std::string("frimble-pictures ") + FRIMBLE_VERSION}, {}},
    {{"--help"},
     0,
     {"Usage: frimble-pictures COMMAND [OPTIONS] [ARGUMENTS]",
      "Commands:", "  add      conceal pictures into the Data folder",
      "Run 'frimble-pictures COMMAND --help' for one command's arguments and options."},
     {}},
    {{"add", "--help"},
     0,
     {"Usage: frimble-pictures add [--data DIR] [--splash] [--pages LIST] [--] FILE...",
      "Arguments:", "  --splash      add the one FILE as Splashscreen.rzz, the picture shown first",
      "  --pages LIST  the pages of each PDF book to add, such as 2-5,9 (needed past 50 pages)",
      "  frimble-pictures add -- -cat.png"},
     {}},
    {{"check", "--help"}, 0, {"Usage: frimble-pictures check [--data DIR]", "Options:"}, {}},
    {{"export", "-h"}, 0, {"Usage: frimble-pictures export [--rename] [--] FILE.rzz OUT"}, {}},
    {{}, 2, {}, {"frimble-pictures: no command given", Hint()}},
    {{"frob"}, 2, {}, {"frimble-pictures: unknown command 'frob'", Hint()}},
    {{"--frob"}, 2, {}, {"frimble-pictures: unknown option '--frob'; options follow the command", Hint()}},
    {{"--help-all"}, 2, {}, {"frimble-pictures: unknown option '--help-all'; options follow the command", Hint()}},
    {{"add"}, 2, {}, {"frimble-pictures: add: no FILE given", Hint("add")}},
    {{"add", "--frob", "cat.png"},
     2,
     {},
     {"frimble-pictures: add: unknown option '--frob' (a name that begins with a dash goes after --: "
      "frimble-pictures add -- --frob)",
      Hint("add")}},
    {{"add", "-dash.png"},
     2,
     {},
     {"frimble-pictures: add: unknown option '-dash.png' (a name that begins with a dash goes after --: "
      "frimble-pictures add -- -dash.png)",
      Hint("add")}},
    {{"add", "cat.png", "--data"}, 2, {}, {"frimble-pictures: add: --data needs a DIR", Hint("add")}},
    {{"add", "--splash=yes", "cat.png"}, 2, {}, {"frimble-pictures: add: --splash takes no value", Hint("add")}},
    {{"add", "--splash", "a.png", "b.png"},
     2,
     {},
     {"frimble-pictures: add: --splash takes one FILE only", Hint("add")}},
    {{"check", "Data"}, 2, {}, {"frimble-pictures: check: unexpected argument 'Data'", Hint("check")}},
    {{"conceal"}, 2, {}, {"frimble-pictures: conceal: no FILE given", Hint("conceal")}},
    {{"export", "a.rzz"}, 2, {}, {"frimble-pictures: export: expects FILE.rzz and OUT", Hint("export")}},
    {{"export", "a.rzz", "b.png", "c.png"},
     2,
     {},
     {"frimble-pictures: export: expects FILE.rzz and OUT", Hint("export")}},
};

// A command's help lists what the command takes, never the command itself.
TEST(Usage, CommandHelpListsItsArgumentsNotItsName)
{
    TempFolder work;
    for (const char* command : {"add", "conceal", "export"}) {
        const ToolResult result = RunTool(work.Path(), {command, "--help"});
        ASSERT_EQ(result.exitCode, 0) << command;
        // The line right after the "Arguments:" heading is the first argument the help lists; the
        // check before dereferencing keeps a help that ends at the heading from being read past
        // its end.
        const auto arguments = std::find(result.out.begin(), result.out.end(), "Arguments:");
        ASSERT_NE(arguments, result.out.end()) << command;
        ASSERT_NE(arguments + 1, result.out.end());
        // rfind(x, 0) == 0 is a starts-with test, and Squeezed drops the column's leading spaces;
        // the first listed argument must begin with FILE, or FILE.rzz for export, and never with
        // the command's own name.
        EXPECT_NE(Squeezed(*(arguments + 1)).rfind(std::string(command) + " ", 0), 0u) << *(arguments + 1);
        EXPECT_EQ(Squeezed(*(arguments + 1)).rfind(command == std::string("export") ? "FILE.rzz " : "FILE ", 0), 0u)
            << *(arguments + 1);
    }
}

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, SaysWhatIsWrongAndWhereHelpIs)
{
    const UsageCase& c = GetParam();
    TempFolder work;
    // Each case runs in a fresh empty folder, so that the last check can tell whether the command
    // made anything.
    const ToolResult result = RunTool(work.Path(), c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    for (const std::string& line : c.out)
        EXPECT_NE(std::find(result.out.begin(), result.out.end(), line), result.out.end()) << "missing: " << line;
    EXPECT_EQ(result.err, c.err);
    // A usage error writes only to standard error, while help and version may write any number of
    // lines to standard output.
    if (c.exitCode == 2) {
        EXPECT_TRUE(result.out.empty());
    }
    EXPECT_TRUE(SortedNames(work.Path()).empty()) << "a usage error does nothing";
}

// Makes one test per entry of kUsageCases, each reported by the command line PrintTo gives.
INSTANTIATE_TEST_SUITE_P(Cases, UsageTest, ::testing::ValuesIn(kUsageCases));

// A file whose name starts with a dash is a file after "--".
TEST(Usage, DoubleDashEndsTheOptions)
{
    TempFolder work;
    Make(work.Path(), {"-cat.png", Kind::Png});
    // "--data ." makes the working folder itself the collection; without "--", "-cat.png" would be
    // refused as an unknown option, as the "-dash.png" case above shows.
    const ToolResult result = RunTool(work.Path(), {"add", "--data", ".", "--", "-cat.png"});
    EXPECT_EQ(result.exitCode, 0);
    // The picture keeps its stem, takes the .rzz extension, and holds the PNG's bytes concealed.
    EXPECT_EQ(ReadFile(work.Path() + "-cat.rzz"), Concealed(BytesOf(Kind::Png)));
}

}  // namespace
