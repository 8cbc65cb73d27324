// The window a box or dialog belongs to: it is made the box's parent, so that the desktop keeps the
// box above that window, opens it over it and lets it block that window alone. Platform use only.
#pragma once

class QWidget;

// The window of the widget owner (a control's) when it is on screen; else the window in use now (the active one, or the
// modal one above it); else the program's first window on screen; nullptr when none is shown.
QWidget* OwnerWindow(const QWidget* owner = nullptr);
