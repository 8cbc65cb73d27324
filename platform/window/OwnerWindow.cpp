#include "platform/window/OwnerWindow.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace {

bool OnScreenWindow(const QWidget* widget) { return widget != nullptr && widget->window()->isVisible(); }

}  // namespace

QWidget* OwnerWindow(const QWidget* owner)
{
    if (OnScreenWindow(owner))
        return owner->window();
    if (QWidget* modal = QApplication::activeModalWidget(); OnScreenWindow(modal))
        return modal->window();
    if (QWidget* active = QApplication::activeWindow(); OnScreenWindow(active))
        return active->window();
    // A Wayland compositor tells a client its window is active only once it has the keyboard focus,
    // which a window just shown or clicked by a pen may not have yet.
    const QWidgetList tops = QApplication::topLevelWidgets();
    const auto shown = std::find_if(tops.begin(), tops.end(), [](const QWidget* top) {
        return top->isWindow() && top->isVisible() && top->windowType() == Qt::Window;
    });
    return shown != tops.end() ? *shown : nullptr;
}
