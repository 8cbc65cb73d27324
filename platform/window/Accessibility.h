// How this layer's controls speak to assistive technology through Qt's AT-SPI bridge, which Qt starts
// only when an assistive technology listens. Each control says what it is and what it is called
// (TControl::AccessibleRole, AccessibleName); a push button's Press action clicks it, and the
// program's own artworks are left out of the tree. Platform use only.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Registers the factory below with Qt; once, after the QApplication exists.
void InstallAccessibility();

// The factory as Qt calls it: the accessible interface of one of this layer's widgets, nullptr for any
// other object (Qt's own interfaces serve those, the error box among them).
QAccessibleInterface* AccessibleInterfaceOf(const QString& className, QObject* object);
