// Names as the file system holds them: bytes that are no UTF-8, a newline, a leading dash, spaces,
// quotes, '$' and backquotes. Each can be added, checked, concealed and exported, and every line the
// tool prints about it is one line, with the odd bytes escaped.
#include "ToolRun.h"

#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct OddName {
    const char* title;
    std::string name;   // the bytes of the base name, without an extension
    std::string shown;  // how the tool prints it
};

void PrintTo(const OddName& c, std::ostream* out) { *out << c.title; }

const std::vector<OddName> kOddNames = {
    {"Latin-1 bytes that are no UTF-8", "caf\xE9", "caf\\xE9"},
    {"a stray byte inside UTF-8 text", "k\xC3\xA4se\xFF", "k\xC3\xA4se\\xFF"},
    {"a newline", "new\nline", "new\\nline"},
    {"a tab and a carriage return", "tab\there\r", "tab\\there\\x0D"},
    {"an escape sequence a terminal would obey", "red\x1B[31m", "red\\x1B[31m"},
    {"a right-to-left override", "gnp\xE2\x80\xAE", "gnp\\xE2\\x80\\xAE"},
    {"a leading dash", "-rf", "-rf"},
    {"spaces", "my old owl", "my old owl"},
    {"quotes", "it's \"quoted\"", "it's \"quoted\""},
    {"dollar and backquote", "$HOME `id` $(id)", "$HOME `id` $(id)"},
    {"a backslash, shown doubled so that it cannot pass for an escape", "back\\nslash", "back\\\\nslash"},
    {"UTF-8 text is shown as it is", "\xC3\xA9l\xC3\xA9phant", "\xC3\xA9l\xC3\xA9phant"},
};

class OddNamesTest : public ::testing::TestWithParam<OddName> {};

TEST_P(OddNamesTest, AddCheckConcealAndExport)
{
    const OddName& c = GetParam();
    TempFolder work;
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(work.Path() + "out");
    OwnedByAnOrdinaryUser(data);

    // add, with the name given bare after "--"
    Make(work.Path(), {c.name + ".png", Kind::Png});
    const ToolResult add = RunTool(work.Path(), {"add", "--data", "Data", "--", c.name + ".png"});
    EXPECT_EQ(add.exitCode, 0);
    ExpectLines(add.out, {c.shown + ".png: added as Data/" + c.shown + ".rzz (PNG, 40 x 30)"}, "add's output");
    ExpectLines(add.err, {}, "add's errors");
    ASSERT_TRUE(std::filesystem::exists(data + c.name + ".rzz"));
    EXPECT_EQ(ReadFile(data + c.name + ".rzz"), Concealed(BytesOf(Kind::Png)));

    // check lists it under its name, escaped, on one line
    const ToolResult check = RunTool(work.Path(), {"check", "--data", "Data"});
    EXPECT_EQ(check.exitCode, 0);
    ExpectLines(
        check.out,
        {"The program will show, in this order:", "1. " + c.shown + ".rzz PNG, 40 x 30", "1 picture will show."},
        "check's output");
    ExpectLines(check.err, {}, "check's errors");

    // export, with the file given bare after "--", into a folder
    const ToolResult exported = RunTool(work.Path(), {"export", "--", "Data/" + c.name + ".rzz", "out"});
    EXPECT_EQ(exported.exitCode, 0);
    ExpectLines(exported.out, {"Data/" + c.shown + ".rzz: exported to out/" + c.shown + ".png (PNG, 40 x 30)"},
                "export's output");
    EXPECT_EQ(ReadFile(work.Path() + "out/" + c.name + ".png"), BytesOf(Kind::Png));

    // conceal, in place
    Make(work.Path(), {c.name + ".rzz", Kind::Gif});
    const ToolResult conceal = RunTool(work.Path(), {"conceal", "--", c.name + ".rzz"});
    EXPECT_EQ(conceal.exitCode, 0);
    ExpectLines(conceal.out, {c.shown + ".rzz: concealed (GIF, 24 x 18)"}, "conceal's output");
    EXPECT_EQ(ReadFile(work.Path() + c.name + ".rzz"), Concealed(BytesOf(Kind::Gif)));
}

// A refusal names the file as the results do: escaped, on one line.
TEST_P(OddNamesTest, RefusalsNameTheFileOnOneLine)
{
    const OddName& c = GetParam();
    TempFolder work;
    Make(work.Path(), {c.name + ".rzz", Kind::Text});
    const ToolResult conceal = RunTool(work.Path(), {"conceal", "--", c.name + ".rzz", c.name + ".gone"});
    EXPECT_EQ(conceal.exitCode, 1);
    ExpectLines(conceal.err,
                {"frimble-pictures: " + c.shown + ".rzz: not a PNG, GIF or JPEG picture; left as it is",
                 "frimble-pictures: " + c.shown + ".gone: cannot open: No such file or directory"},
                "conceal's errors");
}

INSTANTIATE_TEST_SUITE_P(Names, OddNamesTest, ::testing::ValuesIn(kOddNames));

}  // namespace
