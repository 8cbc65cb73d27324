// check on the entries of a Data folder that are no picture the program shows: pictures in formats it
// has no reader for, told apart by their first bytes, with the Debian command that converts them; and
// files and folders that are no picture at all, named as passed over. Also how the listing lines up
// and how the tool words sizes and the GIF reader's complaints.
#include "ToolRun.h"

#include "PictureFixtures.h"
#include "store/Concealment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

Bytes BytesFrom(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct FormatCase {
    const char* name;
    std::string firstBytes;
    std::string expected;  // standard error, after "frimble-pictures: Data/NAME: will not show: "
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

std::string Convert(const std::string& format, const std::string& package, const std::string& command)
{
    return "a " + format + " picture, which the program cannot read; convert it to PNG or JPEG first (the Debian " +
           "package " + package + " has the command), and add it with: " + command;
}

// A format that add converts itself.
std::string Add(const std::string& what, const std::string& verb, const std::string& command)
{
    return what + ", which the program cannot read as it is; " + verb + " with: " + command;
}

const std::vector<FormatCase> kFormatCases = {
    {"web.webp", std::string("RIFF\x24\0\0\0WEBPVP8 ", 16),
     Add("a WebP picture", "add it", "frimble-pictures add --data Data Data/web.webp && rm Data/web.webp")},
    {"p.heic",
     std::string("\0\0\0\x18"
                 "ftypheic\0\0\0\0mif1heic",
                 24),
     Add("a HEIF picture", "add it", "frimble-pictures add --data Data Data/p.heic && rm Data/p.heic")},
    {"a.avif",
     std::string("\0\0\0\x1c"
                 "ftypavif\0\0\0\0avifmif1",
                 24),
     Add("an AVIF picture", "add it", "frimble-pictures add --data Data Data/a.avif && rm Data/a.avif")},
    {"scan.tif", std::string("II*\0\x08\0\0\0\0\0\0\0", 12),
     Convert("TIFF", "imagemagick",
             "convert Data/scan.tif scan.png && frimble-pictures add --data Data scan.png && rm Data/scan.tif")},
    {"old.bmp", std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18),
     Convert("BMP", "imagemagick",
             "convert Data/old.bmp old.png && frimble-pictures add --data Data old.png && rm Data/old.bmp")},
    {"book.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n",
     Add("a PDF book", "add its pages", "frimble-pictures add --data Data Data/book.pdf && rm Data/book.pdf")},
};

class CheckFormatsTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CheckFormatsTest, APictureInAnotherFormatIsNamedWithItsConversion)
{
    const FormatCase& c = GetParam();
    TempFolder work;
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    Make(data, {"cat.rzz", Kind::ConcealedPng});
    WriteFile(data + c.name, BytesFrom(c.firstBytes + std::string(64, 'x')));
    OwnedByAnOrdinaryUser(data);

    const ToolResult result = RunTool(work.Path(), {"check", "--data", "Data"});
    EXPECT_EQ(result.exitCode, 1);
    ExpectLines(result.err, {"frimble-pictures: Data/" + std::string(c.name) + ": will not show: " + c.expected},
                "standard error");
    EXPECT_EQ(result.out.back(), "1 picture will show; 1 file will not.");
}

INSTANTIATE_TEST_SUITE_P(Formats, CheckFormatsTest, ::testing::ValuesIn(kFormatCases));

// The listing's columns line up by what a terminal shows: numbers right-aligned past 9, and names
// with letters of several bytes or of two columns counted by their width.
TEST(CheckColumns, LineUpByDisplayWidth)
{
    TempFolder data;
    const std::vector<std::string> names = {"a.rzz", "b.rzz", "c.rzz", "d.rzz", "e.rzz",   "f.rzz",
                                            "g.rzz", "h.rzz", "i.rzz", "j.rzz", "Bär.rzz", "猫.rzz"};
    for (const std::string& name : names)
        Make(data.Path(), {name, Kind::ConcealedPng});
    OwnedByAnOrdinaryUser(data.Path());

    const ToolResult result = RunTool(data.Path(), {"check", "--data", "."});
    ASSERT_EQ(result.exitCode, 0);
    std::size_t column = std::string::npos;
    std::size_t dot = std::string::npos;
    int listed = 0;
    for (const std::string& line : result.out) {
        const std::size_t at = line.find("PNG, 40 x 30");
        if (at == std::string::npos)
            continue;
        ++listed;
        // Columns before the format: bytes less the extra bytes of multi-byte letters, plus one for
        // the wide one.
        std::size_t width = 0;
        for (std::size_t i = 0; i < at; ++i)
            if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80)
                ++width;
        if (line.find("猫") != std::string::npos)
            ++width;
        if (column == std::string::npos)
            column = width;
        EXPECT_EQ(width, column) << line;
        // Before ". " stand only spaces and digits, so its byte offset is its column.
        if (dot == std::string::npos)
            dot = line.find(". ");
        EXPECT_EQ(line.find(". "), dot) << line;
    }
    EXPECT_EQ(listed, static_cast<int>(names.size()));
    EXPECT_EQ(result.out[1].substr(0, 5), "   1.") << "numbers are right-aligned under the widest, 12";
}

// Sizes read in MB, and giflib's words for a GIF cut short in the tool's own.
TEST(CheckWords, SizesInMegabytesAndTheGifReadersComplaintInPlainWords)
{
    TempFolder work;
    const std::string data = work.Path() + "Data/";
    std::filesystem::create_directories(data);
    // Sparse: 81 MB that take no room on the disk.
    std::ofstream(data + "big.rzz").close();
    ASSERT_EQ(::truncate((data + "big.rzz").c_str(), 81L * 1024 * 1024), 0);
    Bytes cut = BytesOf(Kind::Gif);
    cut.resize(cut.size() / 2);
    WriteFile(data + "cut.rzz", Concealed(cut));
    OwnedByAnOrdinaryUser(data);

    const ToolResult result = RunTool(work.Path(), {"check", "--data", "Data"});
    EXPECT_EQ(result.exitCode, 1);
    ExpectLines(result.err,
                {"frimble-pictures: Data/big.rzz: will not show: cannot read: too large (81 MB, at most 80 MB)",
                 "frimble-pictures: Data/cut.rzz: will not show: concealed, but damaged: GIF: cannot read the pixels: "
                 "the GIF data ends early"},
                "standard error");
    for (const std::string& line : result.err) {
        EXPECT_EQ(line.find("given file"), std::string::npos) << line;
        EXPECT_EQ(line.find("bytes"), std::string::npos) << line;
    }
}

}  // namespace
