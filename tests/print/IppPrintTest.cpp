// Printing the picture on show on the printers homes have: driverless IPP Everywhere queues through
// CUPS's real filter chain, on printers of their own (ippeveprinter on loopback) that keep what they
// receive, one taking PWG raster only and one taking PDF. What the printer received is read back: the
// sheet is the queue's default paper or the one picked in the dialog, the whole picture is on it inside
// the printable area and nearly fills it, and a tall and a wide picture each keep their orientation.
#include "ModalDialog.h"
#include "PdfPage.h"
#include "PictureFixtures.h"
#include "PrivateCups.h"
#include "PwgRaster.h"
#include "SheetChecks.h"

#include "platform/Picture.h"
#include "platform/Printer.h"
#include "platform/PrinterSetupDialog.h"
#include "print/PrintPicture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const std::string rasterQueue = "home-raster";
const std::string pdfQueue = "home-pdf";

// As on many home machines, CUPS has no default queue: Qt's new printer then has no queue either and
// starts on the locale's paper, and the dialog shows the first queue.
class IppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        cups = std::make_unique<TPrivateCups>();
        cups->AddIppQueue(rasterQueue, "raster");
        cups->AddIppQueue(pdfQueue, "pdf");
    }
    void TearDown() override { cups.reset(); }

    static inline std::unique_ptr<TPrivateCups> cups;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new IppEnvironment);

struct SheetCase {
    const char* name;
    const std::string* queue;
    const char* queueMedia;  // the queue's default as its administrator sets it
    const char* picked;      // what the user picks under Properties, Page; nullptr keeps the default
    int pictureWidth, pictureHeight;
    int sheetWidthPt, sheetHeightPt;  // portrait
    const char* ppdSize;              // the paper's name in the queue's PPD
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class PrintsOnAHomePrinter : public ::testing::TestWithParam<SheetCase> {
protected:
    TPrivateCups& cups = *IppEnvironment::cups;
    TPrinterSetupDialog dialog;
};

TEST_P(PrintsOnAHomePrinter, TheWholePictureOnTheRightSheet)
{
    const SheetCase& c = GetParam();
    const std::string& queue = *c.queue;
    cups.Admin("lpadmin", {"-p", queue, "-o", std::string("media=") + c.queueMedia});
    const std::string before = cups.NewestIppDocument(queue);

    TPicture picture;
    picture.LoadFromBytes(MakePicture(c.pictureWidth, c.pictureHeight, "png"), "png");
    // The dialog opens on the queue printed on last; the user picks another one there.
    TModalAnswer answer(TModalAnswer::PrintOn(queue, c.picked));
    PrintPicture(picture, Printer(), dialog);
    ASSERT_EQ(answer.ClassName(), "QPrintDialog");
    ASSERT_EQ(Printer().PrinterName(), queue);
    cups.WaitIdle();
    // The scheduler is done once the printer has the job; the printer may still be writing it down.
    std::string document;
    for (int tries = 0; tries < 200 && (document.empty() || document == before); ++tries) {
        document = cups.NewestIppDocument(queue);
        QTest::qWait(50);
    }
    ASSERT_FALSE(document.empty() || document == before) << "the printer received nothing";

    // The sheet as the printer received it, at a known resolution.
    TRaster sheet;
    double dpi = 0;
    int widthPt = 0, heightPt = 0;
    if (document.ends_with(".pwg")) {
        TPwgPage page = ReadPwgPage(document);
        widthPt = page.WidthPt;
        heightPt = page.HeightPt;
        dpi = page.DpiX;
        ASSERT_EQ(page.DpiX, page.DpiY);
        sheet = std::move(page.Grey);
    } else {
        ASSERT_TRUE(document.ends_with(".pdf")) << document;
        const TPdfInfo info = ReadPdfInfo(document);
        EXPECT_EQ(info.Pages, 1);
        widthPt = static_cast<int>(std::lround(info.WidthPt));
        heightPt = static_cast<int>(std::lround(info.HeightPt));
        dpi = 100;
        sheet = RasterisePdf(document, 100);
    }
    EXPECT_EQ(std::min(widthPt, heightPt), c.sheetWidthPt) << "the sheet is " << widthPt << " x " << heightPt << " pt";
    EXPECT_EQ(std::max(widthPt, heightPt), c.sheetHeightPt) << "the sheet is " << widthPt << " x " << heightPt << " pt";

    ExpectWholePictureOnSheet(sheet, dpi, ImageableArea(cups.Folder() + "/ppd/" + queue + ".ppd", c.ppdSize),
                              c.pictureWidth, c.pictureHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintsOnAHomePrinter,
    ::testing::Values(
        SheetCase{"RasterLetterTall", &rasterQueue, "na_letter_8.5x11in", nullptr, 200, 300, 612, 792, "Letter"},
        SheetCase{"RasterLetterWide", &rasterQueue, "na_letter_8.5x11in", nullptr, 300, 200, 612, 792, "Letter"},
        SheetCase{"RasterA4Wide", &rasterQueue, "iso_a4_210x297mm", nullptr, 300, 200, 595, 842, "A4"},
        SheetCase{"RasterA4PickedLetter", &rasterQueue, "iso_a4_210x297mm", "Letter", 200, 300, 612, 792, "Letter"},
        SheetCase{"PdfLetterWide", &pdfQueue, "na_letter_8.5x11in", nullptr, 300, 200, 612, 792, "Letter"},
        SheetCase{"PdfA4Tall", &pdfQueue, "iso_a4_210x297mm", nullptr, 200, 300, 595, 842, "A4"}),
    [](const ::testing::TestParamInfo<SheetCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
