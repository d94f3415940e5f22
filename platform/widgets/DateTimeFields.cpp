#include "DateTimeFields.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

class PartOnClick : public QObject {
public:
    explicit PartOnClick(QDateTimeEdit* Field)
        : QObject(Field), m_field(Field)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Once the click has placed the cursor: the part it lies in is selected, unless the user dragged
        // a selection of his own.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const auto* edit = qobject_cast<QLineEdit*>(watched);
            if (edit && !edit->hasSelectedText() && m_field->currentSection() != QDateTimeEdit::NoSection)
                m_field->setSelectedSection(m_field->currentSection());
        }
        return false;
    }

private:
    QDateTimeEdit* m_field;
};

} // namespace

void SelectPartOnClick(QDateTimeEdit* Field)
{
    if (!Field)
        return;
    // The field's text is shown and clicked in its line edit, its only one.
    if (auto* edit = Field->findChild<QLineEdit*>())
        edit->installEventFilter(new PartOnClick(Field));
}
