// What screen readers see of the menu bar. The toolkit names every entry by its caption,
// which says nothing for an entry that shows a bare number; an entry with an accessible
// name is called by it, and its caption is read as its value.
#include "native.h"

#include <QAccessible>
#include <QPointer>

namespace torvimo {

namespace {

// Key of a dynamic property on the QAction itself: SetAccessibleName writes it and MenuEntry::text
// reads it, so no table has to follow the life of the actions.
constexpr char nameProperty[] = "torvimoAccessibleName";

QString plainCaption(const QAction &action)
{
    return QString::fromStdString(SpokenCaption(action.text().toStdString()));
}

class MenuEntry : public QAccessibleInterface
{
public:
    MenuEntry(QAction *action, QMenuBar *bar)
        : action_(action)
        , bar_(bar)
    {}

    // Both pointers clear themselves when their object is destroyed, so a reader still holding
    // this interface finds it invalid instead of reaching a dead action or bar.
    bool isValid() const override { return action_ && bar_; }
    QObject *object() const override { return action_; }
    QWindow *window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(bar_.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    // With the name "Level" and the caption "5", Name gives "Level" and Value gives "5". Without a
    // name, Name gives "5" and Value stays empty, so the caption is not read twice.
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        const QString name = action_->property(nameProperty).toString();
        if (kind == QAccessible::Name)
            return name.isEmpty() ? plainCaption(*action_) : name;
        if (kind == QAccessible::Value && !name.isEmpty())
            return plainCaption(*action_);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The bar gives the entry's area in its own coordinates, while screen readers expect
        // screen coordinates; only the corner needs mapping.
        const QRect area = bar_->actionGeometry(action_);
        return {bar_->mapToGlobal(area.topLeft()), area.size()};
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.disabled = !isValid() || !action_->isEnabled();
        return state;
    }

private:
    QPointer<QAction> action_;
    QPointer<QMenuBar> bar_;
};

// Null leaves the object to the toolkit's other factories. That goes for other classes and for an
// action that is in no menu bar.
QAccessibleInterface *menuBarParts(const QString &className, QObject *object)
{
    if (className != QLatin1String("QAction"))
        return nullptr;
    auto *action = qobject_cast<QAction *>(object);
    // An action may be attached to several widgets; the first menu bar among them becomes the
    // entry's parent.
    for (QObject *user : action ? action->associatedObjects() : QList<QObject *>()) {
        if (auto *bar = qobject_cast<QMenuBar *>(user))
            return new MenuEntry(action, bar);
    }
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    QAccessible::installFactory(menuBarParts);
}

void SetAccessibleName(QAction &entry, const QString &name)
{
    // Read afresh at each query, so a later name replaces this one and an empty one brings the
    // caption back.
    entry.setProperty(nameProperty, name);
}

} // namespace torvimo
