#include "platform/window/Accessibility.h"

#include "platform/window/Control.h"
#include "platform/window/ControlWidget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QMetaObject>
#include <QWidget>

namespace {

// The control behind object, or nullptr. While the widget is being built or destroyed the object does
// not have its full type, so the cast fails and nothing half-made is reached; while the control is, only
// TControl's own answers run, which say it is none of the layer's kinds (arNone) yet.
TControl* ControlBehind(QObject* object)
{
    auto* widget = dynamic_cast<TControlWidget*>(object);
    return widget != nullptr ? &widget->Control() : nullptr;
}

TAccessibleRole RoleOf(QObject* object)
{
    const TControl* control = ControlBehind(object);
    return control != nullptr ? control->AccessibleRole() : TAccessibleRole::arNone;
}

// The background and the logo are decoration: announcing them would only add noise.
bool IsArtwork(QObject* object) { return RoleOf(object) == TAccessibleRole::arArtwork; }

// One interface serves every widget of the layer. What it is asks the control behind the widget at
// each call: Qt may make the interface while the control is still being built (showing a new control
// tells assistive technology so), and keeps it for the widget's whole life.
class TAccessibleControl : public QAccessibleWidget {
public:
    explicit TAccessibleControl(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override
    {
        switch (RoleOf(object())) {
            case TAccessibleRole::arWindow:
                return QAccessible::Window;
            case TAccessibleRole::arPushButton:
                return QAccessible::Button;
            case TAccessibleRole::arPanel:
                return QAccessible::Pane;
            case TAccessibleRole::arImage:
            case TAccessibleRole::arArtwork:
                return QAccessible::Graphic;
            case TAccessibleRole::arNone:
                break;
        }
        return QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        const TControl* control = ControlBehind(object());
        if (t == QAccessible::Name && control != nullptr && control->AccessibleRole() != TAccessibleRole::arNone)
            return QString::fromStdString(control->AccessibleName());  // as the control has it: an '&' stays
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
        if (RoleOf(object()) == TAccessibleRole::arPushButton)
            return {pressAction()};
        return {};  // nothing here takes the keyboard's focus
    }

    void doAction(const QString& actionName) override
    {
        if (actionName != pressAction() || RoleOf(object()) != TAccessibleRole::arPushButton)
            return;
        // Later, from the message loop, as a click is: the assistive technology gets its answer at once,
        // and an error box that the click brings up does not hold that answer back.
        QWidget* target = widget();
        QMetaObject::invokeMethod(
            target,
            [target] {
                if (RoleOf(target) == TAccessibleRole::arPushButton)
                    ControlBehind(target)->AccessiblePress();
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
    if (widget == nullptr || dynamic_cast<TControlWidget*>(widget) == nullptr)
        return nullptr;
    return new TAccessibleControl(widget);
}
