// How this layer's controls speak to assistive technology through Qt's AT-SPI bridge, which Qt starts
// only when an assistive technology listens. A painted button is a push button named by its caption
// with a Press action, a panel a panel, a picture control an image named by what it shows, a form a
// frame named by its caption; the program's own artworks are left out. Platform use only.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;
class TControl;

// The widget of a control derives from this too, so that the factory finds the control behind a
// widget by its type: the widgets have no meta-object of their own to be recognised by.
class TControlWidget {
public:
    explicit TControlWidget(TControl& control) : control_(&control) {}
    virtual ~TControlWidget() = default;
    TControlWidget(const TControlWidget&) = delete;
    TControlWidget& operator=(const TControlWidget&) = delete;

    TControl& Control() const { return *control_; }

private:
    TControl* control_;
};

// Registers the factory below with Qt; once, after the QApplication exists.
void InstallAccessibility();

// The factory as Qt calls it: the accessible interface of one of this layer's widgets, nullptr for any
// other object (Qt's own interfaces serve those, the error box among them).
QAccessibleInterface* AccessibleInterfaceOf(const QString& className, QObject* object);
