/*
 * Gives the page's margins, which are the portrait sheet's own unless the page lies landscape and
 * they turn a quarter.
 */
#include "platform/printing/PageMargins.h"

TMargins PageMargins(TMargins portraitSheet, bool landscape)
{
    if (!landscape)
        return portraitSheet;
    const TMargins& m = portraitSheet;
    return {m.Top, m.Right, m.Bottom, m.Left};
}
