#include "DateTimeFields.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <memory>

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

// The value as far as Field shows it: its date where it shows one, its time where it shows one, down to
// the smallest part it shows. (Date and time apart: no time zone may make two values equal or unequal.)
struct ShownValue {
    QDate date;
    QTime time;
    bool operator==(const ShownValue&) const = default;
};

ShownValue shownValue(const QDateTimeEdit* Field)
{
    const QDateTimeEdit::Sections shown = Field->displayedSections();
    ShownValue v;
    if (shown & QDateTimeEdit::DateSections_Mask)
        v.date = Field->date();
    if (shown & QDateTimeEdit::TimeSections_Mask) {
        const QTime t = Field->time();
        const bool msec = shown & QDateTimeEdit::MSecSection;
        const bool sec = msec || (shown & QDateTimeEdit::SecondSection);
        const bool min = sec || (shown & QDateTimeEdit::MinuteSection);
        v.time = QTime(t.hour(), min ? t.minute() : 0, sec ? t.second() : 0, msec ? t.msec() : 0);
    }
    return v;
}

} // namespace

void NoticeShownChanges(QDateTimeEdit* Field, QObject* Context, std::function<void()> Changed)
{
    if (!Field || !Context || !Changed)
        return;
    // The last value noticed, shared by the connection only.
    auto last = std::make_shared<ShownValue>(shownValue(Field));
    QObject::connect(Field, &QDateTimeEdit::dateTimeChanged, Context,
                     [Field, last, Changed = std::move(Changed)] {
                         const ShownValue now = shownValue(Field);
                         if (now == *last)
                             return;
                         *last = now;
                         Changed();
                     });
}

void SelectPartOnClick(QDateTimeEdit* Field)
{
    if (!Field)
        return;
    // The field's text is shown and clicked in its line edit, its only one.
    if (auto* edit = Field->findChild<QLineEdit*>())
        edit->installEventFilter(new PartOnClick(Field));
}
