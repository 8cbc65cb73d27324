// frimble-pictures add on PDF books, WebP, HEIF and AVIF pictures: each becomes a concealed PNG in
// Data that holds what the file holds (upright, alpha and depth kept, grey staying grey), a book
// one picture a page named after it, and a file that fails leaves nothing of itself behind.
#include "ToolRun.h"

#include "ConvertFixtures.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A scratch folder with empty Data/ and in/ folders. The tool runs from the folder, so "Data" and
// "in/..." resolve inside it. folder is declared before data, so data's initializer can already
// use folder.Path().
struct Work {
    TempFolder folder;
    std::string data = folder.Path() + "Data/";
    Work()
    {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(folder.Path() + "in");
    }
    ToolResult Add(const std::vector<std::string>& arguments)
    {
        // Every run puts "add --data Data" before the caller's arguments.
        std::vector<std::string> line = {"add", "--data", "Data"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        return RunTool(folder.Path(), line);
    }
    void Put(const std::string& name, const Bytes& bytes) { WriteFile(folder.Path() + "in/" + name, bytes); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : Snapshot(data))
            names.push_back(name);
        return names;
    }
};

// Whether a pixel is within tolerance of a colour (lossy formats come close, lossless exact).
::testing::AssertionResult Near(const QImage& image, int x, int y, QColor expected, int tolerance)
{
    // The largest difference over all four channels, alpha included. For example, (130,128,128)
    // against grey 128 differs by 2 and passes a tolerance of 2.
    const QColor got = image.pixelColor(x, y);
    const int diff = std::max({std::abs(got.red() - expected.red()), std::abs(got.green() - expected.green()),
                               std::abs(got.blue() - expected.blue()), std::abs(got.alpha() - expected.alpha())});
    if (diff <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                         << got.name(QColor::HexArgb).toStdString() << ", not "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// The quarters of MakeQuarters as they stand upright, seen in a picture of the upright size.
void ExpectQuarters(const QImage& image, bool alpha, bool grey, int tolerance)
{
    const int w = image.width();
    const int h = image.height();
    // The fourth quarter is blue, half transparent when alpha is set.
    const QColor quarters[4] = {Qt::black, Qt::red, Qt::green, QColor(0, 0, 255, alpha ? 128 : 255)};
    // These are the centres of the four quarters: 40 x 30 gives (10,7), (30,7), (10,22) and
    // (30,22).
    const QPoint centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int q = 0; q < 4; ++q) {
        QColor expected = quarters[q];
        if (grey) {
            // A grey picture is expected to hold qGray of each colour with its alpha kept; red
            // gives (255*11)/32 = 87.
            const int v = qGray(expected.rgb());
            expected = QColor(v, v, v, expected.alpha());
        }
        EXPECT_TRUE(Near(image, centres[q].x(), centres[q].y(), expected, tolerance)) << "quarter " << q;
    }
}

struct PictureCase {
    const char* title;
    const char* name;  // in in/
    std::function<Bytes()> make;
    int width, height;      // upright
    QImage::Format format;  // as Qt reads the PNG written
    int bitDepth;
    bool alpha, grey;
    // Tolerance is 0 where the PNG must match pixel for pixel, and 40 for the HEIF and AVIF cases.
    int tolerance;
    std::string what;  // in the added line's brackets
};

// gtest prints a case by its title rather than its bytes.
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.title; }

const std::vector<PictureCase> kPictureCases = {
    {"a lossless WebP, pixel for pixel", "web.webp", [] { return MakeWebp(MakeQuarters(40, 30)); }, 40, 30,
     QImage::Format_RGB32, 8, false, false, 0, "WebP converted to PNG, 40 x 30"},
    {"a WebP with alpha keeps it", "clear.webp", [] { return MakeWebp(MakeQuarters(40, 30, true)); }, 40, 30,
     QImage::Format_ARGB32, 8, true, false, 0, "WebP converted to PNG, 40 x 30"},
    {"a grey WebP stays grey", "grey.webp", [] { return MakeWebp(MakeQuarters(40, 30, false, true)); }, 40, 30,
     QImage::Format_Grayscale8, 8, false, true, 0, "WebP converted to PNG, 40 x 30"},
    {"a WebP turned a quarter by its EXIF stands upright", "turned.webp",
     // Stored as the upright picture turned anticlockwise; orientation 6 turns it back clockwise.
     [] {
         // Rotating by -90 turns the 40 x 30 picture anticlockwise, so it is stored as 30 x 40;
         // the case expects 40 x 30 after conversion.
         return MakeWebp(MakeQuarters(40, 30).transformed(QTransform().rotate(-90)), {6, 1});
     },
     40, 30, QImage::Format_RGB32, 8, false, false, 0, "WebP converted to PNG, 40 x 30"},
    {"an animated WebP gives its first frame", "moving.webp",
     [] {
         return MakeWebp(MakeQuarters(40, 30), {0, 3});
     },
     40, 30, QImage::Format_RGB32, 8, false, false, 0,
     "WebP converted to PNG, 40 x 30, the first frame of its animation"},
    {"a HEIC from a phone", "photo.heic", [] { return MakeHeif(HeifKind::Heic, MakeQuarters(64, 48)); }, 64, 48,
     QImage::Format_RGB32, 8, false, false, 40, "HEIF converted to PNG, 64 x 48"},
    {"a HEIC rotated by its irot stands upright", "side.heic",
     [] { return MakeHeif(HeifKind::Heic, MakeQuarters(64, 48).transformed(QTransform().rotate(-90)), {6}); }, 64, 48,
     QImage::Format_RGB32, 8, false, false, 40, "HEIF converted to PNG, 64 x 48"},
    {"a 10-bit HEIC becomes a 16-bit PNG", "deep.heic",
     [] {
         // The case expects a 16-bit PNG, read by Qt as Format_RGBX64.
         return MakeHeif(HeifKind::Heic, MakeQuarters(64, 48), {1, 10});
     },
     64, 48, QImage::Format_RGBX64, 16, false, false, 40, "HEIF converted to PNG, 64 x 48"},
    {"an AVIF with alpha keeps it", "clear.avif",
     [] {
         return MakeHeif(HeifKind::Avif, MakeQuarters(64, 48, true), {1, 8, true});
     },
     64, 48, QImage::Format_ARGB32, 8, true, false, 40, "AVIF converted to PNG, 64 x 48"},
    {"a grey AVIF stays grey", "grey.avif", [] { return MakeHeif(HeifKind::Avif, MakeQuarters(64, 48, false, true)); },
     64, 48, QImage::Format_Grayscale8, 8, false, true, 40, "AVIF converted to PNG, 64 x 48"},
    {"the format is known by its bytes, not its name", "really-webp.png", [] { return MakeWebp(MakeQuarters(40, 30)); },
     40, 30, QImage::Format_RGB32, 8, false, false, 0, "WebP converted to PNG, 40 x 30"},
};

class AddPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(AddPictureTest, LandsInDataAsAPngThatHoldsThePicture)
{
    const PictureCase& c = GetParam();
    Work work;
    work.Put(c.name, c.make());
    const ToolResult result = work.Add({std::string("in/") + c.name});
    ASSERT_EQ(result.exitCode, 0) << (result.err.empty() ? "" : result.err.front());
    // The added name is the input's stem plus .rzz: "really-webp.png" becomes
    // Data/really-webp.rzz.
    const std::string stem = std::filesystem::path(c.name).stem().string();
    ExpectLines(result.out, {"in/" + std::string(c.name) + ": added as Data/" + stem + ".rzz (" + c.what + ")"},
                "standard output");
    EXPECT_EQ(work.Names(), std::vector<std::string>{stem + ".rzz"});

    int bitDepth = 0;
    // RevealedPicture also reports the PNG's bit depth through bitDepth.
    const QImage image = RevealedPicture(work.data + stem + ".rzz", &bitDepth);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(c.width, c.height));
    EXPECT_EQ(image.format(), c.format);
    EXPECT_EQ(bitDepth, c.bitDepth);
    ExpectQuarters(image, c.alpha, c.grey, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Formats, AddPictureTest, ::testing::ValuesIn(kPictureCases));

// The black square's place says which page a picture is: 1 + (page - 1) % 6 inches from the left.
int PageOfSquare(const QImage& page)
{
    // Samples the middle of each inch at 300 dpi, x = 450, 750 ... 1950, at y = 1350. A grey level
    // below 40 counts as the square. If no slot is dark the result is 0, which matches no page.
    for (int slot = 0; slot < 6; ++slot)
        if (qGray(page.pixel(300 * (1 + slot) + 150, 1350)) < 40)
            return slot + 1;
    return 0;
}

TEST(AddBook, EachPageBecomesAnA4PictureAt300DpiNamedAfterTheBookAndPage)
{
    Work work;
    work.Put("Dinosaurs.pdf", MakePdfBook(3));
    const ToolResult result = work.Add({"in/Dinosaurs.pdf"});
    ASSERT_EQ(result.exitCode, 0) << (result.err.empty() ? "" : result.err.front());
    ExpectLines(result.out,
                {"in/Dinosaurs.pdf: page 1 added as Data/Dinosaurs - page 01.rzz (PDF converted to PNG, 2480 x 3508)",
                 "in/Dinosaurs.pdf: page 2 added as Data/Dinosaurs - page 02.rzz (PDF converted to PNG, 2480 x 3508)",
                 "in/Dinosaurs.pdf: page 3 added as Data/Dinosaurs - page 03.rzz (PDF converted to PNG, 2480 x 3508)"},
                "standard output");
    for (int page = 1; page <= 3; ++page) {
        // The "0" prefix gives the two-digit page numbers only for pages 1 to 9, which covers this
        // three-page book.
        const QImage image = RevealedPicture(work.data + "Dinosaurs - page 0" + std::to_string(page) + ".rzz");
        ASSERT_EQ(image.size(), QSize(2480, 3508));
        EXPECT_EQ(image.format(), QImage::Format_Grayscale8);  // grey where the page is grey, no colour
        // The test expects a grey patch near the top-left and white near the bottom-right, each
        // within the given tolerance.
        EXPECT_TRUE(Near(image, 100, 100, QColor(128, 128, 128), 2));
        EXPECT_TRUE(Near(image, 2400, 3400, Qt::white, 0));  // white behind
        EXPECT_EQ(PageOfSquare(image), page);
    }
}

struct PagesCase {
    const char* title;
    int bookPages;
    std::vector<std::string> options;
    std::vector<Entry> dataBefore;
    int exitCode;
    // These names are in Data's listing order, and pages gives each one's page at the same index.
    std::vector<std::string> added;  // names in Data afterwards besides dataBefore, and for each its page
    std::vector<int> pages;
    std::vector<std::string> err;
};

void PrintTo(const PagesCase& c, std::ostream* out) { *out << c.title; }

const std::vector<PagesCase> kPagesCases = {
    {"pages picked, in page order",
     10,
     {"--pages", "9,2-3"},
     {},
     0,
     {"book - page 02.rzz", "book - page 03.rzz", "book - page 09.rzz"},
     {2, 3, 9},
     {}},
    {"a name taken gets a number",
     2,
     {"--pages", "1"},
     {{"book - page 01.rzz", Kind::ConcealedPng}},
     0,
     {"book - page 01 (2).rzz"},
     {1},
     {}},
    {"a page beyond the last leaves nothing",
     3,
     {"--pages", "2-4"},
     {},
     1,
     {},
     {},
     {"frimble-pictures: in/book.pdf: the book has 3 pages: there is no page 4"}},
    {"a book of 60 pages needs --pages",
     60,
     {},
     {},
     1,
     {},
     {},
     {"frimble-pictures: in/book.pdf: a book of 60 pages: more than 50 are added only when picked, with --pages "
      "(for example --pages 1-50)"}},
    {"a book of 60 pages with --pages",
     60,
     {"--pages", "59-60"},
     {},
     0,
     {"book - page 59.rzz", "book - page 60.rzz"},
     {59, 60},
     {}},
};

class AddBookPagesTest : public ::testing::TestWithParam<PagesCase> {};

TEST_P(AddBookPagesTest, PicksAndNamesPages)
{
    const PagesCase& c = GetParam();
    Work work;
    // The files present before are made first, so the test can check that adding leaves them
    // alone.
    MakeAll(work.data, c.dataBefore);
    const auto before = Snapshot(work.data);
    work.Put("book.pdf", MakePdfBook(c.bookPages, 504, 396));
    std::vector<std::string> arguments = c.options;
    arguments.push_back("in/book.pdf");
    const ToolResult result = work.Add(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    ExpectLines(result.err, c.err, "standard error");
    auto after = Snapshot(work.data);
    // Each earlier file must keep its bytes. Looking up a file that has gone inserts an empty
    // entry, so a removed file also shows up as changed. Erasing leaves only the added files.
    for (const auto& [name, bytes] : before) {
        EXPECT_EQ(after[name], bytes) << name << " was changed";
        after.erase(name);
    }
    std::vector<std::string> added;
    for (const auto& [name, bytes] : after)
        added.push_back(name);
    // The added names are compared in the snapshot's order against c.added.
    EXPECT_EQ(added, c.added);
    // The loop stops at the shorter list, so a wrong count does not index past either list.
    for (std::size_t i = 0; i < c.added.size() && i < added.size(); ++i)
        EXPECT_EQ(PageOfSquare(RevealedPicture(work.data + c.added[i])), 1 + (c.pages[i] - 1) % 6) << c.added[i];
}

INSTANTIATE_TEST_SUITE_P(Pages, AddBookPagesTest, ::testing::ValuesIn(kPagesCases));

TEST(AddBook, PagesThatAreNoListAreAUsageError)
{
    Work work;
    // Zero, a reversed range, a non-number, an empty item and an empty list must each give exit
    // code 2; in/book.pdf is never written here.
    for (const char* wrong : {"0", "3-2", "a", "1,,2", ""}) {
        const ToolResult result = work.Add({"--pages", wrong, "in/book.pdf"});
        EXPECT_EQ(result.exitCode, 2) << wrong;
    }
}

// A damaged file of each kind costs that file only: its message, exit 1, nothing of it in Data, and
// the next file is added.
struct DamagedCase {
    const char* title;
    const char* name;
    std::function<Bytes()> make;
};

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.title; }

Bytes CutShort(Bytes bytes, double keep)
{
    // Keeps that fraction of the bytes, rounded down: 0.5 of 101 bytes keeps 50.
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep));
    return bytes;
}

Bytes Scrambled(Bytes bytes, std::size_t from)
{
    // Each byte from `from` on becomes b * 31 + 7 (mod 256), so 0 becomes 7 and 1 becomes 38,
    // while the bytes before it stay, such as the PDF's nine-byte header.
    for (std::size_t i = from; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] * 31 + 7);
    return bytes;
}

const std::vector<DamagedCase> kDamagedCases = {
    {"a PDF that is only its header", "book.pdf", [] { return Bytes{'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'}; }},
    {"a PDF scrambled after its header", "book.pdf", [] { return Scrambled(MakePdfBook(2), 9); }},
    {"a WebP cut short", "web.webp", [] { return CutShort(MakeWebp(MakeQuarters(40, 30)), 0.5); }},
    {"a WebP scrambled", "web.webp", [] { return Scrambled(MakeWebp(MakeQuarters(40, 30)), 30); }},
    {"a HEIC cut short", "photo.heic", [] { return CutShort(MakeHeif(HeifKind::Heic, MakeQuarters(64, 48)), 0.6); }},
    {"an AVIF scrambled", "pic.avif", [] { return Scrambled(MakeHeif(HeifKind::Avif, MakeQuarters(64, 48)), 40); }},
};

class AddDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(AddDamagedTest, CostsThatFileOnly)
{
    const DamagedCase& c = GetParam();
    Work work;
    work.Put(c.name, c.make());
    work.Put("good.webp", MakeWebp(MakeQuarters(40, 30)));
    // The damaged file comes first, so a good.rzz in Data shows that the run went on to the next
    // file.
    const ToolResult result = work.Add({std::string("in/") + c.name, "in/good.webp"});
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_EQ(result.err.size(), 1u) << result.err[0] << "|" << result.err.back();
    // rfind at position 0 returns 0 only when the message begins with the tool's name and the
    // damaged file's path.
    EXPECT_EQ(result.err[0].rfind("frimble-pictures: in/" + std::string(c.name) + ": ", 0), 0u) << result.err[0];
    // Data must hold only the good file's picture, with nothing left behind by the damaged one.
    EXPECT_EQ(work.Names(), std::vector<std::string>{"good.rzz"});
}

INSTANTIATE_TEST_SUITE_P(Damaged, AddDamagedTest, ::testing::ValuesIn(kDamagedCases));

}  // namespace
