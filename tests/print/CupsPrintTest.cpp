// Printing the picture on show through a real CUPS queue of a private scheduler: the job arrives as
// Qt made it, a one-page PDF with the picture in place; cancelling sends no job; a queue that has gone
// raises a clear error; an aborted document leaves nothing queued.
#include "ModalDialog.h"
#include "PdfPage.h"
#include "PictureFixtures.h"
#include "PrivateCups.h"

#include "platform/Exceptions.h"
#include "platform/Picture.h"
#include "platform/Printer.h"
#include "platform/PrinterSetupDialog.h"
#include "print/PrintLayout.h"
#include "print/PrintPicture.h"

#include <QPrinter>

#include <gtest/gtest.h>

#include <cmath>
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

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new CupsEnvironment);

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
