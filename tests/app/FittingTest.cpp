// Fitting a picture into the panel: the shrink loop's results and its pass counts.
#include "app/Fitting.h"

#include <gtest/gtest.h>

struct FitCase {
    const char* name;
    int pictureWidth, pictureHeight, panelWidth, panelHeight;
    int width, height, passes;
};

class FittingTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittingTest, ShrinksUntilTenPixelsInsideThePanel)
{
    const FitCase& c = GetParam();
    const TFittedSize fitted = FitIntoPanel(c.pictureWidth, c.pictureHeight, c.panelWidth, c.panelHeight);
    EXPECT_EQ(fitted.Width, c.width);
    EXPECT_EQ(fitted.Height, c.height);
    EXPECT_EQ(fitted.Passes, c.passes);
}

INSTANTIATE_TEST_SUITE_P(Cases, FittingTest,
                         ::testing::Values(
                             // Both sides shrink in every pass, also after the height alone already fits.
                             FitCase{"WideInSmallPanel", 1000, 500, 610, 410, 594, 293, 25},
                             FitCase{"LandscapeInSmallPanel", 800, 600, 610, 410, 527, 392, 20},
                             FitCase{"SmallerThanPanelStaysNatural", 300, 200, 610, 410, 300, 200, 0},
                             FitCase{"ExactlyAtTheMarginStays", 600, 400, 610, 410, 600, 400, 0},
                             FitCase{"OnePixelOverShrinks", 601, 400, 610, 410, 588, 392, 1},
                             FitCase{"EmptyHolderIsNotShrunk", 0, 0, 610, 410, 0, 0, 0},
                             FitCase{"ZeroWidthTallPictureShrinksUntilHeightFits", 0, 1000, 610, 410, 0, 396, 44},
                             // A panel too small for any picture: the loop ends once both sides are 0.
                             FitCase{"TinyPanelEndsAtNothing", 40, 30, 5, 5, 0, 0, 40},
                             FitCase{"TinyPanelEmptyHolder", 0, 0, 5, 5, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<FitCase>& row) { return std::string(row.param.name); });

TEST(Fitting, KeepsTheAspectRatioApproximately)
{
    const TFittedSize fitted = FitIntoPanel(1240, 1754, 1240, 700);
    EXPECT_LE(fitted.Height, 690);
    EXPECT_LE(fitted.Width, 1230);
    EXPECT_NEAR(static_cast<double>(fitted.Width) / fitted.Height, 1240.0 / 1754.0, 0.01);
}
