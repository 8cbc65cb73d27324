// A picture a phone stored landscape with the EXIF Orientation "turn clockwise" stands portrait, and
// so it prints portrait: the orientation chosen before the dialog, the page, and the picture's marked
// top-left corner where the upright picture has it, on the printed PDF as a user would see it.
#include "ExifFixtures.h"
#include "ModalDialog.h"
#include "PdfPage.h"

#include "platform/formats/Picture.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterSetupDialog.h"
#include "print/PrintLayout.h"
#include "print/PrintPicture.h"

#include "TestFiles.h"

#include <QPrinter>

#include <gtest/gtest.h>

namespace {

TEST(UprightPrint, StoredLandscapeUprightPortraitPrintsPortrait)
{
    TempFolder folder;
    const std::string pdf = folder.Path() + "print.pdf";
    Printer().SetOutputFileName(pdf);
    Printer().SetOrientation(TPrinterOrientation::poLandscape);
    TPrinterSetupDialog dialog;

    // Upright 300 x 600 with its top-left quarter marked; stored turned, 600 x 300.
    const QImage upright = MarkedUpright(300, 600);
    TPicture picture;
    picture.LoadFromBytes(OrientedJpeg(upright, 6, false), "jpg");
    ASSERT_EQ(picture.Width(), 300);
    ASSERT_EQ(picture.Height(), 600);
    EXPECT_EQ(OrientationFor({picture.Width(), picture.Height()}), TPrinterOrientation::poPortrait);

    TModalAnswer answer(TModalAnswer::Accept());
    PrintPicture(picture, Printer(), dialog);
    EXPECT_EQ(answer.ClassName(), "QPrintDialog");
    EXPECT_EQ(Printer().Orientation(), TPrinterOrientation::poPortrait);

    const TPdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.Pages, 1);
    EXPECT_GT(info.HeightPt, info.WidthPt) << "the page is landscape";

    // Only the mark is dark: it must be the top-left quarter of the picture's width, at the top left
    // of the rectangle the picture is printed in.
    const TPrintSize page{Printer().PageWidth(), Printer().PageHeight()};
    const TRect target = LayoutOnPage({picture.Width(), picture.Height()}, page).Target;
    const QRect paint = Printer().Device().pageLayout().paintRectPixels(1200);
    const int dpi = 100;
    const TRect printed = OnRaster(target, paint.left(), paint.top(), 1200, dpi);
    const TRaster raster = RasterisePdf(pdf, dpi);
    const std::optional<TRect> dark = DarkBounds(raster);
    ASSERT_TRUE(dark.has_value()) << "the page is blank";
    const int mark = printed.Width() / 4;
    EXPECT_LE(std::abs(dark->Left - printed.Left), 2);
    EXPECT_LE(std::abs(dark->Top - printed.Top), 2);
    EXPECT_LE(std::abs(dark->Right - (printed.Left + mark)), 2);
    EXPECT_LE(std::abs(dark->Bottom - (printed.Top + mark)), 2);
}

}  // namespace
