// The GIF reader on files that ImageMagick makes from a picture drawn here (interlaced, transparent,
// two frames, a frame placed on a larger screen) and on GIFs written record by record (local palette,
// frames that the screen does not hold), and on damaged files, which raise and keep the previous picture.
#include "DamagedFiles.h"
#include "ReaderTestSupport.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/GifImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Five colours in bands and a disc, odd sizes so that the interlace passes and row padding show.
QImage DrawnPicture(int width, int height, bool withHole, bool otherColours = false)
{
    QImage image(width, height, QImage::Format_ARGB32);
    const QRgb bands[] = {qRgb(200, 30, 40), qRgb(20, 160, 60), qRgb(30, 40, 220), qRgb(250, 250, 250),
                          qRgb(10, 10, 10)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The band index steps every three columns and every two rows: at x 7, y 3 it is (2 +
            // 1) % 5 = 3, the near-white band.
            QRgb c = bands[(x / 3 + y / 2) % 5];
            if (otherColours)
                c = bands[(x / 2 + y) % 5] ^ 0x00ffff00u;
            // The hole covers columns from width / 3 up to width / 2 and rows from height / 4 up
            // to height / 2; for 24 x 20 that is x 8 to 11 and y 5 to 9, which holds the pixel at
            // (10, 7) checked below.
            if (withHole && x >= width / 3 && x < width / 2 && y >= height / 4 && y < height / 2)
                c = qRgba(0, 0, 0, 0);
            image.setPixel(x, y, c);
        }
    return image;
}

// RGBA bytes with every fully transparent pixel cleared to 0, 0, 0, 0: its colour is not seen.
TBytes VisibleRgba(const QImage& image)
{
    TBytes rgba = RgbaBytes(image);
    // Steps over whole pixels of four bytes each, the fourth being alpha.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i + 3] == 0)
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
    return rgba;
}

class MadeByImageMagick : public ::testing::Test {
protected:
    // Every file a test writes or converts lives in the temporary folder, which goes away with the
    // fixture.
    std::string Path(const char* name) const { return (folder_.path() + "/" + name).toStdString(); }

    std::string Save(const QImage& image, const char* name) const
    {
        std::string path = Path(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }

    TBytes Convert(const QStringList& args, const char* output) const
    {
        // The output path is appended after the given arguments, so it is always the last
        // argument, and the file is read back from that same path.
        RunConvert(QStringList(args) << QString::fromStdString(Path(output)));
        return ReadFile(Path(output));
    }

    QTemporaryDir folder_;
};

TEST_F(MadeByImageMagick, PlainGifDecodesToEveryPixelIndexed)
{
    const QImage source = DrawnPicture(23, 17, false);
    const TBytes gif = Convert({QString::fromStdString(Save(source, "plain.png"))}, "plain.gif");
    // Checks that the conversion produced the single frame the test assumes before judging the
    // reader.
    ASSERT_EQ(OutlineOf(gif).frames, 1);

    TGifImage picture;
    picture.LoadFromBytes(gif);
    EXPECT_EQ(picture.Pixels().format(), QImage::Format_Indexed8);
    EXPECT_EQ(VisibleRgba(picture.Pixels()), VisibleRgba(source));
}

TEST_F(MadeByImageMagick, InterlacedGifHasItsRowsInPlace)
{
    const QImage source = DrawnPicture(21, 37, false);
    const TBytes gif =
        Convert({QString::fromStdString(Save(source, "interlaced.png")), "-interlace", "GIF"}, "interlaced.gif");
    // Guards that ImageMagick really wrote an interlaced file; otherwise a pass would prove
    // nothing about row order.
    ASSERT_TRUE(OutlineOf(gif).interlaced);

    TGifImage picture;
    picture.LoadFromBytes(gif);
    EXPECT_EQ(VisibleRgba(picture.Pixels()), VisibleRgba(source));
}

TEST_F(MadeByImageMagick, TransparentIndexIsClear)
{
    const QImage source = DrawnPicture(24, 20, true);
    const TBytes gif = Convert({QString::fromStdString(Save(source, "hole.png"))}, "hole.gif");
    ASSERT_GE(OutlineOf(gif).transparent, 0);

    TGifImage picture;
    picture.LoadFromBytes(gif);
    EXPECT_EQ(picture.Pixels().format(), QImage::Format_Indexed8);
    EXPECT_EQ(picture.Pixels().pixelColor(10, 7).alpha(), 0);  // inside the hole
    EXPECT_EQ(VisibleRgba(picture.Pixels()), VisibleRgba(source));
}

// ImageMagick writes the first frame's colours as the global table; moved into the frame as a local
// table, with a global table of wrong colours left behind, the frame's own table must win.
TEST_F(MadeByImageMagick, LocalPaletteOfTheFirstFrameWins)
{
    const QImage source = DrawnPicture(17, 13, false);
    const TBytes gif = Convert({QString::fromStdString(Save(source, "global.png"))}, "global.gif");
    const TGifOutline outline = OutlineOf(gif);
    ASSERT_TRUE(outline.globalTable);
    ASSERT_FALSE(outline.localTable);

    // In the screen descriptor's flags byte, the low three bits N give a global table of 2^(N+1)
    // entries of three bytes: N = 2 means 8 entries, 24 bytes.
    const std::uint8_t sizeBits = gif[10] & 7;
    const std::size_t tableBytes = 3 * (std::size_t{2} << sizeBits);
    const auto table = gif.begin() + static_cast<std::ptrdiff_t>(outline.globalTableOffset);
    // The image descriptor is 10 bytes long, so this points just past it, and moved.back() below
    // is its flags byte.
    const auto descriptorEnd = gif.begin() + static_cast<std::ptrdiff_t>(outline.descriptorOffset + 10);
    TBytes moved(gif.begin(), descriptorEnd);
    // The global table left in place is inverted (255 minus each byte), so a reader using it would
    // produce wrong colours.
    for (std::size_t i = 0; i < tableBytes; ++i)
        moved[outline.globalTableOffset + i] = static_cast<std::uint8_t>(255 - moved[outline.globalTableOffset + i]);
    // 0x80 marks a local table on the frame, and the size bits copied from the screen give it the
    // same size as the original table.
    moved.back() = static_cast<std::uint8_t>(moved.back() | 0x80 | sizeBits);  // the frame's flags
    // The original table goes right after the descriptor, followed by the rest of the file
    // unchanged.
    moved.insert(moved.end(), table, table + static_cast<std::ptrdiff_t>(tableBytes));
    moved.insert(moved.end(), descriptorEnd, gif.end());
    ASSERT_TRUE(OutlineOf(moved).localTable);

    TGifImage picture;
    picture.LoadFromBytes(moved);
    EXPECT_EQ(VisibleRgba(picture.Pixels()), VisibleRgba(source));
}

TEST_F(MadeByImageMagick, FirstOfTwoFramesIsThePicture)
{
    const QImage first = DrawnPicture(19, 15, false);
    const QImage second = DrawnPicture(19, 15, false, true);
    // The two frames must differ, or showing the second frame would also pass.
    ASSERT_NE(VisibleRgba(first), VisibleRgba(second));
    const TBytes gif = Convert({"-delay", "20", QString::fromStdString(Save(first, "first.png")),
                                QString::fromStdString(Save(second, "second.png"))},
                               "two-frames.gif");
    ASSERT_EQ(OutlineOf(gif).frames, 2);

    TGifImage picture;
    picture.LoadFromBytes(gif);
    EXPECT_EQ(VisibleRgba(picture.Pixels()), VisibleRgba(first));
}

TEST_F(MadeByImageMagick, FrameOnALargerScreenIsPlacedWithClearSurroundings)
{
    const QImage source = DrawnPicture(12, 9, false);
    const TBytes gif =
        Convert({QString::fromStdString(Save(source, "small.png")), "-page", "30x20+7+5"}, "on-screen.gif");
    const TGifOutline outline = OutlineOf(gif);
    ASSERT_EQ(outline.screenWidth, 30);
    ASSERT_EQ(outline.left, 7);
    ASSERT_EQ(outline.top, 5);

    TGifImage picture;
    picture.LoadFromBytes(gif);
    ASSERT_EQ(picture.Width(), 30);
    ASSERT_EQ(picture.Height(), 20);
    const QImage& pixels = picture.Pixels();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // The 12 x 9 frame placed at +7+5 covers x 7 to 18 and y 5 to 13 of the 30 x 20
            // screen; every other pixel must be fully transparent.
            const bool inFrame = x >= 7 && x < 19 && y >= 5 && y < 14;
            if (inFrame)
                ASSERT_EQ(pixels.pixel(x, y), source.pixel(x - 7, y - 5)) << x << ", " << y;
            else
                ASSERT_EQ(qAlpha(pixels.pixel(x, y)), 0) << x << ", " << y;
        }
}

// ---- written record by record -----------------------------------------------------------------------

const std::vector<TColour> kColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {9, 8, 7}};

std::vector<std::uint8_t> Pattern(int width, int height, int colours)
{
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back(static_cast<std::uint8_t>((x * 3 + y * 7) % colours));
    return indices;
}

QRgb Colour(const TColour& c) { return qRgb(c[0], c[1], c[2]); }

TEST(WrittenGif, LocalPaletteWinsOverTheGlobalOne)
{
    // Decoy colours in the global table; if the reader used them, no pixel would match kColours.
    const std::vector<TColour> decoy = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}};
    TGifFrame frame{0, 0, 11, 6, Pattern(11, 6, 5)};
    frame.localColours = kColours;
    const TBytes gif = GifOf(11, 6, decoy, {frame});
    ASSERT_TRUE(OutlineOf(gif).localTable);

    TGifImage picture;
    picture.LoadFromBytes(gif);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(picture.Pixels().pixel(x, y), Colour(kColours[frame.indices[std::size_t(y * 11 + x)]]));
}

TEST(WrittenGif, LocalPaletteWithoutAGlobalOne)
{
    TGifFrame frame{0, 0, 9, 9, Pattern(9, 9, 5), true};
    frame.localColours = kColours;
    TGifImage picture;
    // The global table passed is empty, so the frame's own colours are the only ones available.
    picture.LoadFromBytes(GifOf(9, 9, {}, {frame}));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(picture.Pixels().pixel(x, y), Colour(kColours[frame.indices[std::size_t(y * 9 + x)]]));
}

struct TScreenCase {
    const char* name;
    int screenWidth, screenHeight;
    TGifFrame frame;
    int colours;  // entries in the global table
    int wantWidth, wantHeight;
    // When false, pixels outside the frame must have the colour at index 2, the value passed to
    // GifOf as the last argument in the test.
    bool clearOutside;  // surroundings transparent, rather than the background colour
};

void PrintTo(const TScreenCase& c, std::ostream* out) { *out << c.name; }

TGifFrame Frame(int left, int top, int width, int height, int transparent = -1)
{
    TGifFrame frame{left, top, width, height, Pattern(width, height, 5)};
    frame.transparent = transparent;
    return frame;
}

class GifScreen : public ::testing::TestWithParam<TScreenCase> {};

TEST_P(GifScreen, FirstFrameIsComposedOntoTheLogicalScreen)
{
    const TScreenCase& c = GetParam();
    std::vector<TColour> table = kColours;
    // The table is padded with grey entries up to the case's size; only the 256-entry case expects
    // the background colour outside the frame.
    table.resize(static_cast<std::size_t>(c.colours), TColour{100, 100, 100});
    TGifImage picture;
    picture.LoadFromBytes(GifOf(c.screenWidth, c.screenHeight, table, {c.frame}, 2));
    ASSERT_EQ(picture.Width(), c.wantWidth);
    ASSERT_EQ(picture.Height(), c.wantHeight);
    const QImage& pixels = picture.Pixels();
    const TGifFrame& f = c.frame;
    for (int y = 0; y < c.wantHeight; ++y)
        for (int x = 0; x < c.wantWidth; ++x) {
            const QRgb got = pixels.pixel(x, y);
            if (x >= f.left && x < f.left + f.width && y >= f.top && y < f.top + f.height) {
                // Maps the screen pixel back to the frame's row-major indices by subtracting the
                // frame's offset.
                const int index = f.indices[(static_cast<std::size_t>(y - f.top) * static_cast<std::size_t>(f.width)) +
                                            static_cast<std::size_t>(x - f.left)];
                // A pixel whose index is the frame's transparent index must come out with alpha 0,
                // whatever colour the table holds there.
                if (index == f.transparent)
                    ASSERT_EQ(qAlpha(got), 0);
                else
                    ASSERT_EQ(got, Colour(table[std::size_t(index)])) << x << ", " << y;
            } else if (c.clearOutside) {
                ASSERT_EQ(qAlpha(got), 0) << x << ", " << y;
            } else {
                ASSERT_EQ(got, Colour(table[2])) << x << ", " << y;  // the background index
            }
        }
}

INSTANTIATE_TEST_SUITE_P(
    Written, GifScreen,
    ::testing::Values(TScreenCase{"frame_fills_screen", 8, 5, Frame(0, 0, 8, 5), 5, 8, 5, true},
                      TScreenCase{"frame_inside_screen", 20, 10, Frame(3, 2, 8, 5), 5, 20, 10, true},
                      TScreenCase{"transparent_index_outside", 20, 10, Frame(3, 2, 8, 5, 4), 5, 20, 10, true},
                      TScreenCase{"full_palette_uses_background", 20, 10, Frame(3, 2, 8, 5), 256, 20, 10, false},
                      TScreenCase{"frame_past_screen_edge", 10, 6, Frame(4, 3, 9, 7), 5, 13, 10, true},
                      TScreenCase{"screen_of_no_size", 0, 0, Frame(0, 0, 6, 4), 5, 6, 4, true},
                      TScreenCase{"screen_of_no_height", 10, 0, Frame(1, 0, 6, 4), 5, 10, 4, true}),
    [](const auto& entry) { return std::string(entry.param.name); });

// ---- damaged files ----------------------------------------------------------------------------------

TBytes GoodGif() { return GifOf(16, 12, kColours, {Frame(0, 0, 16, 12)}); }

std::vector<TDamagedFile> GifDamagedFiles()
{
    return {
        {"empty-file", [] { return TBytes{}; }},
        {"bad-signature",
         [] {
             TBytes f = GoodGif();
             // Byte 1 is the second letter of the "GIF" signature.
             f[1] = 'J';
             return f;
         }},
        {"unknown-version",
         [] {
             TBytes f = GoodGif();
             // Byte 4 is the second digit of the version that follows the signature.
             f[4] = '1';
             return f;
         }},
        {"truncated-screen-descriptor",
         [] {
             TBytes f = GoodGif();
             // The header is 6 bytes and the screen descriptor 7 more, so 9 bytes end inside the
             // screen descriptor.
             f.resize(9);
             return f;
         }},
        {"truncated-colour-table",
         [] {
             TBytes f = GoodGif();
             // Past the 13 bytes of header and screen descriptor, the five colours need at least
             // 15 more bytes, so 20 bytes end inside the global table.
             f.resize(20);
             return f;
         }},
        {"no-frame", [] { return GifOf(16, 12, kColours, {}); }},
        {"truncated-frame-descriptor",
         [] {
             TBytes f = GoodGif();
             // Six bytes into the 10-byte image descriptor.
             f.resize(OutlineOf(f).descriptorOffset + 6);
             return f;
         }},
        {"truncated-pixel-data",
         [] {
             TBytes f = GoodGif();
             f.resize(f.size() / 2 + 20);
             return f;
         }},
        {"missing-end-of-pixel-data",
         [] {
             TBytes f = GoodGif();
             // Cuts the last three bytes off the end of an otherwise good file.
             f.resize(f.size() - 3);
             return f;
         }},
        {"lzw-code-size-too-large",
         [] {
             TBytes f = GoodGif();
             // With no local table on this frame, the byte right after the 10-byte descriptor is
             // the LZW minimum code size; it is set to 12.
             f[OutlineOf(f).descriptorOffset + 10] = 12;
             return f;
         }},
        {"frame-of-no-size", [] { return GifOf(16, 12, kColours, {Frame(0, 0, 0, 12)}); }},
        {"no-colour-table", [] { return GifOf(16, 12, {}, {Frame(0, 0, 16, 12)}); }},
    };
}

TEST_F(MadeByImageMagick, TruncatedGifRaisesAndKeepsThePreviousPicture)
{
    const TBytes gif = Convert({QString::fromStdString(Save(DrawnPicture(40, 30, false), "whole.png"))}, "whole.gif");
    TGifImage picture;
    picture.LoadFromBytes(gif);
    const QImage before = picture.Pixels();

    // Keeps only the first two thirds of a file that decodes whole, so the cut falls after a good
    // header.
    const TBytes truncated(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(gif.size() * 2 / 3));
    EXPECT_THROW(picture.LoadFromBytes(truncated), EInvalidGraphic);
    EXPECT_TRUE(picture.Pixels() == before);
}

}  // namespace

TDamagedFormat DamagedGifs()
{
    // The small good picture is 5 x 3, a different size from the 16 x 12 files damaged above, so a
    // damaged file that changed the held picture's size would show.
    return {"gif", "GIF: ", [] { return GifOf(5, 3, kColours, {Frame(0, 0, 5, 3)}); }, GifDamagedFiles()};
}
