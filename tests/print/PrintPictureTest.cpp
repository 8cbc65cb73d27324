// Printing the picture on show, into a PDF file through Qt's real printer and dialog: the orientation
// chosen before the dialog, the cancel rule, the empty view, and the page as a user would see it.
#include "ModalDialog.h"
#include "PdfPage.h"
#include "PictureFixtures.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/Picture.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterSetupDialog.h"
#include "print/PrintLayout.h"
#include "print/PrintPicture.h"

#include <QPrinter>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class PrintPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Printer().SetOutputFileName(pdf);
        Printer().SetOrientation(TPrinterOrientation::poPortrait);
    }

    TempFolder folder;
    std::string pdf = folder.Path() + "print.pdf";
    TPrinterSetupDialog dialog;
};

struct PageCase {
    const char* name;
    TPrintSize picture;
    TPrinterOrientation orientation;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class PrintsOnePage : public PrintPictureTest, public ::testing::WithParamInterface<PageCase> {};

// One page in the orientation chosen for the picture; its black lines lie inside the computed
// rectangle and reach its edges, the page is white all around it, and the picture is centred on it.
TEST_P(PrintsOnePage, WithThePictureInItsRectangle)
{
    const PageCase& c = GetParam();
    TPicture picture;
    picture.LoadFromBytes(MakePicture(c.picture.Width, c.picture.Height, "png"), "png");

    TModalAnswer answer(TModalAnswer::Accept());
    PrintPicture(picture, Printer(), dialog);
    EXPECT_EQ(answer.ClassName(), "QPrintDialog");
    EXPECT_EQ(Printer().Orientation(), c.orientation);

    const TPdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.Pages, 1);
    EXPECT_EQ(info.WidthPt > info.HeightPt, c.orientation == TPrinterOrientation::poLandscape);

    const TPrintSize page{Printer().PageWidth(), Printer().PageHeight()};
    const TRect sheet = Printer().SheetRect();
    const TRect target = LayoutOnPage(
                             c.picture, [page] { return page; }, sheet)
                             .Target;
    const int dpi = 100;
    const TRect expected = OnRaster(target, -sheet.Left, -sheet.Top, 1200, dpi);
    const TRaster raster = RasterisePdf(pdf, dpi);
    const std::optional<TRect> dark = DarkBounds(raster);
    ASSERT_TRUE(dark.has_value()) << "the page is blank";
    EXPECT_LE(std::abs(dark->Left - expected.Left), 1);
    EXPECT_LE(std::abs(dark->Top - expected.Top), 1);
    EXPECT_LE(std::abs(dark->Right - expected.Right), 1);
    EXPECT_LE(std::abs(dark->Bottom - expected.Bottom), 1);
    EXPECT_GE(DarkestOutside(raster, Grown(expected, 1)), 250);
    // Nothing of the picture is cut off at the edge of the printable area.
    const TRect printable = OnRaster({0, 0, page.Width, page.Height}, -sheet.Left, -sheet.Top, 1200, dpi);
    EXPECT_GE(expected.Left, printable.Left);
    EXPECT_GE(expected.Top, printable.Top);
    EXPECT_LE(expected.Right, printable.Right);
    EXPECT_LE(expected.Bottom, printable.Bottom);
    // Centred on the PDF's page, as on a sheet.
    EXPECT_LE(std::abs(dark->Left - (raster.Width - dark->Right)), 0.01 * raster.Width);
    EXPECT_LE(std::abs(dark->Top - (raster.Height - dark->Bottom)), 0.01 * raster.Height);
    // Enlarged to nearly fill the page: within 400 device pixels of it in one direction at least.
    EXPECT_TRUE(target.Width() > page.Width - 400 || target.Height() > page.Height - 400);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintsOnePage,
    ::testing::Values(PageCase{"Wide", {300, 200}, TPrinterOrientation::poLandscape},
                      PageCase{"Tall", {200, 300}, TPrinterOrientation::poPortrait},
                      PageCase{"Square", {250, 250}, TPrinterOrientation::poPortrait},
                      PageCase{"Tiny", {6, 4}, TPrinterOrientation::poLandscape},
                      // The enlargement ends beyond the printable page; the print must not be cut off.
                      PageCase{"OvershootsThePage", {400, 300}, TPrinterOrientation::poLandscape},
                      PageCase{"ColouringPage", {1240, 1754}, TPrinterOrientation::poPortrait}),
    [](const ::testing::TestParamInfo<PageCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Cancelling the dialog prints nothing and leaves the orientation chosen for the picture.
TEST_F(PrintPictureTest, CancelPrintsNothingAndKeepsTheOrientation)
{
    TPicture picture;
    picture.LoadFromBytes(MakePicture(300, 200, "png"), "png");
    TModalAnswer answer(TModalAnswer::Reject());
    PrintPicture(picture, Printer(), dialog);
    EXPECT_EQ(answer.ClassName(), "QPrintDialog");
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_EQ(Printer().Orientation(), TPrinterOrientation::poLandscape);
    EXPECT_FALSE(Printer().Printing());
}

// With an empty view there is nothing to print: a message says so and no dialog opens.
TEST_F(PrintPictureTest, EmptyViewShowsAMessageAndOpensNoDialog)
{
    Printer().SetOrientation(TPrinterOrientation::poLandscape);
    const TPicture empty;
    TModalAnswer answer(TModalAnswer::Accept());
    PrintPicture(empty, Printer(), dialog);
    EXPECT_EQ(answer.ClassName(), "QMessageBox");
    EXPECT_EQ(answer.Text(), "There is no picture to print.");
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_EQ(Printer().Orientation(), TPrinterOrientation::poLandscape);
}

// A document that cannot begin leaves PrintPicture as EPrinter naming the file; the next print works.
TEST_F(PrintPictureTest, UnwritableFileRaisesAndTheNextPrintWorks)
{
    TPicture picture;
    picture.LoadFromBytes(MakePicture(300, 200, "png"), "png");
    const std::string unwritable = folder.Path() + "missing/print.pdf";
    Printer().SetOutputFileName(unwritable);
    {
        TModalAnswer answer(TModalAnswer::Accept());
        try {
            PrintPicture(picture, Printer(), dialog);
            FAIL() << "printed into " << unwritable;
        } catch (const EPrinter& e) {
            EXPECT_EQ(std::string(e.what()), unwritable + ": cannot begin the document: No such file or directory");
        }
    }
    EXPECT_FALSE(Printer().Printing());

    Printer().SetOutputFileName(pdf);
    TModalAnswer answer(TModalAnswer::Accept());
    PrintPicture(picture, Printer(), dialog);
    EXPECT_EQ(ReadPdfInfo(pdf).Pages, 1);
}

}  // namespace
