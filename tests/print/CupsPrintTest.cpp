// Printing the picture on show through a real CUPS queue of a private scheduler: the job arrives as
// Qt made it, a one-page PDF with the picture in place, on the queue's own paper or the one picked in
// the dialog; cancelling sends no job; a queue that has gone, refuses jobs or is stopped raises CUPS's
// reason and queues nothing; with no queue at all no dialog opens; an aborted document leaves nothing.
#include "ModalDialog.h"
#include "PdfPage.h"
#include "PictureFixtures.h"
#include "PrivateCups.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/Picture.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterSetupDialog.h"
#include "print/PrintLayout.h"
#include "print/PrintPicture.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QPrinter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <memory>

namespace {

const std::string queue = "frimble";

// One scheduler for the test process, started before Qt first asks CUPS for its printers.
class CupsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        cups = std::make_unique<TPrivateCups>();
        cups->AddQueue(queue, true);
    }
    void TearDown() override { cups.reset(); }

    static inline std::unique_ptr<TPrivateCups> cups;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new CupsEnvironment);

class CupsPrintTest : public ::testing::Test {
protected:
    // Each test starts with the queue in place and no job in its history.
    void SetUp() override
    {
        cups.AddQueue(queue, true);
        cups.Purge();
        ASSERT_EQ(Printer().PrinterName(), queue) << "the private queue is not the printer of the run";
        picture.LoadFromBytes(MakePicture(300, 200, "png"), "png");
    }

    TPrivateCups& cups = *CupsEnvironment::cups;
    TPicture picture;
    TPrinterSetupDialog dialog;
};

TEST_F(CupsPrintTest, AcceptedDialogSendsOnePageWithThePictureInPlace)
{
    TModalAnswer answer(TModalAnswer::Accept());
    PrintPicture(picture, Printer(), dialog);
    EXPECT_EQ(answer.ClassName(), "QPrintDialog");
    cups.WaitIdle();

    EXPECT_EQ(cups.CompletedJobs().size(), 1U);
    EXPECT_EQ(cups.JobNames(), std::vector<std::string>{""});  // the document has no title
    const std::string job = cups.JobFile(queue);
    ASSERT_TRUE(std::filesystem::exists(job));
    const TPdfInfo info = ReadPdfInfo(job);
    EXPECT_EQ(info.Pages, 1);
    EXPECT_GT(info.WidthPt, info.HeightPt) << "a wide picture prints landscape";

    // The queue's sheet is printable to its edges, and the page size was read with the settings the
    // dialog put in force: the whole sheet, not Qt's default margins.
    const TPrintSize page{Printer().PageWidth(), Printer().PageHeight()};
    EXPECT_NEAR(page.Width, info.WidthPt * 1200 / 72, 1.0);
    EXPECT_NEAR(page.Height, info.HeightPt * 1200 / 72, 1.0);

    const int dpi = 100;
    const TRect expected = OnRaster(LayoutOnPage({300, 200}, page).Target, 0, 0, 1200, dpi);
    const TRaster raster = RasterisePdf(job, dpi);
    const std::optional<TRect> dark = DarkBounds(raster);
    ASSERT_TRUE(dark.has_value()) << "the page is blank";
    EXPECT_LE(std::abs(dark->Left - expected.Left), 1);
    EXPECT_LE(std::abs(dark->Top - expected.Top), 1);
    EXPECT_LE(std::abs(dark->Right - expected.Right), 1);
    EXPECT_LE(std::abs(dark->Bottom - expected.Bottom), 1);
    EXPECT_GE(DarkestOutside(raster, Grown(expected, 1)), 250);
    EXPECT_LE(expected.Right, raster.Width);
    EXPECT_LE(expected.Bottom, raster.Height);
}

TEST_F(CupsPrintTest, CancelledDialogSendsNoJob)
{
    TModalAnswer answer(TModalAnswer::Reject());
    PrintPicture(picture, Printer(), dialog);
    EXPECT_EQ(answer.ClassName(), "QPrintDialog");
    cups.WaitIdle();
    EXPECT_TRUE(cups.CompletedJobs().empty());
    EXPECT_FALSE(std::filesystem::exists(cups.JobFile(queue)));
}

// The queue goes while the dialog is open; Qt would drop the job without a word, we say why.
TEST_F(CupsPrintTest, QueueRemovedWhileTheDialogIsOpenRaisesAClearError)
{
    TModalAnswer answer([this](QWidget& printDialog) {
        cups.RemoveQueue(queue);
        TModalAnswer::Accept()(printDialog);
    });
    try {
        PrintPicture(picture, Printer(), dialog);
        FAIL() << "printed on a queue that is gone";
    } catch (const EPrinter& e) {
        EXPECT_EQ(std::string(e.what()), queue + ": cannot begin the document: the printer is not installed");
    }
    EXPECT_FALSE(Printer().Printing());
    EXPECT_TRUE(cups.CompletedJobs().empty());
    EXPECT_FALSE(std::filesystem::exists(cups.JobFile(queue)));
}

struct PaperCase {
    const char* name;
    const char* queueDefault;  // the queue's PageSize as its administrator sets it
    const char* picked;        // what the user picks under Properties, Page; nullptr to keep it
    double longPt, shortPt;    // the sheet the job must be on
};

void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.name; }

class PrintsOnThePaper : public CupsPrintTest, public ::testing::WithParamInterface<PaperCase> {};

// A new printer in Qt starts on the locale's paper; the job must be on the queue's, or the user's.
TEST_P(PrintsOnThePaper, OfTheQueueOrTheDialog)
{
    const PaperCase& c = GetParam();
    cups.Admin("lpadmin", {"-p", queue, "-o", std::string("PageSize=") + c.queueDefault});
    std::string shown;
    TModalAnswer answer([&](QWidget& printDialog) {
        TModalAnswer properties(
            [&](QWidget& propertiesDialog) {
                auto* paper = propertiesDialog.findChild<QComboBox*>("pageSizeCombo");
                ASSERT_NE(paper, nullptr);
                shown = paper->currentText().toStdString();
                if (c.picked != nullptr) {
                    const int index = paper->findText(c.picked, Qt::MatchContains);
                    ASSERT_GE(index, 0) << "no " << c.picked << " offered";
                    paper->setCurrentIndex(index);
                }
                TModalAnswer::Accept()(propertiesDialog);
            },
            &printDialog);
        printDialog.findChild<QPushButton*>("properties")->click();
        TModalAnswer::Accept()(printDialog);
    });
    PrintPicture(picture, Printer(), dialog);
    cups.WaitIdle();
    EXPECT_NE(shown.find(c.name == std::string("PickedInTheDialog") ? "A4" : c.queueDefault), std::string::npos)
        << "the dialog opened on " << shown;
    const TPdfInfo info = ReadPdfInfo(cups.JobFile(queue));
    EXPECT_NEAR(info.WidthPt, c.longPt, 1.0) << "a wide picture prints landscape";
    EXPECT_NEAR(info.HeightPt, c.shortPt, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintsOnThePaper,
                         ::testing::Values(PaperCase{"QueueDefaultA4", "A4", nullptr, 842, 595},
                                           PaperCase{"QueueDefaultLetter", "Letter", nullptr, 792, 612},
                                           PaperCase{"PickedInTheDialog", "A4", "Letter", 792, 612}),
                         [](const ::testing::TestParamInfo<PaperCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

struct RefusalCase {
    const char* name;
    const char* command;  // what the administrator did to the queue
    const char* undo;
    const char* reason;  // what the error box must say
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusingQueue : public CupsPrintTest, public ::testing::WithParamInterface<RefusalCase> {};

// The error names the queue and gives CUPS's reason; no job is queued, and the printer can print again.
TEST_P(RefusingQueue, RaisesCupsReasonAndQueuesNothing)
{
    const RefusalCase& c = GetParam();
    cups.Admin(c.command, {"-r", "out of paper", queue});
    TModalAnswer answer(TModalAnswer::Accept());
    try {
        PrintPicture(picture, Printer(), dialog);
        ADD_FAILURE() << "printed on a queue that " << c.name;
    } catch (const EPrinter& e) {
        EXPECT_EQ(std::string(e.what()), queue + ": cannot print: " + c.reason + ": out of paper");
    }
    cups.Admin(c.undo, {queue});
    EXPECT_FALSE(Printer().Printing());
    cups.WaitIdle();
    EXPECT_TRUE(cups.CompletedJobs().empty());
    EXPECT_FALSE(std::filesystem::exists(cups.JobFile(queue)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusingQueue,
    ::testing::Values(RefusalCase{"RejectsJobs", "cupsreject", "cupsaccept", "the printer is not accepting jobs"},
                      RefusalCase{"IsStopped", "cupsdisable", "cupsenable", "the printer is stopped"}),
    [](const ::testing::TestParamInfo<RefusalCase>& caseInfo) { return std::string(caseInfo.param.name); });

// With no queue at all the platform's error box is all there is: no dialog, nothing written.
TEST_F(CupsPrintTest, NoPrinterInstalledRaisesAndOpensNoDialog)
{
    cups.RemoveQueue(queue);
    TModalAnswer answer(TModalAnswer::Accept());
    try {
        PrintPicture(picture, Printer(), dialog);
        ADD_FAILURE() << "printed with no printer installed";
    } catch (const EPrinter& e) {
        EXPECT_EQ(std::string(e.what()), "Printer: cannot print: no printer is installed");
    }
    EXPECT_FALSE(answer.Answered()) << "a " << answer.ClassName() << " opened";
    EXPECT_FALSE(Printer().Printing());
}

// A grey JPEG of side x side pixels, white with a black frame 64 pixels wide.
std::vector<std::uint8_t> HugeGreyJpeg(int side)
{
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < side; ++y) {
        std::uint8_t* row = image.scanLine(y);
        if (y < 64 || y >= side - 64)
            std::memset(row, 0, static_cast<std::size_t>(side));
        std::memset(row, 0, 64);
        std::memset(row + side - 64, 0, 64);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 80))
        throw std::runtime_error("cannot write the JPEG");
    return {bytes.begin(), bytes.end()};
}

// The peak resident size of this process in MB since the last ResetPeakResident.
long PeakResidentMb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// AddressSanitizer keeps up to 256 MB of freed blocks in quarantine (its default), and they stay
// resident, so a sanitizer build is allowed that much more.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPrintPeakMb = 450 + 256;
#else
constexpr long kPrintPeakMb = 450;
#endif

// A 16384 x 16384 grey picture (268 MB decoded) prints whole, and printing it holds no full-size copy:
// the process stays far below 600 MB from decoding to the job in the spool.
TEST_F(CupsPrintTest, HugePicturePrintsInBoundedMemory)
{
    constexpr int side = 16384;
    TPicture huge;
    {
        const std::vector<std::uint8_t> jpeg = HugeGreyJpeg(side);
        ResetPeakResident();
        huge.LoadFromBytes(jpeg, "jpg");
    }
    ASSERT_EQ(huge.Width(), side);
    const long decoded = PeakResidentMb();
    TModalAnswer answer(TModalAnswer::Accept());
    PrintPicture(huge, Printer(), dialog);
    const long peak = PeakResidentMb();
    RecordProperty("peak_resident_mb", std::to_string(peak));
    std::printf("peak resident: %ld MB after decoding, %ld MB while printing\n", decoded, peak);
    EXPECT_LT(peak, kPrintPeakMb) << "printing a " << side << " x " << side << " grey picture";

    cups.WaitIdle();
    const TRaster raster = RasterisePdf(cups.JobFile(queue), 100);
    const std::optional<TRect> dark = DarkBounds(raster);
    ASSERT_TRUE(dark.has_value()) << "the page is blank";
    const TRect expected = OnRaster(
        LayoutOnPage({side, side}, TPrintSize{Printer().PageWidth(), Printer().PageHeight()}).Target, 0, 0, 1200, 100);
    EXPECT_LE(std::abs(dark->Left - expected.Left), 1);
    EXPECT_LE(std::abs(dark->Top - expected.Top), 1);
    EXPECT_LE(std::abs(dark->Right - expected.Right), 1);
    EXPECT_LE(std::abs(dark->Bottom - expected.Bottom), 1);
    // The frame prints dark and the inside white: the bands meet without a visible seam.
    EXPECT_GE(raster.At((dark->Left + dark->Right) / 2, (dark->Top + dark->Bottom) / 2), 250);
    EXPECT_LE(raster.At(dark->Left + 1, (dark->Top + dark->Bottom) / 2), 64);
}

// A document dropped while open leaves no job; the next one is sent.
TEST_F(CupsPrintTest, AbortedDocumentLeavesNoJob)
{
    Printer().BeginDoc();
    Printer().Canvas().StretchDraw({0, 0, 3000, 2000}, *picture.Graphic());
    Printer().Abort();
    cups.WaitIdle();
    EXPECT_TRUE(cups.CompletedJobs().empty());

    Printer().BeginDoc();
    Printer().Canvas().StretchDraw({0, 0, 3000, 2000}, *picture.Graphic());
    Printer().EndDoc();
    cups.WaitIdle();
    EXPECT_EQ(cups.CompletedJobs().size(), 1U);
    EXPECT_EQ(ReadPdfInfo(cups.JobFile(queue)).Pages, 1);
}

}  // namespace
