#include "ItemViewKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>

namespace {

// The item view a key typed into Widget belongs to: the view itself, or the view in whose viewport Widget
// lies (a cell's editor). None for a view in a pop-up (a drop-down list, a completion), which is no
// control of the window.
QAbstractItemView* owningView(QWidget* Widget)
{
    for (QWidget* w = Widget; w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            if (w != Widget && !view->viewport()->isAncestorOf(Widget))
                return nullptr;
            return view->window()->windowType() == Qt::Popup ? nullptr : view;
        }
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

class TItemViewKeys : public QObject {
protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::KeyPress || m_moving || !Watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(Event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            || (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
            return false;
        auto* widget = static_cast<QWidget*>(Watched);
        QAbstractItemView* view = owningView(widget);
        if (!view)
            return false;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);

        const QScopedValueRollback moving(m_moving, true);
        // A cell being edited is left first: its editor, losing the focus to the view, hands over what
        // was typed and closes.
        if (widget != view)
            view->setFocus(Qt::TabFocusReason);
        // Then the toolkit's own move to the next control of the tab order, which a view passes on as any
        // control does while it keeps Tab for none of its cells.
        const bool cells = view->tabKeyNavigation();
        view->setTabKeyNavigation(false);
        QKeyEvent plain(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        QCoreApplication::sendEvent(view, &plain);
        view->setTabKeyNavigation(cells);
        return true;
    }

private:
    bool m_moving = false;
};

// The keys of one view that act on its current row.
class TItemKeys : public QObject {
public:
    TItemKeys(QAbstractItemView* View, std::initializer_list<int> Keys, std::function<void()> Handler)
        : QObject(View)
        , m_view(View)
        , m_keys(Keys)
        , m_handler(std::move(Handler))
    {
        if (m_keys.contains(Qt::Key_Return))
            m_keys.append(Qt::Key_Enter);
        View->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != m_view || Event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(Event);
        if (!m_keys.contains(key->key()) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const QModelIndex current = m_view->currentIndex();
        if (!current.isValid())
            return false;
        if (!key->isAutoRepeat()) {
            // Selected, as a click on it selects it.
            m_view->setCurrentIndex(current);
            m_handler();
        }
        return true;
    }

private:
    QAbstractItemView* m_view;
    QList<int> m_keys;
    std::function<void()> m_handler;
};

} // namespace

void OnItemKeys(QAbstractItemView* View, std::initializer_list<int> Keys, std::function<void()> Handler)
{
    if (View)
        new TItemKeys(View, Keys, std::move(Handler));
}

void InstallItemViewKeys()
{
    // Gone with the application; a later application gets its own.
    static QPointer<TItemViewKeys> keys;
    if (keys || !qApp)
        return;
    keys = new TItemViewKeys;
    keys->setParent(qApp);
    qApp->installEventFilter(keys);
}
