// The program's artworks, drawn in code: the window background, the logo and the icon.
// Each routine returns a finished QImage; draw_assets.cpp encodes and writes them. Drawing is
// deterministic (no clock, no unseeded randomness), so a rerun gives the same pixels.
#pragma once

#include <QImage>

// A light pastel scene for the whole window, stretched to any size by the program: 1600 x 1000
// times scale (2 for screens of two device pixels per pixel).
QImage DrawBackground(int scale);

// The name on a transparent ground, 225 x 193 times scale, ARGB32 premultiplied.
QImage DrawLogo(int scale);

// The program icon at size x size pixels, ARGB32 premultiplied.
QImage DrawIcon(int size);
