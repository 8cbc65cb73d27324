// The printer and its setup dialog through Qt's real QPrinter and QPrintDialog, printing into PDF files.
#include "ModalDialog.h"
#include "PdfPage.h"
#include "PictureFixtures.h"

#include "platform/Exceptions.h"
#include "platform/Picture.h"
#include "platform/Printer.h"
#include "platform/PrinterSetupDialog.h"

#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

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

}  // namespace
