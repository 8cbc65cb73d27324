// The sample collection in data/Data and the artworks in assets/: a fresh run of the drawing
// programs writes exactly the committed files, every page is concealed and reveals a picture of
// the listed format and size, and the command-line options make the pages benchmarks ask for.
#include "store/Concealment.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The committed collection a fresh run must match name for name and byte for byte.
const fs::path kCommittedCollection = fs::path(FRIMBLE_SOURCE_DIR) / "data" / "Data";
const fs::path kCommittedAssets = fs::path(FRIMBLE_SOURCE_DIR) / "assets";

// A missing or unreadable file gives an empty vector, not an error; callers then see it as too
// short or as a mismatch.
Bytes ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Names only, so an output folder and the committed one compare as sets regardless of order; every
// entry counts, subfolders included.
std::set<std::string> FileNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Returns the exit code, or -1 when the program runs past 120 seconds or does not exit normally,
// so a hang or crash can never pass an expectation of 0 or 2.
int RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

int DrawPictures(const QStringList& arguments) { return RunProgram(QStringLiteral(FRIMBLE_DRAW_PICTURES), arguments); }

// What a file's first bytes say it is.
enum class Kind { None, Png, Gif, Jpeg };

// A concealed page must give Kind::None; input shorter than a signature never matches it.
Kind KindOf(const Bytes& bytes)
{
    const auto startsWith = [&](std::initializer_list<std::uint8_t> signature) {
        return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
    };
    if (startsWith({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return Kind::Png;
    if (startsWith({'G', 'I', 'F', '8', '7', 'a'}) || startsWith({'G', 'I', 'F', '8', '9', 'a'}))
        return Kind::Gif;
    if (startsWith({0xFF, 0xD8, 0xFF}))
        return Kind::Jpeg;
    return Kind::None;
}

// The format details a reader sees before decoding: PNG colour type, JPEG components.
int PngColourType(const Bytes& png) { return png.size() > 25 ? png[25] : -1; }

// Walks the segments after the two-byte start-of-image marker: each is 0xFF, a marker byte and a
// big-endian length counting itself but not the marker, so an APP0 of length 16 at offset 2 moves
// i to 20. In a C0 or C2 frame header the component count follows length (2), precision (1),
// height (2) and width (2), at i + 9; a missing 0xFF or running out of data gives -1.
int JpegComponents(const Bytes& jpeg)
{
    for (std::size_t i = 2; i + 9 < jpeg.size();) {
        if (jpeg[i] != 0xFF)
            return -1;
        const std::uint8_t marker = jpeg[i + 1];
        const std::size_t length = static_cast<std::size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]);
        if (marker == 0xC0 || marker == 0xC2)
            return jpeg[i + 9];
        i += 2 + length;
    }
    return -1;
}

// The argument is a copy, so the caller keeps the concealed bytes.
Bytes Revealed(Bytes bytes)
{
    ToggleConcealment(std::span<std::uint8_t>(bytes));
    return bytes;
}

// QImage picks the reader from the content, so concealed bytes give a null image.
QImage Decoded(const Bytes& bytes)
{
    return QImage::fromData(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

// A -1 in either header field means that check does not apply to the page's format and is skipped.
struct PageCase {
    const char* file;
    Kind kind;
    int pngColourType;   // 0 grey, 3 palette; -1 when not a PNG
    int jpegComponents;  // 1 grey; -1 when not a JPEG
    int width, height;
};

// Test names allow only letters, digits and underscores, so the name is cut at the first dot:
// Fish.rzz gives Fish.
std::string PageName(const ::testing::TestParamInfo<PageCase>& info)
{
    const std::string file = info.param.file;
    return file.substr(0, file.find('.'));
}

// PNG colour types as the IHDR header stores them; PngColourType reads byte 25, after the 8-byte
// signature, the chunk length and type (4 each), width and height (4 each) and bit depth (1).
constexpr int kGrey = 0;
constexpr int kPalette = 3;

// The collection as it ships: A4 at 150 dpi, portrait and landscape, every reader exercised.
const PageCase kPages[] = {
    {"Splashscreen.rzz", Kind::Png, kPalette, -1, 1754, 1240},
    {"Butterfly.rzz", Kind::Png, kGrey, -1, 1240, 1754},
    {"Castle.rzz", Kind::Gif, -1, -1, 1240, 1754},
    {"Fish.rzz", Kind::Jpeg, -1, 1, 1754, 1240},
    {"Flower.rzz", Kind::Png, kPalette, -1, 1240, 1754},
    {"House.rzz", Kind::Png, kGrey, -1, 1754, 1240},
    {"Mandala.rzz", Kind::Gif, -1, -1, 1240, 1754},
    {"Patchwork.rzz", Kind::Jpeg, -1, 1, 1754, 1240},
    {"Rocket.rzz", Kind::Png, kGrey, -1, 1240, 1754},
};

class CommittedPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(CommittedPageTest, IsConcealedAndRevealsItsFormatAndSize)
{
    const PageCase& page = GetParam();
    const Bytes concealed = ReadBytes(kCommittedCollection / page.file);
    // A missing file reads as empty and fails here, before the checks that would need its bytes.
    ASSERT_GE(concealed.size(), kConcealedMinimumSize) << page.file << " is missing or too short";
    EXPECT_EQ(KindOf(concealed), Kind::None) << page.file << " starts with a plain picture signature";
    // Beyond lacking a signature, the concealed page must not decode at all.
    EXPECT_TRUE(Decoded(concealed).isNull()) << page.file << " can be read without revealing it";

    const Bytes plain = Revealed(concealed);
    // Stops on a wrong format, since the header and decoding checks below assume it.
    ASSERT_EQ(KindOf(plain), page.kind);
    if (page.pngColourType >= 0) {
        EXPECT_EQ(PngColourType(plain), page.pngColourType);
    }
    if (page.jpegComponents >= 0) {
        EXPECT_EQ(JpegComponents(plain), page.jpegComponents);
    }
    const QImage image = Decoded(plain);
    ASSERT_FALSE(image.isNull()) << page.file << " does not decode";
    EXPECT_EQ(image.width(), page.width);
    EXPECT_EQ(image.height(), page.height);
}

INSTANTIATE_TEST_SUITE_P(SampleCollection, CommittedPageTest, ::testing::ValuesIn(kPages), PageName);

TEST(SampleCollectionTest, HoldsExactlyTheListedPages)
{
    std::set<std::string> listed;
    for (const PageCase& page : kPages)
        listed.insert(page.file);
    // Set equality, so a stray file, a missing page or a misspelt name in kPages all fail.
    EXPECT_EQ(FileNames(kCommittedCollection), listed);
}

TEST(SampleCollectionTest, FreshRunWritesTheCommittedFilesByteForByte)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // Draws the whole collection into an empty temporary folder.
    ASSERT_EQ(DrawPictures({"--out", out.path()}), 0);
    const fs::path fresh = out.path().toStdString();
    // Names first, so a missing or extra file stops the test with a clear difference before the
    // byte comparisons.
    ASSERT_EQ(FileNames(fresh), FileNames(kCommittedCollection));
    // Files are compared with == inside EXPECT_TRUE so a failure prints the name and hint, not two
    // large byte vectors.
    for (const std::string& name : FileNames(fresh))
        EXPECT_TRUE(ReadBytes(fresh / name) == ReadBytes(kCommittedCollection / name))
            << name << " differs from a fresh drawing: rerun the sample_pictures target and commit";
}

// Benchmarks ask for pages of other sizes and formats, plain or concealed.
struct OptionCase {
    // format and size are passed verbatim; file is the one name expected in the output folder,
    // .rzz when concealed.
    const char* format;
    const char* size;
    bool plain;
    const char* file;
    Kind kind;
    int width, height;
};

// png-grey, 620x877, plain gives png-grey_620x877_plain, then png_grey_620x877_plain, since dashes
// are not allowed in test names.
std::string OptionName(const ::testing::TestParamInfo<OptionCase>& info)
{
    std::string name =
        std::string(info.param.format) + "_" + info.param.size + (info.param.plain ? "_plain" : "_concealed");
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

class DrawingOptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(DrawingOptionTest, WritesThePageAskedFor)
{
    const OptionCase& option = GetParam();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // --only Fish limits the run to one page, so the folder must hold exactly one file.
    QStringList arguments{"--out", out.path(), "--only", "Fish", "--format", option.format, "--size", option.size};
    if (option.plain)
        arguments << "--plain";
    ASSERT_EQ(DrawPictures(arguments), 0);
    const fs::path folder = out.path().toStdString();
    ASSERT_EQ(FileNames(folder), std::set<std::string>{option.file});
    Bytes bytes = ReadBytes(folder / option.file);
    if (!option.plain) {
        EXPECT_EQ(KindOf(bytes), Kind::None);
        bytes = Revealed(bytes);
    }
    ASSERT_EQ(KindOf(bytes), option.kind);
    const QImage image = Decoded(bytes);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), option.width);
    EXPECT_EQ(image.height(), option.height);
}

// Portrait, landscape and square sizes, plain and concealed, across five format values.
INSTANTIATE_TEST_SUITE_P(SampleCollection, DrawingOptionTest,
                         ::testing::Values(OptionCase{"png-grey", "620x877", true, "Fish.png", Kind::Png, 620, 877},
                                           OptionCase{"png-palette", "877x620", false, "Fish.rzz", Kind::Png, 877, 620},
                                           OptionCase{"gif", "300x424", true, "Fish.gif", Kind::Gif, 300, 424},
                                           OptionCase{"jpeg", "424x300", false, "Fish.rzz", Kind::Jpeg, 424, 300},
                                           OptionCase{"jpeg-grey", "301x301", true, "Fish.jpg", Kind::Jpeg, 301, 301}),
                         OptionName);

// A landscape page asked for in portrait is turned, not shrunk: its ink reaches both long edges'
// neighbourhood, not just a band across the middle.
TEST(SampleCollectionTest, LandscapePageOnPortraitSizeIsTurnedToFill)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    ASSERT_EQ(
        DrawPictures({"--out", out.path(), "--only", "Fish", "--format", "png-grey", "--size", "248x351", "--plain"}),
        0);
    // One grey byte per pixel, so rowHasInk scans a scanline directly; ink is any pixel below 100.
    const QImage page = QImage(out.filePath("Fish.png")).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(page.size(), QSize(248, 351));
    const auto rowHasInk = [&](int y) {
        const uchar* line = page.constScanLine(y);
        return std::any_of(line, line + page.width(), [](uchar v) { return v < 100; });
    };
    // Fish is landscape, 1754 x 1240 in kPages; shrunk to 248 wide it would be about 248 * 1240 /
    // 1754 = 175 rows, centred in rows 88 to 263, leaving rows 15 and 336 blank.
    EXPECT_TRUE(rowHasInk(15)) << "nothing drawn near the top";
    EXPECT_TRUE(rowHasInk(page.height() - 15)) << "nothing drawn near the bottom";
}

TEST(SampleCollectionTest, RefusesBadOptionsWithoutWriting)
{
    const std::vector<QStringList> bad = {
        {"--only", "Dragon"}, {"--format", "bmp"}, {"--size", "12x12"}, {"--size", "wide"}, {"--colour"},
    };
    // Each case gets its own empty folder and run, so one case's output cannot hide another's; 2
    // is the expected refusal code, apart from -1 for a crash or hang.
    for (const QStringList& arguments : bad) {
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        EXPECT_EQ(DrawPictures(QStringList{"--out", out.path()} + arguments), 2) << arguments.join(' ').toStdString();
        // The folder must stay empty: refusal comes before any writing, not after a partial run.
        EXPECT_TRUE(FileNames(out.path().toStdString()).empty()) << arguments.join(' ').toStdString();
    }
}

#ifdef FRIMBLE_DRAW_ASSETS
// Only names the program writes are compared, so extra committed assets go unchecked here; one
// missing from assets reads as empty and mismatches.
TEST(ArtworkTest, FreshRunWritesTheCommittedArtworksByteForByte)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    ASSERT_EQ(RunProgram(QStringLiteral(FRIMBLE_DRAW_ASSETS), {"--out", out.path()}), 0);
    const fs::path fresh = out.path().toStdString();
    for (const std::string& name : FileNames(fresh))
        EXPECT_TRUE(ReadBytes(fresh / name) == ReadBytes(kCommittedAssets / name))
            << name << " differs from a fresh drawing: rerun the assets target and commit";
}
#endif

TEST(ArtworkTest, LogoIsATransparentGifOfItsControlsSize)
{
    const Bytes logo = ReadBytes(kCommittedAssets / "logo.gif");
    ASSERT_EQ(KindOf(logo), Kind::Gif);
    const QImage image = Decoded(logo);
    ASSERT_EQ(image.size(), QSize(225, 193));
    ASSERT_TRUE(image.hasAlphaChannel());
    // ARGB32 gives qAlpha a per-pixel alpha whatever format the GIF decoded to.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(argb.pixel(0, 0)), 0) << "the corner should show the background";
    EXPECT_EQ(qAlpha(argb.pixel(112, 110)), 255) << "the name should be opaque";
}

TEST(ArtworkTest, IconsHaveTheirSizesAndAlpha)
{
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage icon = Decoded(ReadBytes(kCommittedAssets / ("icon-" + std::to_string(size) + ".png")));
        // Asserted first so the bottom-left corner (0, size - 1) lies inside the icon.
        ASSERT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_TRUE(icon.hasAlphaChannel()) << size;
        EXPECT_EQ(qAlpha(icon.pixel(0, size - 1)), 0) << size << ": the corner should be transparent";
    }
}

TEST(ArtworkTest, BackgroundIsALightJpegOfModerateSize)
{
    const Bytes background = ReadBytes(kCommittedAssets / "background.jpg");
    ASSERT_EQ(KindOf(background), Kind::Jpeg);
    // 300 KiB, 307200 bytes, as stored.
    EXPECT_LT(background.size(), 300u * 1024);
    const QImage image = Decoded(background).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(image.isNull());
    // Light everywhere, so that the buttons and the white panel stand out against it.
    long sum = 0;
    uchar darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            sum += line[x];
            darkest = std::min(darkest, line[x]);
        }
    }
    // Mean grey level over all pixels; the cast makes width times height a long product.
    EXPECT_GT(sum / (static_cast<long>(image.width()) * image.height()), 215);
    // One pixel at 120 or below is enough to fail.
    EXPECT_GT(darkest, 120);
}

}  // namespace

// setenv's last argument 0 leaves a platform already set in the environment; otherwise offscreen
// runs without a display.
int main(int argc, char** argv)
{
    // The JPEG and GIF readers are Qt plugins, found through the application object.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Built after InitGoogleTest, which removes the flags it recognises from argc and argv.
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
