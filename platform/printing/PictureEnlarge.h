// A picture's pixels made ready for the printer, one band of rows at a time, so that a page enlarged to
// the printer's resolution never needs the whole result in memory. Platform use only (TPrinter).
//
// Enlarging: bilinear interpolation between pixel centres, edges held; any band equals the same rows of
// the whole enlargement, so bands placed edge to edge show no seam.
//
// Handing over: Qt's PDF engine embeds a picture of 32-bit opaque pixels as it is and turns any other
// layout into a full copy of four bytes a pixel first, so bands reach it in that layout, already laid
// over white paper; and it writes a third of the bytes when told the page is grey, which is exact for
// a picture whose pixels are all grey.
#pragma once

class QImage;
class QSize;

// Rows [firstRow, firstRow + rows) of source enlarged to target (no side smaller than the source's):
// grey (and a palette of greys) comes out grey; any other layout comes out as RGB32, or premultiplied ARGB32 when it
// has alpha. A null picture when the band lies outside target or the sizes are empty.
QImage EnlargeBand(const QImage& source, QSize target, int firstRow, int rows);

// Whether every pixel of the picture is a grey (red, green and blue equal); in a palette, every entry
// a pixel uses. Transparency does not count: laid over white, a grey stays grey.
bool AllPixelsGrey(const QImage& picture);

// Rows [firstRow, firstRow + band.height()) of source into band, an RGB32 picture as wide as source, as
// they show on white paper: any alpha is laid over white. Nothing is written when the rows or the width
// do not match.
void CopyRowsForPrint(const QImage& source, int firstRow, QImage& band);
