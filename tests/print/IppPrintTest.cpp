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

#include "platform/Picture.h"
#include "platform/Printer.h"
#include "platform/PrinterSetupDialog.h"
#include "print/PrintPicture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <regex>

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

// The sheet's printable area in points, from the ImageableArea CUPS wrote into the queue's PPD:
// left, bottom, right, top.
std::vector<double> ImageableArea(const std::string& ppd, const std::string& size)
{
    std::ifstream in(ppd);
    const std::regex line("^\\*ImageableArea " + size + "[/:][^\"]*\"([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+)\"");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line))
            return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
    }
    return {};
}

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

    const std::optional<TRect> dark = DarkBounds(sheet);
    ASSERT_TRUE(dark.has_value()) << "the sheet is blank";
    // Nothing on the sheet's edges: the picture is not cut off.
    EXPECT_GT(dark->Left, 0);
    EXPECT_GT(dark->Top, 0);
    EXPECT_LT(dark->Right, sheet.Width);
    EXPECT_LT(dark->Bottom, sheet.Height);

    // Inside the printable area and filling at least 85 % of it on its limiting side. The area is
    // given for the portrait sheet; a sheet rendered landscape has it turned.
    const std::vector<double> area = ImageableArea(cups.Folder() + "/ppd/" + queue + ".ppd", c.ppdSize);
    ASSERT_EQ(area.size(), 4U) << "no ImageableArea for " << c.ppdSize;
    const double scale = dpi / 72.0;
    const bool turned = sheet.Width > sheet.Height;
    const double marginX = (turned ? area[1] : area[0]) * scale;
    const double marginY = (turned ? area[0] : area[1]) * scale;
    const double printableW = (turned ? area[3] - area[1] : area[2] - area[0]) * scale;
    const double printableH = (turned ? area[2] - area[0] : area[3] - area[1]) * scale;
    EXPECT_GE(dark->Left, marginX - 1);
    EXPECT_GE(dark->Top, marginY - 1);
    EXPECT_LE(dark->Right, marginX + printableW + 1);
    EXPECT_LE(dark->Bottom, marginY + printableH + 1);
    const double fill = std::max(dark->Width() / printableW, dark->Height() / printableH);
    EXPECT_GE(fill, 0.85) << "the picture fills " << fill << " of the printable area";

    // In its orientation: the picture's long side along the sheet's long side, with its proportions.
    const bool sheetTall = sheet.Height > sheet.Width;
    EXPECT_EQ(dark->Height() > dark->Width(), sheetTall) << "the picture lies across the sheet";
    const double pictureRatio =
        double(std::max(c.pictureWidth, c.pictureHeight)) / std::min(c.pictureWidth, c.pictureHeight);
    const double printedRatio =
        double(std::max(dark->Width(), dark->Height())) / std::min(dark->Width(), dark->Height());
    EXPECT_NEAR(printedRatio, pictureRatio, 0.03 * pictureRatio);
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
