// The printer and its setup dialog through Qt's real QPrinter and QPrintDialog, printing into PDF files.
#include "ModalDialog.h"
#include "PdfPage.h"
#include "PictureFixtures.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/Picture.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterSetupDialog.h"
#include "platform/printing/PictureEnlarge.h"
#include "platform/formats/PngImage.h"

#include <QColor>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Printer().SetOutputFileName(pdf);
        Printer().SetOrientation(TPrinterOrientation::poPortrait);
        picture.LoadFromBytes(MakePicture(300, 200, "png"), "png");
    }

    TempFolder folder;
    std::string pdf = folder.Path() + "print.pdf";
    TPicture picture;
};

class DialogShowsOrientation : public PrinterTest, public ::testing::WithParamInterface<TPrinterOrientation> {};

// The setup dialog shows, under Properties, Page, the orientation the printer had when it opened.
TEST_P(DialogShowsOrientation, UnderProperties)
{
    Printer().SetOrientation(GetParam());
    bool landscapeShown = false;
    bool portraitShown = false;
    TModalAnswer answer([&](QWidget& printDialog) {
        TModalAnswer properties(
            [&](QWidget& dialog) {
                const auto* landscape = dialog.findChild<QRadioButton*>("landscape");
                const auto* portrait = dialog.findChild<QRadioButton*>("portrait");
                landscapeShown = landscape != nullptr && landscape->isChecked();
                portraitShown = portrait != nullptr && portrait->isChecked();
                TModalAnswer::Reject()(dialog);
            },
            &printDialog);
        auto* button = printDialog.findChild<QPushButton*>("properties");
        ASSERT_NE(button, nullptr);
        button->click();  // runs the properties dialog until the answer above closes it
        TModalAnswer::Accept()(printDialog);
    });
    TPrinterSetupDialog dialog;
    EXPECT_TRUE(dialog.Execute());
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(answer.ClassName(), "QPrintDialog");
    EXPECT_EQ(landscapeShown, GetParam() == TPrinterOrientation::poLandscape);
    EXPECT_EQ(portraitShown, GetParam() == TPrinterOrientation::poPortrait);
    EXPECT_EQ(Printer().Orientation(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Orientations, DialogShowsOrientation,
                         ::testing::Values(TPrinterOrientation::poPortrait, TPrinterOrientation::poLandscape));

TEST_F(PrinterTest, CancelledDialogReturnsFalse)
{
    TModalAnswer answer(TModalAnswer::Reject());
    TPrinterSetupDialog dialog;
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(answer.ClassName(), "QPrintDialog");
}

// What the user chose in one dialog is what the next one opens with, and where the next page goes.
TEST_F(PrinterTest, ChoicesCarryOverToTheNextDialog)
{
    const std::string chosen = folder.Path() + "chosen.pdf";
    {
        TModalAnswer answer([&](QWidget& dialog) {
            auto* fileName = dialog.findChild<QLineEdit*>("filename");
            ASSERT_NE(fileName, nullptr);
            fileName->setText(QString::fromStdString(chosen));
            TModalAnswer::Accept()(dialog);
        });
        ASSERT_TRUE(TPrinterSetupDialog().Execute());
    }
    std::string shown;
    TModalAnswer answer([&](QWidget& dialog) {
        shown = dialog.findChild<QLineEdit*>("filename")->text().toStdString();
        TModalAnswer::Accept()(dialog);
    });
    ASSERT_TRUE(TPrinterSetupDialog().Execute());
    EXPECT_EQ(shown, chosen);

    Printer().BeginDoc();
    Printer().Canvas().StretchDraw({100, 100, 400, 300}, *picture.Graphic());
    Printer().EndDoc();
    EXPECT_TRUE(std::filesystem::exists(chosen));
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

// The page is drawn where it is asked to be, at 1200 dpi, inside the printable area.
TEST_F(PrinterTest, DrawsThePictureStretchedIntoTheRectangle)
{
    Printer().SetOrientation(TPrinterOrientation::poLandscape);
    EXPECT_EQ(Printer().Device().resolution(), 1200);
    const TRect target{1200, 600, 1200 + 3000, 600 + 2000};
    Printer().BeginDoc();
    EXPECT_GT(Printer().PageWidth(), Printer().PageHeight());
    Printer().Canvas().StretchDraw(target, *picture.Graphic());
    Printer().EndDoc();
    EXPECT_FALSE(Printer().Printing());

    const TPdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.Pages, 1);
    EXPECT_GT(info.WidthPt, info.HeightPt);
    const TRect sheet = Printer().SheetRect();
    const TRect expected = OnRaster(target, -sheet.Left, -sheet.Top, 1200, 100);
    const TRaster raster = RasterisePdf(pdf, 100);
    const std::optional<TRect> dark = DarkBounds(raster);
    ASSERT_TRUE(dark.has_value());
    EXPECT_LE(std::abs(dark->Left - expected.Left), 1);
    EXPECT_LE(std::abs(dark->Top - expected.Top), 1);
    EXPECT_LE(std::abs(dark->Right - expected.Right), 1);
    EXPECT_LE(std::abs(dark->Bottom - expected.Bottom), 1);
    EXPECT_GE(DarkestOutside(raster, Grown(expected, 1)), 250);
}

// Abort drops the page: no file is written, and the printer prints again afterwards.
TEST_F(PrinterTest, AbortWritesNothing)
{
    Printer().BeginDoc();
    Printer().Canvas().StretchDraw({0, 0, 3000, 2000}, *picture.Graphic());
    Printer().Abort();
    EXPECT_FALSE(Printer().Printing());
    EXPECT_FALSE(std::filesystem::exists(pdf));

    Printer().BeginDoc();
    Printer().EndDoc();
    EXPECT_EQ(ReadPdfInfo(pdf).Pages, 1);
}

struct UnwritableCase {
    const char* name;
    std::string (*path)(const std::string& folder);
    const char* reason;
};

class UnwritableFile : public PrinterTest, public ::testing::WithParamInterface<UnwritableCase> {};

// A document that cannot begin raises EPrinter naming the file and the reason, and leaves no document open.
TEST_P(UnwritableFile, RaisesAClearError)
{
    const std::string path = GetParam().path(folder.Path());
    Printer().SetOutputFileName(path);
    Printer().BeginDoc();
    Printer().Canvas().StretchDraw({0, 0, 3000, 2000}, *picture.Graphic());
    try {
        Printer().EndDoc();
        FAIL() << "EndDoc printed into " << path;
    } catch (const EPrinter& e) {
        EXPECT_EQ(std::string(e.what()), path + ": cannot begin the document: " + GetParam().reason);
    }
    EXPECT_FALSE(Printer().Printing());
    EXPECT_THROW(Printer().Canvas(), EPrinter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableFile,
    ::testing::Values(UnwritableCase{"MissingFolder", [](const std::string& f) { return f + "missing/print.pdf"; },
                                     "No such file or directory"},
                      UnwritableCase{"Folder", [](const std::string& f) { return f; }, "Is a directory"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Pictures in each pixel layout a reader gives, 150 x 2000, more than one band of rows: grey levels,
// colours and transparency that vary along both sides, so a lost colour, a wrong grey or a band out of
// place shows.
constexpr int kTallWidth = 150;
constexpr int kTallHeight = 2000;

QImage GreyLevels()
{
    QImage image(kTallWidth, kTallHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 3) % 256);
    return image;
}

// Indexed pixels (x + y) % 32 over the palette given.
QImage Indexed(const QList<QRgb>& palette)
{
    QImage image(kTallWidth, kTallHeight, QImage::Format_Indexed8);
    image.setColorTable(palette);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[x] = static_cast<uchar>((x + y) % 32);
    return image;
}

// 32 greys that are not Qt's grey ramp (entry i is not level i).
QList<QRgb> GreyPalette()
{
    QList<QRgb> palette;
    for (int i = 0; i < 32; ++i)
        palette.append(qRgb(8 * i + 3, 8 * i + 3, 8 * i + 3));
    return palette;
}

QImage GreyPaletteWithAnUnusedColour()
{
    QList<QRgb> palette = GreyPalette();
    palette.append(qRgb(255, 0, 0));  // no pixel is index 32
    return Indexed(palette);
}

QImage ColourPalette()
{
    QList<QRgb> palette = GreyPalette();
    palette[5] = qRgb(200, 30, 90);
    palette[17] = qRgb(10, 180, 240);
    return Indexed(palette);
}

QImage Rgb(bool grey)
{
    QImage image(kTallWidth, kTallHeight, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int level = (x * 5 + y) % 256;
            image.setPixel(x, y, grey ? qRgb(level, level, level) : qRgb(level, (y / 8) % 256, 255 - level));
        }
    return image;
}

// Grey all over but one pixel whose red is a level off: too little to see, still a colour of its own.
QImage RgbGreyButOnePixel()
{
    QImage image = Rgb(true);
    const QRgb pixel = image.pixel(70, 1500);
    image.setPixel(70, 1500, qRgb(qRed(pixel) ^ 1, qGreen(pixel), qBlue(pixel)));
    return image;
}

QImage Transparent(bool grey)
{
    QImage image(kTallWidth, kTallHeight, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = (x * 255) / (kTallWidth - 1);
            image.setPixel(x, y, grey ? qRgba(40, 40, 40, alpha) : qRgba(20, 90, (y / 8) % 256, alpha));
        }
    return image;
}

// The picture as it shows on white paper.
QImage OnWhite(const QImage& picture)
{
    QImage sheet(picture.size(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, picture);
    return sheet;
}

// The embedded bands one under the other.
QImage Stacked(const std::vector<TPdfImage>& images)
{
    int height = 0;
    for (const TPdfImage& image : images)
        height += image.Pixels.height();
    QImage whole(images.front().Pixels.width(), height, QImage::Format_RGB32);
    int top = 0;
    for (const TPdfImage& image : images) {
        if (image.Pixels.width() != whole.width())
            return {};
        for (int y = 0; y < image.Pixels.height(); ++y)
            std::copy_n(image.Pixels.constScanLine(y), whole.bytesPerLine(), whole.scanLine(top + y));
        top += image.Pixels.height();
    }
    return whole;
}

// The largest difference of any channel of any pixel; -1 when the sizes differ.
int LargestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

struct EmbeddingCase {
    const char* name;
    QImage (*picture)();
    const char* colour;  // the colour space it is embedded in
    int tolerance;       // levels off allowed: transparency laid over white may round either way
    bool enlarged;       // drawn so large that it is enlarged smoothly to the printed density first
};

void PrintTo(const EmbeddingCase& c, std::ostream* os) { *os << c.name; }

class EmbedsThePicture : public PrinterTest, public ::testing::WithParamInterface<EmbeddingCase> {};

// The picture goes into the PDF without loss, in grey when every pixel of it is grey whatever its
// layout, in colour otherwise: the embedded pixels are the picture's own, as on white paper.
TEST_P(EmbedsThePicture, WithoutLossInGreyOnlyWhenItIsGrey)
{
    const EmbeddingCase& c = GetParam();
    const QImage pixels = c.picture();
    TPngImage graphic;
    graphic.AdoptPixels(pixels);
    // At 1200 dpi, twice the size in device pixels prints at 600 dpi, the picture's own pixels as
    // they are; twenty times the size prints enlarged.
    const int scale = c.enlarged ? 20 : 2;
    const QSize drawn = c.enlarged ? QSize(kTallWidth / 10, kTallHeight / 50) : pixels.size();
    const QImage source = c.enlarged ? pixels.copy(0, 0, drawn.width(), drawn.height()) : pixels;
    if (c.enlarged)
        graphic.AdoptPixels(source);
    Printer().BeginDoc();
    Printer().Canvas().StretchDraw({600, 600, 600 + scale * drawn.width(), 600 + scale * drawn.height()}, graphic);
    Printer().EndDoc();

    const std::vector<TPdfImage> images = ReadPdfImages(pdf);
    ASSERT_FALSE(images.empty());
    for (const TPdfImage& image : images) {
        EXPECT_EQ(image.Encoding, "image") << "coded with loss";
        EXPECT_EQ(image.Colour, c.colour);
    }
    const QSize printed = c.enlarged ? QSize(drawn.width() * scale / 2, drawn.height() * scale / 2) : drawn;
    // Enlarged in colour, channel by channel, the same blend as grey levels would have.
    const QImage expected = OnWhite(
        c.enlarged ? EnlargeBand(source.convertToFormat(QImage::Format_RGB32), printed, 0, printed.height()) : source);
    const QImage embedded = Stacked(images);
    ASSERT_EQ(embedded.size(), expected.size());
    EXPECT_LE(LargestDifference(embedded, expected), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, EmbedsThePicture,
    ::testing::Values(EmbeddingCase{"GreyLevels", GreyLevels, "gray", 0, false},
                      EmbeddingCase{"GreyPalette", [] { return Indexed(GreyPalette()); }, "gray", 0, false},
                      EmbeddingCase{"GreyPaletteWithAnUnusedColour", GreyPaletteWithAnUnusedColour, "gray", 0, false},
                      EmbeddingCase{"ColourPalette", ColourPalette, "rgb", 0, false},
                      EmbeddingCase{"GreyRgb", [] { return Rgb(true); }, "gray", 0, false},
                      EmbeddingCase{"ColourRgb", [] { return Rgb(false); }, "rgb", 0, false},
                      EmbeddingCase{"RgbGreyButOnePixel", RgbGreyButOnePixel, "rgb", 0, false},
                      EmbeddingCase{"GreyTransparent", [] { return Transparent(true); }, "gray", 1, false},
                      EmbeddingCase{"ColourTransparent", [] { return Transparent(false); }, "rgb", 1, false},
                      EmbeddingCase{"GreyPaletteEnlarged", [] { return Indexed(GreyPalette()); }, "gray", 0, true},
                      EmbeddingCase{"ColourPaletteEnlarged", ColourPalette, "rgb", 0, true}),
    [](const ::testing::TestParamInfo<EmbeddingCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
