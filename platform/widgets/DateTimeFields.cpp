#include "DateTimeFields.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <memory>
#include <optional>
#include <utility>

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

// What the user types into a date field: the day he typed, kept while he types on into its month and
// year, and the field's limits, held back meanwhile.
class TypedDate : public QObject {
public:
    explicit TypedDate(QDateTimeEdit* Field)
        : QObject(Field), m_field(Field)
    {
        // A value that comes other than by a key typed here (the program's, the calendar's) ends the
        // typing.
        connect(Field, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!m_inKey) {
                forget();
                // Heard of already, from the field itself.
                if (m_held)
                    m_held->told = m_field->dateTime();
                releaseLimits();
            }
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
            releaseLimits();
            return false;
        case QEvent::Wheel: // a step
            releaseLimits();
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
        if (endsTyping(*key))
            releaseLimits();
        else
            holdLimits();
        const QDateTimeEdit::Section section = m_field->currentSection();
        const QString text = key->text();
        const QDate before = m_field->date();
        // Held limits: the listeners hear of the values inside them only.
        if (m_held)
            m_quiet.emplace(m_field);
        m_inKey = true;
        QCoreApplication::sendEvent(watched, event);
        m_inKey = false;
        afterKey(section, text, before);
        m_quiet.reset();
        if (m_held)
            passOnInside(*m_held);
        // Delivered once: to the field, and from there to whoever it passed the key on to.
        event->accept();
        return true;
    }

private:
    // The limits the program gave the field, the range the field has while they are held back, and the
    // value its listeners heard of last.
    struct Held {
        QDateTime minimum;
        QDateTime maximum;
        QDateTime liftedMinimum;
        QDateTime liftedMaximum;
        QDateTime told;
    };

    static bool endsTyping(const QKeyEvent& Key)
    {
        // Steps (with any modifier: Alt with the arrows opens the calendar), and what confirms or leaves.
        switch (Key.key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_F4:
        case Qt::Key_Select:
            return true;
        default:
            return false;
        }
    }

    // The first and the last day a field takes: those of a field nobody gave limits.
    static const std::pair<QDate, QDate>& allDays()
    {
        static const std::pair<QDate, QDate> days = [] {
            const QDateTimeEdit unlimited;
            return std::pair(unlimited.minimumDate(), unlimited.maximumDate());
        }();
        return days;
    }

    bool hasLimits() const
    {
        return m_field->minimumDate() != allDays().first || m_field->maximumDate() != allDays().second;
    }

    // Whether the field still has the range it got when its limits were held back: else the program has
    // given it limits of its own meanwhile.
    bool stillLifted(const Held& Limits) const
    {
        return m_field->minimumDateTime() == Limits.liftedMinimum && m_field->maximumDateTime() == Limits.liftedMaximum;
    }

    // While the user types, the field takes the keys as a field without limits does: Qt's refuses a key
    // that makes a date outside them, also on the way to one inside them.
    void holdLimits()
    {
        if (m_held && !stillLifted(*m_held))
            m_held.reset();
        if (m_held || !hasLimits())
            return;
        Held held{m_field->minimumDateTime(), m_field->maximumDateTime(), {}, {}, m_field->dateTime()};
        {
            // All days, set as days: Qt's own clearing of the limits leaves a date field (its values kept
            // in UTC) a first day one off, or no last day, in some time zones.
            const QSignalBlocker quiet(m_field);
            m_field->setDateRange(allDays().first, allDays().second);
        }
        held.liftedMinimum = m_field->minimumDateTime();
        held.liftedMaximum = m_field->maximumDateTime();
        m_held = held;
    }

    // The value the keys made, when it lies inside the limits and the listeners have not heard of it.
    void passOnInside(Held& Limits)
    {
        const QDateTime now = m_field->dateTime();
        if (now < Limits.minimum || Limits.maximum < now || now == Limits.told)
            return;
        const QDateTime told = std::exchange(Limits.told, now);
        // As the field tells of a value: the whole, then the parts it shows that changed. (Still the
        // user's typing, not a value from elsewhere.)
        const QScopedValueRollback<bool> typing(m_inKey, true);
        const QDateTimeEdit::Sections shown = m_field->displayedSections();
        Q_EMIT m_field->dateTimeChanged(now);
        if ((shown & QDateTimeEdit::DateSections_Mask) && now.date() != told.date())
            Q_EMIT m_field->dateChanged(now.date());
        if ((shown & QDateTimeEdit::TimeSections_Mask) && now.time() != told.time())
            Q_EMIT m_field->timeChanged(now.time());
    }

    // The typing ends: the limits come back. A date typed outside them gives way to the nearest day
    // inside, as any value set outside them does, and the listeners hear of it.
    void releaseLimits()
    {
        if (!m_held)
            return;
        // Also in the midst of a key (the focus leaving with Tab): what the field does from here on is
        // heard.
        m_quiet.reset();
        Held held = *std::exchange(m_held, std::nullopt);
        // Limits the program gave the field meanwhile stand, with the value it set.
        if (!stillLifted(held))
            return;
        passOnInside(held);
        m_field->setDateTimeRange(held.minimum, held.maximum);
    }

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
    std::optional<Held> m_held;              // while the user types into a field with limits
    std::optional<QSignalBlocker> m_quiet;   // while a key goes to a field whose limits are held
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
    auto* typed = new TypedDate(Field);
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
