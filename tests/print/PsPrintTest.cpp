// Printing the picture on show into Generic PostScript queues of a private scheduler (a PPD and a file
// device): CUPS's own filters turn Qt's job into PostScript for the queue, and Ghostscript renders what
// the queue kept. The sheet is the queue's default paper (US Letter from the PPD, A4 as the
// administrator set it) or the one picked in the dialog; the whole picture is on it inside the
// printable area and nearly fills it; a tall and a wide picture each keep their orientation.
#include "ModalDialog.h"
#include "PdfPage.h"
#include "PictureFixtures.h"
#include "PrivateCups.h"
#include "SheetChecks.h"

#include "platform/formats/Picture.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterSetupDialog.h"
#include "print/PrintPicture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

const std::string letterQueue = "ps-letter";
const std::string a4Queue = "ps-a4";

// Two queues on the same PPD: one keeps its Letter default, the other is set to A4 by lpadmin, as an
// administrator would. No default queue: the dialog is where the user picks one.
class PsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        cups = std::make_unique<TPrivateCups>();
        cups->AddPsQueue(letterQueue);
        cups->AddPsQueue(a4Queue);
        cups->Admin("lpadmin", {"-p", a4Queue, "-o", "PageSize=A4"});
    }
    void TearDown() override { cups.reset(); }

    static inline std::unique_ptr<TPrivateCups> cups;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new PsEnvironment);

// At 72 dpi a pixel is a point: the rendered sheet's size is the paper's size in points.
constexpr int renderDpi = 72;

struct TRenderedJob {
    int Pages = 0;
    TRaster First;  // the first page in grey
};

// Reads an 8-bit binary PGM as Ghostscript writes it (with a comment line after the magic).
TRaster ReadPgm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    const auto skipComments = [&] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
    };
    TRaster raster;
    int maxValue = 0;
    skipComments();
    in >> raster.Width;
    skipComments();
    in >> raster.Height;
    skipComments();
    in >> maxValue;
    in.get();  // the one white-space character before the pixels
    if (!in || magic != "P5" || maxValue != 255 || raster.Width <= 0 || raster.Height <= 0)
        throw std::runtime_error(path + ": not an 8-bit grey PGM");
    raster.Grey.resize(static_cast<std::size_t>(raster.Width) * static_cast<std::size_t>(raster.Height));
    in.read(reinterpret_cast<char*>(raster.Grey.data()), static_cast<std::streamsize>(raster.Grey.size()));
    if (!in)
        throw std::runtime_error(path + ": the pixels are cut short");
    return raster;
}

// Every page of the PostScript job rendered by Ghostscript. Its own default paper is A3, which neither
// queue offers: a sheet of the right size can only come from the job's own page device request.
TRenderedJob RenderPostScript(const std::string& ps)
{
    QTemporaryDir dir;
    QProcess gs;
    gs.start("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sPAPERSIZE=a3", "-sDEVICE=pgmraw",
                    "-r" + QString::number(renderDpi), "-sOutputFile=" + dir.filePath("page-%d.pgm"),
                    QString::fromStdString(ps)});
    if (!gs.waitForFinished(120000) || gs.exitStatus() != QProcess::NormalExit || gs.exitCode() != 0)
        throw std::runtime_error("gs cannot render " + ps + ": " + gs.readAllStandardError().toStdString());
    TRenderedJob job;
    job.Pages = static_cast<int>(QDir(dir.path()).entryList({"page-*.pgm"}, QDir::Files).size());
    if (job.Pages > 0)
        job.First = ReadPgm(dir.filePath("page-1.pgm").toStdString());
    return job;
}

struct PsCase {
    const char* name;
    const std::string* queue;
    const char* picked;  // what the user picks under Properties, Page; nullptr keeps the queue's default
    int pictureWidth, pictureHeight;
    int sheetWidthPt, sheetHeightPt;  // portrait
    const char* ppdSize;              // the paper's name in the queue's PPD
};

void PrintTo(const PsCase& c, std::ostream* os) { *os << c.name; }

class PrintsOnAPostScriptQueue : public ::testing::TestWithParam<PsCase> {
protected:
    TPrivateCups& cups = *PsEnvironment::cups;
    TPrinterSetupDialog dialog;
};

TEST_P(PrintsOnAPostScriptQueue, TheWholePictureOnTheRightSheet)
{
    const PsCase& c = GetParam();
    const std::string& queue = *c.queue;
    const std::string job = cups.PsJobFile(queue);
    std::filesystem::remove(job);

    TPicture picture;
    picture.LoadFromBytes(MakePicture(c.pictureWidth, c.pictureHeight, "png"), "png");
    TModalAnswer answer(TModalAnswer::PrintOn(queue, c.picked));
    PrintPicture(picture, Printer(), dialog);
    ASSERT_EQ(answer.ClassName(), "QPrintDialog");
    ASSERT_EQ(Printer().PrinterName(), queue);
    cups.WaitIdle();
    ASSERT_TRUE(std::filesystem::exists(job)) << "the queue kept no job";

    const TRenderedJob rendered = RenderPostScript(job);
    ASSERT_EQ(rendered.Pages, 1);
    const TRaster& sheet = rendered.First;
    EXPECT_EQ(std::min(sheet.Width, sheet.Height), c.sheetWidthPt)
        << "the sheet is " << sheet.Width << " x " << sheet.Height << " pt";
    EXPECT_EQ(std::max(sheet.Width, sheet.Height), c.sheetHeightPt)
        << "the sheet is " << sheet.Width << " x " << sheet.Height << " pt";

    ExpectWholePictureOnSheet(sheet, renderDpi, ImageableArea(cups.Folder() + "/ppd/" + queue + ".ppd", c.ppdSize),
                              c.pictureWidth, c.pictureHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintsOnAPostScriptQueue,
                         ::testing::Values(PsCase{"LetterTall", &letterQueue, nullptr, 200, 300, 612, 792, "Letter"},
                                           PsCase{"LetterWide", &letterQueue, nullptr, 300, 200, 612, 792, "Letter"},
                                           PsCase{"A4Tall", &a4Queue, nullptr, 200, 300, 595, 842, "A4"},
                                           PsCase{"A4Wide", &a4Queue, nullptr, 300, 200, 595, 842, "A4"},
                                           PsCase{"LetterPickedA4", &letterQueue, "A4", 300, 200, 595, 842, "A4"}),
                         [](const ::testing::TestParamInfo<PsCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

}  // namespace
