#include "DateTimeFields.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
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

// The day the user typed into a date field, kept while he types on into its month and year.
class TypedDay : public QObject {
public:
    explicit TypedDay(QDateTimeEdit* Field)
        : QObject(Field), m_field(Field)
    {
        // A value that comes other than by a key typed here (the program's, the calendar's) ends the
        // typing.
        connect(Field, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!m_inKey)
                forget();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::MouseButtonPress: // a click chooses a part anew
            forget();
            return false;
        case QEvent::KeyPress:
            break;
        default:
            return false;
        }
        if (watched != m_field || m_inKey)
            return false;
        // The field takes the key first; what it made of it is looked at afterwards.
        auto* key = static_cast<QKeyEvent*>(event);
        const QDateTimeEdit::Section section = m_field->currentSection();
        const QString text = key->text();
        const QDate before = m_field->date();
        m_inKey = true;
        QCoreApplication::sendEvent(watched, event);
        m_inKey = false;
        afterKey(section, text, before);
        // Delivered once: to the field, and from there to whoever it passed the key on to.
        event->accept();
        return true;
    }

private:
    void forget()
    {
        m_digits.clear();
        m_day = 0;
        m_typingDay = false;
    }

    void afterKey(QDateTimeEdit::Section Section, const QString& Text, const QDate& Before)
    {
        m_typingDay = m_typingDay && Section == QDateTimeEdit::DaySection;
        if (Text.size() != 1 || !Text[0].isDigit()) {
            // A key that moves between the parts keeps the day typed; one that steps the value ends it.
            m_typingDay = false;
            if (m_field->date() != Before)
                forget();
            return;
        }
        if (Section == QDateTimeEdit::DaySection) {
            // The digits as typed: the field may already show a shorter day than they make.
            if (!m_typingDay || m_digits.size() >= 2)
                m_digits.clear();
            m_digits += QChar(u'0' + Text[0].digitValue());
            m_day = m_digits.toInt();
            m_typingDay = true;
            return;
        }
        if (m_day <= 0)
            return;
        const QDate shown = m_field->date();
        const QDate typed(shown.year(), shown.month(), m_day);
        if (typed.isValid() && typed != shown) {
            m_inKey = true;
            m_field->setDate(typed);
            m_inKey = false;
        }
    }

    QDateTimeEdit* m_field;
    QString m_digits;         // the day's digits typed one after the other, "0" to "9" in any language
    int m_day = 0;            // the day typed, 0 for none
    bool m_typingDay = false; // the last key was a digit of the day
    bool m_inKey = false;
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

void TakeDatesAsTyped(QDateTimeEdit* Field)
{
    if (!Field)
        return;
    auto* typed = new TypedDay(Field);
    Field->installEventFilter(typed);
    // Clicks land in the field's line edit.
    if (auto* edit = Field->findChild<QLineEdit*>())
        edit->installEventFilter(typed);
}

void SelectPartOnClick(QDateTimeEdit* Field)
{
    if (!Field)
        return;
    // The field's text is shown and clicked in its line edit, its only one.
    if (auto* edit = Field->findChild<QLineEdit*>())
        edit->installEventFilter(new PartOnClick(Field));
}
