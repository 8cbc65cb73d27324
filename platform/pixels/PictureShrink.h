// Shrinking a picture straight from its own pixel layout. Speaks QImage: for the platform's own
// sources, never a header the program includes.
//
// Qt's smooth scaling first turns a grey or indexed picture into a full-size picture of four bytes a
// pixel: for a 70-megapixel page that is 280 MB and most of the time of a show. The shrink below
// reads the picture's rows as they are and averages the area of the picture that each pixel of the
// result covers (a box filter with exact fractional edges, as Qt's own smooth reduction does).
//
// In integer units: along a side of S source and T target pixels (T <= S), a source pixel is T units
// long and a target pixel S units, so every overlap is a whole number and each target pixel gathers
// exactly S units along that side.
#pragma once

#include <QImage>
#include <QSize>

// The area average of source at the smaller size target, in grey, RGB or premultiplied ARGB as the
// source needs; a null picture for a layout it does not read or a target larger than the source.
// A large picture is shrunk in two bands of target rows at once, one on a second thread: the result
// is the same either way.
QImage Shrink(const QImage& source, QSize target);
