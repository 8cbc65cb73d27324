// The command line: help, version, and usage errors with exit status 2 and the hint where help is.
#include "ToolRun.h"

#include "PictureFixtures.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kHint = "Try 'frimble-pictures --help' for more information.";

struct UsageCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> out;  // lines that must be among standard output
    std::vector<std::string> err;  // standard error, exactly
};

void PrintTo(const UsageCase& c, std::ostream* out)
{
    *out << "frimble-pictures";
    for (const std::string& a : c.arguments)
        *out << ' ' << a;
}

const std::vector<UsageCase> kUsageCases = {
    {{"--version"}, 0, {std::string("frimble-pictures ") + FRIMBLE_VERSION}, {}},
    {{"--help"}, 0, {"Usage: frimble-pictures [options] COMMAND [ARGUMENTS...]", "Commands:"}, {}},
    {{"add", "--help"}, 0, {"Usage: frimble-pictures [options] add FILE..."}, {}},
    {{"check", "--help"}, 0, {"Usage: frimble-pictures [options] check"}, {}},
    {{"export", "-h"}, 0, {"Usage: frimble-pictures [options] export FILE.rzz OUT"}, {}},
    {{}, 2, {}, {"frimble-pictures: no command given", kHint}},
    {{"frob"}, 2, {}, {"frimble-pictures: unknown command 'frob'", kHint}},
    {{"--frob"}, 2, {}, {"frimble-pictures: Unknown option 'frob'.", kHint}},
    {{"add"}, 2, {}, {"frimble-pictures: add: no FILE given", kHint}},
    {{"add", "--frob", "cat.png"}, 2, {}, {"frimble-pictures: Unknown option 'frob'.", kHint}},
    {{"add", "cat.png", "--data"}, 2, {}, {"frimble-pictures: Missing value after '--data'.", kHint}},
    {{"add", "--splash", "a.png", "b.png"}, 2, {}, {"frimble-pictures: add: --splash takes one FILE only", kHint}},
    {{"check", "Data"}, 2, {}, {"frimble-pictures: check: unexpected argument 'Data'", kHint}},
    {{"conceal"}, 2, {}, {"frimble-pictures: conceal: no FILE given", kHint}},
    {{"export", "a.rzz"}, 2, {}, {"frimble-pictures: export: expects FILE.rzz and OUT", kHint}},
    {{"export", "a.rzz", "b.png", "c.png"}, 2, {}, {"frimble-pictures: export: expects FILE.rzz and OUT", kHint}},
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, SaysWhatIsWrongAndWhereHelpIs)
{
    const UsageCase& c = GetParam();
    TempFolder work;
    const ToolResult result = RunTool(work.Path(), c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    for (const std::string& line : c.out)
        EXPECT_NE(std::find(result.out.begin(), result.out.end(), line), result.out.end()) << "missing: " << line;
    EXPECT_EQ(result.err, c.err);
    if (c.exitCode == 2) {
        EXPECT_TRUE(result.out.empty());
    }
    EXPECT_TRUE(SortedNames(work.Path()).empty()) << "a usage error does nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageTest, ::testing::ValuesIn(kUsageCases));

// A file whose name starts with a dash is a file after "--".
TEST(Usage, DoubleDashEndsTheOptions)
{
    TempFolder work;
    Make(work.Path(), {"-cat.png", Kind::Png});
    const ToolResult result = RunTool(work.Path(), {"add", "--data", ".", "--", "-cat.png"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFile(work.Path() + "-cat.rzz"), Concealed(BytesOf(Kind::Png)));
}

}  // namespace
