// The page arithmetic of printing: orientation, enlargement, centring on the sheet, and keeping the
// picture inside the printable page.
#include "platform/printing/PageMargins.h"
#include "print/PrintLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

void PrintTo(const TRect& r, std::ostream* os)
{
    *os << "(" << r.Left << ", " << r.Top << ")-(" << r.Right << ", " << r.Bottom << ")";
}

void PrintTo(const TPrintSize& s, std::ostream* os) { *os << s.Width << " x " << s.Height; }

namespace {

constexpr TPrinterOrientation portrait = TPrinterOrientation::poPortrait;
constexpr TPrinterOrientation landscape = TPrinterOrientation::poLandscape;

// Printable pages at 1200 dpi: A4 with the whole sheet printable, as the test queue's PPD declares it,
// and Letter with Qt's default margins.
constexpr TPrintSize a4Portrait{9917, 14033};
constexpr TPrintSize a4Landscape{14033, 9917};
constexpr TPrintSize letterPortrait{9866, 12866};
constexpr TPrintSize letterLandscape{12866, 9866};

struct LayoutCase {
    const char* name;
    TPrintSize picture;
    TPrintSize page;  // in the orientation chosen for the picture
    TPrinterOrientation orientation;
    int passes;
    TPrintSize enlarged;  // the size the enlargement loop ends with
    TRect target;         // where the picture is drawn
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PrintLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrintLayoutTest, ChoosesOrientationEnlargesAndPlacesThePicture)
{
    const LayoutCase& c = GetParam();
    EXPECT_EQ(OrientationFor(c.picture), c.orientation);

    const TPrintLayout layout = LayoutOnPage(c.picture, c.page);
    EXPECT_EQ(layout.Enlargement.Passes, c.passes);
    EXPECT_EQ(layout.Enlargement.Size, c.enlarged);
    EXPECT_EQ(layout.Target, c.target);

    // Whatever the case, the whole picture lies on the page, centred to within a pixel.
    const TRect& t = layout.Target;
    EXPECT_GE(t.Left, 0);
    EXPECT_GE(t.Top, 0);
    EXPECT_LE(t.Right, c.page.Width);
    EXPECT_LE(t.Bottom, c.page.Height);
    EXPECT_GT(t.Width(), 0);
    EXPECT_GT(t.Height(), 0);
    EXPECT_LE(std::abs(t.Left - (c.page.Width - t.Right)), 1);
    EXPECT_LE(std::abs(t.Top - (c.page.Height - t.Bottom)), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintLayoutTest,
    ::testing::Values(
        // Both limits (500 and 300) are reached in the last of 23 passes.
        LayoutCase{"WorkedExample60x40", {60, 40}, {900, 700}, landscape, 23, {500, 322}, {200, 189, 700, 511}},
        LayoutCase{"TallPicturePrintsPortrait", {400, 600}, {900, 700}, portrait, 0, {400, 600}, {250, 50, 650, 650}},
        LayoutCase{
            "SquarePicturePrintsPortrait", {500, 500}, {900, 700}, portrait, 0, {500, 500}, {200, 100, 700, 600}},
        LayoutCase{"WidthAlreadyAtItsLimit", {500, 300}, {900, 700}, landscape, 0, {500, 300}, {200, 200, 700, 500}},
        LayoutCase{"HeightAlreadyAtItsLimit", {100, 300}, {900, 700}, portrait, 0, {100, 300}, {400, 200, 500, 500}},
        // The loop overshoots both sides of the page by up to 10 %; the picture is shrunk back onto it.
        LayoutCase{
            "OvershootOnLetter", {300, 400}, letterPortrait, portrait, 37, {10072, 13465}, {122, 0, 9745, 12866}},
        LayoutCase{
            "LargerThanThePage", {20000, 30000}, letterPortrait, portrait, 0, {20000, 30000}, {645, 0, 9222, 12866}},
        // A line far wider than the page keeps at least one pixel of height.
        LayoutCase{"LineWiderThanThePage", {20000, 1}, {900, 700}, landscape, 0, {20000, 1}, {0, 350, 900, 351}},
        // Sides below 10 pixels do not grow under the factor; a tiny picture gains a pixel a pass instead.
        LayoutCase{"TinyPicture5x5", {5, 5}, {900, 700}, portrait, 46, {312, 312}, {294, 194, 606, 506}},
        LayoutCase{"TinyPicture3x9", {3, 9}, {900, 700}, portrait, 42, {179, 312}, {361, 194, 540, 506}},
        // With one side of 10 pixels or more the picture grows by the factor alone: a short side stays.
        LayoutCase{"ThinPicture5x20", {5, 20}, {900, 700}, portrait, 31, {5, 312}, {448, 194, 453, 506}},
        // Colouring pages at 150 dpi on real pages: the loop ends beyond the page, the print fills it.
        LayoutCase{"A4Portrait", {1240, 1754}, a4Portrait, portrait, 22, {10072, 14247}, {0, 3, 9917, 14030}},
        LayoutCase{"A4Landscape", {1754, 1240}, a4Landscape, landscape, 22, {14247, 10072}, {3, 0, 14030, 9917}},
        LayoutCase{"LetterPortrait", {1275, 1650}, letterPortrait, portrait, 22, {10354, 13404}, {0, 47, 9866, 12819}},
        LayoutCase{
            "LetterLandscape", {1650, 1275}, letterLandscape, landscape, 22, {13404, 10354}, {47, 0, 12819, 9866}}),
    [](const ::testing::TestParamInfo<LayoutCase>& caseInfo) { return std::string(caseInfo.param.name); });

// A home printer's US Letter sheet at 1200 dpi, 10200 x 13200, with unequal unprintable margins:
// 300 left and right, 48 at the top, 552 at the bottom on the portrait sheet; turned with the page.
constexpr TPrintSize homeLetterPortrait{9600, 12600};
constexpr TRect homeLetterPortraitSheet{-300, -48, 9900, 13152};
constexpr TPrintSize homeLetterLandscape{12600, 9600};
constexpr TRect homeLetterLandscapeSheet{-552, -300, 12648, 9900};

struct SheetCase {
    const char* name;
    TPrintSize size;  // of the enlarged picture
    TPrintSize page;
    TRect sheet;
    TRect target;
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class PlacesOnTheSheet : public ::testing::TestWithParam<SheetCase> {};

TEST_P(PlacesOnTheSheet, CentredWhereItFitsElseMovedByTheLeast)
{
    const SheetCase& c = GetParam();
    const TRect t = PlaceOnSheet(c.size, c.page, c.sheet);
    EXPECT_EQ(t, c.target);
    EXPECT_EQ(t.Width(), c.size.Width);
    EXPECT_EQ(t.Height(), c.size.Height);
    // Never into the unprintable margins.
    EXPECT_GE(t.Left, 0);
    EXPECT_GE(t.Top, 0);
    EXPECT_LE(t.Right, c.page.Width);
    EXPECT_LE(t.Bottom, c.page.Height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacesOnTheSheet,
    ::testing::Values(
        // 1100 from each side of the sheet and 1600 from its top and bottom.
        SheetCase{"FitsCentredOnTheSheet",
                  {8000, 10000},
                  homeLetterPortrait,
                  homeLetterPortraitSheet,
                  {800, 1552, 8800, 11552}},
        // Centred on the sheet it would start 352 down the page and end 152 beyond it: moved up by that.
        SheetCase{
            "TooTallToBeCentred", {8000, 12400}, homeLetterPortrait, homeLetterPortraitSheet, {800, 200, 8800, 12600}},
        SheetCase{
            "FillsThePageHeight", {9000, 12600}, homeLetterPortrait, homeLetterPortraitSheet, {300, 0, 9300, 12600}},
        // The wide margin is on the left of the landscape page: the sheet's centre lies 252 left of the
        // page's, and a picture too wide to be centred there moves right to the page's edge.
        SheetCase{"LandscapeFitsCentred",
                  {10000, 8000},
                  homeLetterLandscape,
                  homeLetterLandscapeSheet,
                  {1048, 800, 11048, 8800}},
        SheetCase{"LandscapeTooWideToBeCentred",
                  {12400, 8000},
                  homeLetterLandscape,
                  homeLetterLandscapeSheet,
                  {0, 800, 12400, 8800}},
        // Printable to the edges, the sheet's centre is the page's: the rule of the page alone.
        SheetCase{"EqualMarginsArePageCentred", {500, 322}, {900, 700}, {0, 0, 900, 700}, {200, 189, 700, 511}}),
    [](const ::testing::TestParamInfo<SheetCase>& caseInfo) { return std::string(caseInfo.param.name); });

// The page's margins from the portrait sheet's: a landscape page keeps clear of each band once, at
// the end that lands on it, so it is as long as the sheet less its top and bottom bands.
TEST(PageMargins, LandscapeTurnsTheSheetsBandsOntoTheEnds)
{
    const TMargins sheet{300, 48, 300, 552};  // the home printer's Letter sheet
    struct TCase {
        TPrinterOrientation orientation;
        TMargins page;
        TPrintSize printable;
        TRect sheetOnPage;
    };
    const TCase cases[] = {
        {portrait, {300, 48, 300, 552}, homeLetterPortrait, homeLetterPortraitSheet},
        // Turned clockwise: the narrow top band at the page's left end, the wide bottom band at its right.
        {landscape, {48, 300, 552, 300}, homeLetterLandscape, {-48, -300, 13152, 9900}},
    };
    for (const TCase& c : cases) {
        const bool turned = c.orientation == landscape;
        SCOPED_TRACE(turned ? "landscape" : "portrait");
        const TMargins m = PageMargins(sheet, turned);
        EXPECT_EQ(m, c.page);
        const int sheetWidth = turned ? 13200 : 10200;
        const int sheetHeight = turned ? 10200 : 13200;
        EXPECT_EQ(sheetWidth - m.Left - m.Right, c.printable.Width);
        EXPECT_EQ(sheetHeight - m.Top - m.Bottom, c.printable.Height);
        EXPECT_EQ((TRect{-m.Left, -m.Top, sheetWidth - m.Left, sheetHeight - m.Top}), c.sheetOnPage);
    }
}

// The enlargement is the page's own rule, whatever the sheet; only the placement follows the sheet.
TEST(LayoutOnTheSheet, EnlargesForThePageAndCentresOnTheSheet)
{
    const TPrintLayout onSheet = LayoutOnPage(
        {1275, 1650}, [] { return homeLetterPortrait; }, homeLetterPortraitSheet);
    const TPrintLayout onPage = LayoutOnPage({1275, 1650}, homeLetterPortrait);
    EXPECT_EQ(onSheet.Enlargement.Size, onPage.Enlargement.Size);
    EXPECT_EQ(onSheet.Enlargement.Passes, onPage.Enlargement.Passes);
    EXPECT_EQ(onSheet.Target.Width(), onPage.Target.Width());
    EXPECT_EQ(onSheet.Target.Height(), onPage.Target.Height());
    // On the sheet: left and right margins equal within a pixel; top and bottom as equal as the page allows.
    const TRect& t = onSheet.Target;
    const TRect& sheet = homeLetterPortraitSheet;
    EXPECT_LE(std::abs((t.Left - sheet.Left) - (sheet.Right - t.Right)), 1);
    const int topGap = t.Top - sheet.Top;
    const int bottomGap = sheet.Bottom - t.Bottom;
    EXPECT_TRUE(std::abs(topGap - bottomGap) <= 1 || t.Top == 0 || t.Bottom == homeLetterPortrait.Height)
        << "top " << topGap << ", bottom " << bottomGap;
}

}  // namespace
