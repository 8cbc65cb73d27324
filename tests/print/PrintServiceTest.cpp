// Printing through a private CUPS scheduler of the test's own: Print to File offers a file named
// after the picture in the user's documents folder and writes it at once; and a scheduler that stops,
// while the dialog is open or before Print, is named as the print service that is not running, not as
// a missing printer. The tests run in order: the last one stops the scheduler.
#include "ModalDialog.h"
#include "PdfPage.h"
#include "PictureFixtures.h"
#include "PrivateCups.h"
#include "TestFiles.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/Picture.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterSetupDialog.h"
#include "print/PrintPicture.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

const std::string queue = "frimble";

// A home of the test's own with a documents folder, and one scheduler for the process, started
// before Qt first asks CUPS for its printers.
class ServiceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        home = std::make_unique<TempFolder>();
        std::filesystem::create_directories(home->Path() + "Documents");
        ::setenv("HOME", home->Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home->Path() + ".config").c_str(), 1);
        cups = std::make_unique<TPrivateCups>();
        cups->AddQueue(queue, true);
    }
    void TearDown() override
    {
        cups.reset();
        home.reset();
    }

    static inline std::unique_ptr<TempFolder> home;
    static inline std::unique_ptr<TPrivateCups> cups;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ServiceEnvironment);

class PrintServiceTest : public ::testing::Test {
protected:
    void SetUp() override { picture.LoadFromBytes(MakePicture(300, 200, "png"), "png"); }

    TPicture picture;
    TPrinterSetupDialog dialog;
};

// Picks "Print to File (PDF)" in the dialog's list and prints there, noting the file it offered.
TModalAnswer::Action PrintToFile(std::string& offered)
{
    return [&offered](QWidget& printDialog) {
        auto* destinations = printDialog.findChild<QComboBox*>("printers");
        auto* fileName = printDialog.findChild<QLineEdit*>("filename");
        ASSERT_NE(destinations, nullptr);
        ASSERT_NE(fileName, nullptr);
        destinations->setCurrentIndex(destinations->count() - 1);  // the PDF entry comes last
        offered = fileName->text().toStdString();
        TModalAnswer::Accept()(printDialog);
    };
}

TEST_F(PrintServiceTest, PrintToFileWritesTheFileNamedAfterThePictureAtOnce)
{
    const std::string documents = ServiceEnvironment::home->Path() + "Documents/";
    const std::vector<std::pair<std::string, std::string>> prints = {
        {"Page Three", documents + "Page Three.pdf"},
        // The next print offers the next picture's name in the same folder, not the last file again.
        {"Castle", documents + "Castle.pdf"},
    };
    for (const auto& [name, expected] : prints) {
        SCOPED_TRACE(name);
        std::string offered;
        TModalAnswer answer(PrintToFile(offered));
        dialog.SetPictureName(name);
        PrintPicture(picture, Printer(), dialog);
        ASSERT_TRUE(answer.Answered());
        EXPECT_EQ(offered, expected);
        ASSERT_TRUE(std::filesystem::exists(expected));
        EXPECT_EQ(ReadPdfInfo(expected).Pages, 1);
    }
}

TEST_F(PrintServiceTest, StoppedServiceIsNamedAndHowToStartItAgain)
{
    TPrivateCups& cups = *ServiceEnvironment::cups;
    const std::string down = "the printing service (CUPS) is not running: start it with \"sudo systemctl start cups\"";
    // Stopped while the dialog is open, the queue picked in it.
    {
        TModalAnswer answer([&cups](QWidget& printDialog) {
            TModalAnswer::ChooseQueue(printDialog, queue);
            cups.Stop();
            TModalAnswer::Accept()(printDialog);
        });
        try {
            PrintPicture(picture, Printer(), dialog);
            ADD_FAILURE() << "printed with the print service stopped";
        } catch (const EPrinter& e) {
            EXPECT_EQ(std::string(e.what()), queue + ": cannot begin the document: " + down);
        }
        EXPECT_TRUE(answer.Answered());
        EXPECT_FALSE(Printer().Printing());
    }
    // Stopped before Print: no dialog opens.
    {
        TModalAnswer answer(TModalAnswer::Accept());
        try {
            PrintPicture(picture, Printer(), dialog);
            ADD_FAILURE() << "printed with the print service stopped";
        } catch (const EPrinter& e) {
            EXPECT_EQ(std::string(e.what()), "Printer: cannot print: " + down);
        }
        EXPECT_FALSE(answer.Answered()) << "a " << answer.ClassName() << " opened";
    }
}

}  // namespace
