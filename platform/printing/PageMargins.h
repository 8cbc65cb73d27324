// The unprintable margins of the page as the program lays it out, from those of the portrait sheet.
// CUPS's filters turn a landscape page onto the sheet a quarter turn clockwise, for raster printers and
// for those that take PDF alike: the page's left end lies on the sheet's top band, its right end on
// the bottom band, its top along the sheet's right side.
#pragma once

#include "platform/base/Types.h"

TMargins PageMargins(TMargins portraitSheet, bool landscape);
