#include "SheetChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>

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

void ExpectWholePictureOnSheet(const TRaster& sheet, double dpi, const std::vector<double>& area, int pictureWidth,
                               int pictureHeight)
{
    const std::optional<TRect> dark = DarkBounds(sheet);
    ASSERT_TRUE(dark.has_value()) << "the sheet is blank";
    // Nothing on the sheet's edges: the picture is not cut off.
    EXPECT_GT(dark->Left, 0);
    EXPECT_GT(dark->Top, 0);
    EXPECT_LT(dark->Right, sheet.Width);
    EXPECT_LT(dark->Bottom, sheet.Height);

    // The PPD gives the area on the portrait sheet in points, from its bottom left corner; a sheet
    // rendered landscape has it turned.
    ASSERT_EQ(area.size(), 4U) << "no printable area";
    const double scale = dpi / 72.0;
    const bool turned = sheet.Width > sheet.Height;
    const double portraitHeightPt = std::max(sheet.Width, sheet.Height) / scale;
    const double marginX = (turned ? area[1] : area[0]) * scale;
    const double marginY = (turned ? area[0] : portraitHeightPt - area[3]) * scale;
    const double printableW = (turned ? area[3] - area[1] : area[2] - area[0]) * scale;
    const double printableH = (turned ? area[2] - area[0] : area[3] - area[1]) * scale;
    EXPECT_GE(dark->Left, marginX - 1);
    EXPECT_GE(dark->Top, marginY - 1);
    EXPECT_LE(dark->Right, marginX + printableW + 1);
    EXPECT_LE(dark->Bottom, marginY + printableH + 1);
    // Nothing at all in the unprintable margins, not even a light line.
    const TRect printable{static_cast<int>(marginX), static_cast<int>(marginY),
                          static_cast<int>(std::ceil(marginX + printableW)),
                          static_cast<int>(std::ceil(marginY + printableH))};
    EXPECT_GE(DarkestOutside(sheet, printable), 224) << "something is drawn in the unprintable margins";

    // Centred on the sheet, as much white left as right and above as below, wherever the picture fits
    // inside the printable area so; where it does not, it lies against the edge of the wider margin.
    const auto expectPlaced = [&](const char* direction, int before, int after, double marginBefore, double marginAfter,
                                  int sheetSide) {
        const double wider = std::max(marginBefore, marginAfter);
        const int side = sheetSide - before - after;
        if (side <= sheetSide - 2 * wider + 0.01 * sheetSide)
            EXPECT_LE(std::abs(before - after), 0.01 * sheetSide)
                << direction << ": " << before << " and " << after << " pixels of white";
        else
            EXPECT_NEAR(marginBefore > marginAfter ? before : after, wider, 0.01 * sheetSide)
                << direction << ": " << before << " and " << after << " pixels of white, too large to be centred";
    };
    expectPlaced("left and right", dark->Left, sheet.Width - dark->Right, marginX, sheet.Width - marginX - printableW,
                 sheet.Width);
    expectPlaced("top and bottom", dark->Top, sheet.Height - dark->Bottom, marginY, sheet.Height - marginY - printableH,
                 sheet.Height);
    const double fill = std::max(dark->Width() / printableW, dark->Height() / printableH);
    EXPECT_GE(fill, 0.85) << "the picture fills " << fill << " of the printable area";

    // In its orientation: the picture's long side along the sheet's long side, with its proportions.
    const bool sheetTall = sheet.Height > sheet.Width;
    EXPECT_EQ(dark->Height() > dark->Width(), sheetTall) << "the picture lies across the sheet";
    const double pictureRatio = double(std::max(pictureWidth, pictureHeight)) / std::min(pictureWidth, pictureHeight);
    const double printedRatio =
        double(std::max(dark->Width(), dark->Height())) / std::min(dark->Width(), dark->Height());
    EXPECT_NEAR(printedRatio, pictureRatio, 0.03 * pictureRatio);
}
