// Enlarging a picture smoothly, one band of rows of the result at a time, so that a page enlarged to
// the printer's resolution never needs the whole result in memory. Bilinear interpolation between
// pixel centres, edges held: any band equals the same rows of the whole enlargement, so bands placed
// edge to edge show no seam.
#pragma once

#include <QImage>
#include <QSize>

// Rows [firstRow, firstRow + rows) of source enlarged to target (no side smaller than the source's):
// grey (and a palette of greys) comes out grey; any other layout comes out as RGB32, or premultiplied ARGB32 when it
// has alpha. A null picture when the band lies outside target or the sizes are empty.
QImage EnlargeBand(const QImage& source, QSize target, int firstRow, int rows);
