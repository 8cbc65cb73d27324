// Pictures from a phone or a camera, stored turned with an EXIF Orientation: add takes them in, check
// lists each at the size it stands upright in (each of the eight orientations in both byte orders as
// JPEG, and as PNG with an eXIf chunk), and export gives the file's own bytes back, tag and all.
#include "ToolRun.h"

#include "ExifFixtures.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Upright 30 x 60; stored 60 x 30 for the orientations that turn a quarter.
const QImage& Upright()
{
    static const QImage upright = MarkedUpright(30, 60);
    return upright;
}

struct TTaggedFile {
    std::string name;
    Bytes bytes;
};

std::vector<TTaggedFile> TaggedFiles()
{
    std::vector<TTaggedFile> files;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string n = std::to_string(orientation);
        files.push_back({"mm" + n + ".jpg", OrientedJpeg(Upright(), orientation, true)});
        files.push_back({"ii" + n + ".jpg", OrientedJpeg(Upright(), orientation, false)});
        files.push_back({"exif" + n + ".png", OrientedPng(Upright(), orientation, orientation % 2 == 1)});
    }
    return files;
}

std::string Stem(const std::string& name) { return name.substr(0, name.find('.')); }

TEST(UprightPicturesTool, AddAndCheckGiveTheUprightSize)
{
    TempFolder work;
    MakeFolder(work.Path() + "Data");
    std::vector<std::string> arguments = {"add", "--data", "Data"};
    std::vector<std::string> added;
    std::vector<std::string> listed = {"The program will show, in this order:"};
    for (const TTaggedFile& f : TaggedFiles()) {
        WriteFile(work.Path() + f.name, f.bytes);
        arguments.push_back(f.name);
        const std::string format = f.name.ends_with(".png") ? "PNG" : "JPEG";
        added.push_back(f.name + ": added as Data/" + Stem(f.name) + ".rzz (" + format + ", 30 x 60)");
        listed.push_back(Stem(f.name) + ".rzz " + format + ", 30 x 60");
    }
    const ToolResult add = RunTool(work.Path(), arguments);
    EXPECT_EQ(add.exitCode, 0);
    ExpectLines(add.out, added, "stdout");

    const ToolResult check = RunTool(work.Path(), {"check", "--data", "Data"});
    EXPECT_EQ(check.exitCode, 0);
    // The pictures come numbered in the folder's own order, then the closing count.
    std::vector<std::string> out = check.out;
    for (std::string& line : out)
        line = std::regex_replace(line, std::regex("^ *[0-9]+\\. "), "");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), std::to_string(TaggedFiles().size()) + " pictures will show.");
    out.pop_back();
    ExpectLines(out, listed, "stdout");
}

TEST(UprightPicturesTool, ExportGivesTheFilesOwnBytesBackTagAndAll)
{
    TempFolder work;
    MakeFolder(work.Path() + "out");
    for (const TTaggedFile& f : TaggedFiles()) {
        SCOPED_TRACE(f.name);
        const std::string concealed = Stem(f.name) + ".rzz";
        WriteFile(work.Path() + concealed, Concealed(f.bytes));
        const ToolResult result = RunTool(work.Path(), {"export", concealed, "out"});
        EXPECT_EQ(result.exitCode, 0);
        const std::string exported = work.Path() + "out/" + Stem(f.name) + (f.name.ends_with(".png") ? ".png" : ".jpg");
        ASSERT_TRUE(Exists(exported));
        EXPECT_EQ(ReadFile(exported), f.bytes);
    }
}

}  // namespace
