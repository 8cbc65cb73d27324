// The frame a window manager puts around a top-level window, learnt before the window is mapped so
// that a form's outer sizes can be turned into client sizes. On X it is asked of the window manager
// (EWMH's _NET_REQUEST_FRAME_EXTENTS); elsewhere, and where no window manager answers, nothing is
// known before the window is shown. Platform use only.
#pragma once

#include "platform/base/Types.h"

#include <optional>

class QWidget;

// The frame window's extents around the client area of window, which need not be mapped yet, in the
// window's own pixels.
std::optional<TMargins> FrameExtentsBeforeMap(QWidget& window);
