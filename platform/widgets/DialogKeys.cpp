#include "DialogKeys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {

// Marks a button that takes Return only while it has the focus.
constexpr char ReturnOnItself[] = "zemtReturnOnItself";

bool isReturn(const QKeyEvent* Key)
{
    if (Key->key() == Qt::Key_Return)
        return Key->modifiers() == Qt::NoModifier;
    return Key->key() == Qt::Key_Enter && (Key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class TDialogKeys : public QObject {
protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show) {
            // A dialog's buttons are shown before the dialog itself, so its button box has chosen its
            // default by now; the dialog chooses one of its own only after this, among the buttons that
            // still take Return over.
            if (auto* dialog = qobject_cast<QDialog*>(Watched))
                keepReturnOnDefault(dialog);
            return false;
        }
        if (Event->type() != QEvent::KeyPress)
            return false;
        auto* button = qobject_cast<QPushButton*>(Watched);
        if (!button || !button->property(ReturnOnItself).toBool() || button->isDefault() || button->autoDefault()
            || !isReturn(static_cast<QKeyEvent*>(Event)))
            return false;
        if (button->isEnabled())
            button->click();
        return true;
    }

private:
    static void keepReturnOnDefault(QDialog* Dialog)
    {
        const QList<QPushButton*> buttons = Dialog->findChildren<QPushButton*>();
        for (QPushButton* button : buttons) {
            if (button->window() != Dialog || button->isDefault() || !button->autoDefault())
                continue;
            button->setAutoDefault(false);
            button->setProperty(ReturnOnItself, true);
        }
    }
};

} // namespace

void InstallDialogKeys()
{
    // Gone with the application; a later application gets its own.
    static QPointer<TDialogKeys> keys;
    if (keys || !qApp)
        return;
    keys = new TDialogKeys;
    keys->setParent(qApp);
    qApp->installEventFilter(keys);
}
