// Fitting a picture into the picture panel: the picture's natural size shrunk by 2 % a pass until it
// lies 10 pixels inside the panel's outer size in both directions. Only ever shrinks, never enlarges.
#pragma once

struct TFittedSize {
    int Width = 0;
    int Height = 0;
    int Passes = 0;  // how many 2 % steps it took
};

// Both sides shrink in every pass, also once one of them fits. The loop ends for every panel size:
// when both sides have reached 0 there is nothing left to shrink.
TFittedSize FitIntoPanel(int pictureWidth, int pictureHeight, int panelWidth, int panelHeight);
