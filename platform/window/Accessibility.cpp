#include "platform/window/Accessibility.h"

#include "platform/window/FormWidget.h"
#include "platform/window/Image.h"
#include "platform/window/Panel.h"
#include "platform/window/TransparentButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QMetaObject>
#include <QWidget>

namespace {

// The control of type T behind object, or nullptr. While the widget or its control is being built or
// destroyed the object does not have its full type, so the casts fail and nothing half-made is reached.
template <class T>
T* ControlBehind(QObject* object)
{
    auto* widget = dynamic_cast<TControlWidget*>(object);
    return widget != nullptr ? dynamic_cast<T*>(&widget->Control()) : nullptr;
}

// The background and the logo are decoration: announcing them would only add noise.
bool IsArtwork(QObject* object)
{
    const TImage* image = ControlBehind<TImage>(object);
    return image != nullptr && image->Picture().FromResource();
}

// One interface serves every widget of the layer. What it is asks the control behind the widget at
// each call: Qt may make the interface while the control is still being built (showing a new control
// tells assistive technology so), and keeps it for the widget's whole life.
class TAccessibleControl : public QAccessibleWidget {
public:
    explicit TAccessibleControl(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override
    {
        if (dynamic_cast<TFormWidget*>(object()) != nullptr)
            return QAccessible::Window;  // named by its caption, as every window is
        if (ControlBehind<TTransparentButton>(object()) != nullptr)
            return QAccessible::Button;
        if (ControlBehind<TPanel>(object()) != nullptr)
            return QAccessible::Pane;
        if (ControlBehind<TImage>(object()) != nullptr)
            return QAccessible::Graphic;  // named after the picture on show
        return QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        const TTransparentButton* button = ControlBehind<TTransparentButton>(object());
        if (t == QAccessible::Name && button != nullptr)
            return QString::fromStdString(button->Caption());  // as drawn: an '&' stays an '&'
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return static_cast<int>(Announced().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = Announced();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child == nullptr)
            return -1;
        return static_cast<int>(Announced().indexOf(qobject_cast<QWidget*>(child->object())));
    }

    QStringList actionNames() const override
    {
        if (ControlBehind<TTransparentButton>(object()) != nullptr)
            return {pressAction()};
        return {};  // nothing here takes the keyboard's focus
    }

    void doAction(const QString& actionName) override
    {
        if (actionName != pressAction() || ControlBehind<TTransparentButton>(object()) == nullptr)
            return;
        // Later, from the message loop, as a click is: the assistive technology gets its answer at once,
        // and an error box that the click brings up does not hold that answer back.
        QWidget* target = widget();
        QMetaObject::invokeMethod(
            target,
            [target] {
                if (TTransparentButton* button = ControlBehind<TTransparentButton>(target))
                    button->Click();
            },
            Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }  // the mouse only

private:
    // The widgets inside, less the program's artworks.
    QList<QWidget*> Announced() const
    {
        QList<QWidget*> announced;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child != nullptr && !child->isWindow() && !IsArtwork(child))
                announced.push_back(child);
        }
        return announced;
    }
};

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(&AccessibleInterfaceOf); }

QAccessibleInterface* AccessibleInterfaceOf(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr ||
        (dynamic_cast<TFormWidget*>(widget) == nullptr && dynamic_cast<TControlWidget*>(widget) == nullptr))
        return nullptr;
    return new TAccessibleControl(widget);
}
