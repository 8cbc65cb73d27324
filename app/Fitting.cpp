/*
 * Shrinks a picture's size in 2 % steps, truncating each to whole pixels, until both sides lie 10
 * pixels inside the panel, and counts the steps taken.
 */
#include "app/Fitting.h"

namespace {

constexpr double kShrinkFactor = 0.98;
constexpr int kPanelMargin = 10;

int Shrunk(int side)
{
    // Truncation makes every positive side lose at least one pixel per pass (1 becomes 0), so the
    // loop always progresses.
    return static_cast<int>(side * kShrinkFactor);  // formed in double, truncated at once
}

}  // namespace

TFittedSize FitIntoPanel(int pictureWidth, int pictureHeight, int panelWidth, int panelHeight)
{
    TFittedSize fitted{pictureWidth, pictureHeight, 0};
    while ((fitted.Width > panelWidth - kPanelMargin || fitted.Height > panelHeight - kPanelMargin) &&
           (fitted.Width != 0 || fitted.Height != 0)) {
        fitted.Width = Shrunk(fitted.Width);
        fitted.Height = Shrunk(fitted.Height);
        ++fitted.Passes;
    }
    return fitted;
}
