// Printing the picture on show on the printers homes have: driverless IPP Everywhere queues through
// CUPS's real filter chain, on printers of their own (ippeveprinter on loopback) with unequal
// unprintable margins that keep what they receive, one taking PWG raster only and one taking PDF.
// What the printer received is read back: the sheet is the queue's default paper or the one picked
// under Properties, the whole picture is on it centred, inside the printable area and nearly filling
// it, tall and wide pictures each keep their orientation, a small picture prints with smooth lines,
// and the copies asked for in one dialog are not asked for again in the next.
#include "ModalDialog.h"
#include "PdfPage.h"
#include "PictureFixtures.h"
#include "PrivateCups.h"
#include "PwgRaster.h"
#include "SheetChecks.h"

#include "platform/formats/Picture.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterSetupDialog.h"
#include "print/PrintPicture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSpinBox>
#include <QTest>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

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

class HomePrinterTest : public ::testing::Test {
protected:
    TPrivateCups& cups = *IppEnvironment::cups;
    TPrinterSetupDialog dialog;
};

class PrintsOnAHomePrinter : public HomePrinterTest, public ::testing::WithParamInterface<SheetCase> {};

// The newest document the queue's printer received after before; "" when none came in time.
std::string NewDocument(TPrivateCups& cups, const std::string& queue, const std::string& before)
{
    cups.WaitIdle();
    // The scheduler is done once the printer has the job; the printer may still be writing it down.
    std::string document;
    for (int tries = 0; tries < 200 && (document.empty() || document == before); ++tries) {
        document = cups.NewestIppDocument(queue);
        QTest::qWait(50);
    }
    return document == before ? "" : document;
}

struct TReceivedSheet {
    TRaster Sheet;
    double Dpi = 0;
    int WidthPt = 0;
    int HeightPt = 0;
};

// The sheet as the printer received it, at a known resolution.
TReceivedSheet ReadSheet(const std::string& document)
{
    TReceivedSheet received;
    if (document.ends_with(".pwg")) {
        TPwgPage page = ReadPwgPage(document);
        received.WidthPt = page.WidthPt;
        received.HeightPt = page.HeightPt;
        received.Dpi = page.DpiX;
        EXPECT_EQ(page.DpiX, page.DpiY);
        received.Sheet = std::move(page.Grey);
    } else {
        EXPECT_TRUE(document.ends_with(".pdf")) << document;
        const TPdfInfo info = ReadPdfInfo(document);
        EXPECT_EQ(info.Pages, 1);
        received.WidthPt = static_cast<int>(std::lround(info.WidthPt));
        received.HeightPt = static_cast<int>(std::lround(info.HeightPt));
        received.Dpi = 100;
        received.Sheet = RasterisePdf(document, 100);
    }
    return received;
}

TEST_P(PrintsOnAHomePrinter, TheWholePictureCentredOnTheRightSheet)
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
    const std::string document = NewDocument(cups, queue, before);
    ASSERT_FALSE(document.empty()) << "the printer received nothing";

    const TReceivedSheet received = ReadSheet(document);
    const int widthPt = received.WidthPt, heightPt = received.HeightPt;
    EXPECT_EQ(std::min(widthPt, heightPt), c.sheetWidthPt) << "the sheet is " << widthPt << " x " << heightPt << " pt";
    EXPECT_EQ(std::max(widthPt, heightPt), c.sheetHeightPt) << "the sheet is " << widthPt << " x " << heightPt << " pt";

    ExpectWholePictureOnSheet(received.Sheet, received.Dpi,
                              ImageableArea(cups.Folder() + "/ppd/" + queue + ".ppd", c.ppdSize), c.pictureWidth,
                              c.pictureHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintsOnAHomePrinter,
    ::testing::Values(
        // Colouring pages at 150 dpi, and small pictures, on each paper picked under Properties.
        SheetCase{"RasterLetterTallPage", &rasterQueue, "iso_a4_210x297mm", "Letter", 1275, 1650, 612, 792, "Letter"},
        SheetCase{"RasterLetterWideSmall", &rasterQueue, "na_letter_8.5x11in", nullptr, 300, 200, 612, 792, "Letter"},
        SheetCase{"RasterA4WidePage", &rasterQueue, "na_letter_8.5x11in", "A4", 1754, 1240, 595, 842, "A4"},
        SheetCase{"RasterA5TallSmall", &rasterQueue, "iso_a4_210x297mm", "A5", 200, 300, 420, 595, "A5"},
        SheetCase{"RasterA5WidePage", &rasterQueue, "na_letter_8.5x11in", "A5", 1240, 874, 420, 595, "A5"},
        SheetCase{"PdfA4WideSmall", &pdfQueue, "na_letter_8.5x11in", "A4", 300, 200, 595, 842, "A4"},
        // Another queue picked in the list brings its own default paper.
        SheetCase{"PdfLetterTallPage", &pdfQueue, "na_letter_8.5x11in", nullptr, 1275, 1650, 612, 792, "Letter"}),
    [](const ::testing::TestParamInfo<SheetCase>& caseInfo) { return std::string(caseInfo.param.name); });

// A landscape page keeps clear of each unprintable band once, at the end of the sheet it lands on:
// enlarged, it is as long as the sheet less its top and bottom bands allow (less the enlargement's
// margin), as a portrait page is as tall.
TEST_F(HomePrinterTest, LandscapePageIsAsLongAsTheBandsAllow)
{
    const std::string& queue = rasterQueue;
    cups.Admin("lpadmin", {"-p", queue, "-o", "media=iso_a4_210x297mm"});
    const std::string before = cups.NewestIppDocument(queue);
    TPicture picture;
    picture.LoadFromBytes(MakePicture(1754, 1240, "png"), "png");
    TModalAnswer answer(TModalAnswer::PrintOn(queue, "A4"));
    PrintPicture(picture, Printer(), dialog);
    ASSERT_EQ(answer.ClassName(), "QPrintDialog");
    const std::string document = NewDocument(cups, queue, before);
    ASSERT_FALSE(document.empty()) << "the printer received nothing";
    const TReceivedSheet received = ReadSheet(document);
    const std::optional<TRect> dark = DarkBounds(received.Sheet);
    ASSERT_TRUE(dark.has_value()) << "the sheet is blank";

    const std::vector<double> area = ImageableArea(cups.Folder() + "/ppd/" + queue + ".ppd", "A4");
    ASSERT_EQ(area.size(), 4U) << "no printable area";
    const double perPt = received.Dpi / 72.0;
    const double printableLength = (area[3] - area[1]) * perPt;  // the portrait sheet's height less both bands
    const double enlargementMargin = 400.0 * received.Dpi / 1200.0;
    const int printedLength = std::max(dark->Width(), dark->Height());
    EXPECT_GE(printedLength, printableLength - enlargementMargin - 2)
        << "the page prints " << printedLength / perPt * 25.4 / 72 << " mm long, the bands allow "
        << printableLength / perPt * 25.4 / 72 << " mm";
    ExpectWholePictureOnSheet(received.Sheet, received.Dpi, area, 1754, 1240);
}

// A small colouring page: thick anti-aliased lines and a ring on white, in grey, framed.
std::vector<std::uint8_t> SmallColouringPage(QImage& drawn)
{
    drawn = QImage(300, 200, QImage::Format_Grayscale8);
    drawn.fill(255);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawRect(QRectF(1, 1, 298, 198));
        painter.setPen(QPen(Qt::black, 3.5));
        painter.drawLine(QPointF(20, 180), QPointF(280, 25));
        painter.drawEllipse(QPointF(150, 100), 70, 55);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    drawn.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

// A 300 x 200 page enlarged some twentyfold onto the sheet shows no steps: inside the picture the sheet
// is within a small tolerance of a smooth enlargement of the source, pixel by pixel.
TEST_F(HomePrinterTest, SmallPagePrintsWithSmoothLines)
{
    cups.Admin("lpadmin", {"-p", rasterQueue, "-o", "media=na_letter_8.5x11in"});
    const std::string before = cups.NewestIppDocument(rasterQueue);
    QImage drawn;
    TPicture picture;
    picture.LoadFromBytes(SmallColouringPage(drawn), "png");
    TModalAnswer answer(TModalAnswer::PrintOn(rasterQueue));
    PrintPicture(picture, Printer(), dialog);
    const std::string document = NewDocument(cups, rasterQueue, before);
    ASSERT_FALSE(document.empty()) << "the printer received nothing";
    const TPwgPage page = ReadPwgPage(document);
    const std::optional<TRect> dark = DarkBounds(page.Grey);
    ASSERT_TRUE(dark.has_value()) << "the sheet is blank";
    // The sheet is portrait and the page landscape: it lies turned on the sheet.
    ASSERT_GT(dark->Height(), dark->Width());

    // The frame's outer edge, at half its darkness, is the picture's edge. The page lies turned a
    // quarter one way or the other; the closer of the two is the one printed.
    const QImage upright = drawn.scaled(dark->Height(), dark->Width(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    long long total = -1;
    long long far = 0;
    long long pixels = 0;
    for (const int angle : {90, -90}) {
        const QImage smooth =
            upright.transformed(QTransform().rotate(angle)).convertToFormat(QImage::Format_Grayscale8);
        long long turnTotal = 0;
        long long turnFar = 0;
        long long turnPixels = 0;
        const int inset = dark->Width() / 50;  // the frame's edge moves with the threshold; the lines do not
        for (int y = inset; y < dark->Height() - inset; ++y)
            for (int x = inset; x < dark->Width() - inset; ++x) {
                const int difference =
                    std::abs(int(page.Grey.At(dark->Left + x, dark->Top + y)) - int(smooth.constScanLine(y)[x]));
                turnTotal += difference;
                turnFar += difference > 64 ? 1 : 0;
                ++turnPixels;
            }
        if (total < 0 || turnTotal < total) {
            total = turnTotal;
            far = turnFar;
            pixels = turnPixels;
        }
    }
    const double mean = static_cast<double>(total) / static_cast<double>(pixels);
    const double farShare = static_cast<double>(far) / static_cast<double>(pixels);
    RecordProperty("mean_difference", std::to_string(mean));
    RecordProperty("far_share", std::to_string(farShare));
    std::printf("smooth lines: mean difference %.2f levels, %.4f %% of the pixels more than 64 off\n", mean,
                100 * farShare);
    EXPECT_LE(mean, 0.8) << "the sheet differs from a smooth enlargement of the picture";
    EXPECT_LE(farShare, 0.002) << "steps along the lines";
}

// Copies asked for in one dialog print that many sheets; the next dialog starts on one copy again, so
// Return there prints one.
TEST_F(HomePrinterTest, CopiesAskedForOnceArePrintedOnce)
{
    cups.Admin("lpadmin", {"-p", rasterQueue, "-o", "media=na_letter_8.5x11in"});
    TPicture picture;
    picture.LoadFromBytes(MakePicture(300, 200, "png"), "png");
    const auto sheets = [&](const TModalAnswer::Action& answer) {
        const std::string before = cups.NewestIppDocument(rasterQueue);
        TModalAnswer dialogAnswer(answer);
        PrintPicture(picture, Printer(), dialog);
        const std::string document = NewDocument(cups, rasterQueue, before);
        return document.empty() ? 0 : PwgPageCount(document);
    };
    int shown = 0;
    EXPECT_EQ(sheets([&](QWidget& printDialog) {
                  // The queue first: picking one sets the copies afresh.
                  TModalAnswer::ChooseQueue(printDialog, rasterQueue);
                  auto* copies = printDialog.findChild<QSpinBox*>("copies");
                  ASSERT_NE(copies, nullptr);
                  copies->setValue(2);
                  TModalAnswer::Accept()(printDialog);
              }),
              2);
    EXPECT_EQ(sheets([&](QWidget& printDialog) {
                  shown = printDialog.findChild<QSpinBox*>("copies")->value();
                  TModalAnswer::PrintOn(rasterQueue)(printDialog);
              }),
              1);
    EXPECT_EQ(shown, 1) << "the next dialog opened on " << shown << " copies";
}

}  // namespace
