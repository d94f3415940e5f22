#include "DateTimeFields.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QWindow>
#include <algorithm>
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

// The presses of a mouse button in a window of the program, as the window system hands them to it:
// seen before any control of the window takes a press, and the keyboard focus with it. Taken hands a
// press to its owner, true when it is to go no further; its release then goes no further either.
class WindowPresses : public QObject {
public:
    WindowPresses(QObject* Owner, std::function<bool(QWindow*, const QMouseEvent&)> Taken)
        : QObject(Owner), m_taken(std::move(Taken))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWindowType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // A double click comes as a press and then a double click, of one and the same press.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (event->type() == QEvent::MouseButtonDblClick && (m_held & mouse->button()))
                break;
            if (!m_taken(static_cast<QWindow*>(watched), *mouse)) {
                m_held &= ~Qt::MouseButtons(mouse->button());
                return false;
            }
            m_held |= mouse->button();
            break;
        }
        case QEvent::MouseButtonRelease: {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            if (!(m_held & button))
                return false;
            m_held &= ~Qt::MouseButtons(button);
            break;
        }
        default:
            return false;
        }
        event->accept();
        return true;
    }

private:
    std::function<bool(QWindow*, const QMouseEvent&)> m_taken;
    Qt::MouseButtons m_held; // pressed where the press went no further
};

// What the user types into a date field: the day he typed, kept while he types on into its month and
// year, and the field's limits, held back meanwhile.
class TypedDate : public QObject {
public:
    explicit TypedDate(QDateTimeEdit* Field)
        : QObject(Field), m_field(Field), m_before(Field->date()), m_edit(Field->findChild<QLineEdit*>()),
          m_presses(new WindowPresses(this, [this](QWindow* Window, const QMouseEvent& Press) {
              return pressElsewhere(Window, Press);
          }))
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
        case QEvent::FocusOut:
            QCoreApplication::instance()->removeEventFilter(m_presses);
            refuseNoDate();
            forget();
            releaseLimits();
            return false;
        case QEvent::FocusIn:
            // The clicks elsewhere in the field's window, while the user may type into it.
            QCoreApplication::instance()->installEventFilter(m_presses);
            forget();
            releaseLimits();
            return false;
        case QEvent::MouseButtonPress: // a click chooses a part anew; the day typed still waits for its month
            m_typingDay = false;
            m_advanced = false;
            m_year.clear();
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
        if (endsTyping(*key)) {
            // Enter after a text that is no date refuses it and does no more: the user sees the date the
            // field holds again before a second Enter confirms it (in a dialog, say).
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && refuseNoDate()) {
                releaseLimits();
                event->accept();
                return true;
            }
            releaseLimits();
        } else {
            holdLimits();
        }
        const QDateTimeEdit::Section section = m_field->currentSection();
        const int sectionIndex = m_field->currentSectionIndex();
        const QString text = key->text();
        const QDate before = m_field->date();
        // Held limits: the listeners hear of the values inside them only.
        if (m_held)
            m_quiet.emplace(m_field);
        const EditState unchanged = editState();
        m_inKey = true;
        const bool taken = takeKey(*key);
        if (!taken)
            QCoreApplication::sendEvent(watched, event);
        m_inKey = false;
        // A character the field refused (but a separator at its last part): what is typed is no date of
        // this field.
        const bool character = text.size() == 1 && text[0].isLetterOrNumber();
        if (!taken && text.size() == 1 && text[0].isPrint() && !separators().contains(text[0])
            && editState() == unchanged)
            m_refused = true;
        // A part typed in full: the field moved on to the next part by itself.
        m_advanced = !taken && character && m_field->currentSectionIndex() > sectionIndex;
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
        m_advanced = false;
        m_year.clear();
        m_refused = false;
        m_before = m_field->date();
    }

    // What the field's text shows: a key that changes none of it was refused.
    struct EditState {
        QString text;
        int cursor = 0;
        QString selected;
        bool operator==(const EditState&) const = default;
    };

    EditState editState() const
    {
        if (!m_edit)
            return {};
        return {m_edit->text(), m_edit->cursorPosition(), m_edit->selectedText()};
    }

    // Whether the year is shown with two digits: then a year typed with four is taken here.
    bool twoDigitYear() const
    {
        const QString format = m_field->displayFormat();
        return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
    }

    // The characters the field writes between its parts.
    QString separators() const
    {
        QString out;
        bool quoted = false;
        for (const QChar c : m_field->displayFormat()) {
            if (c == u'\'')
                quoted = !quoted;
            else if (quoted || !c.isLetter())
                out += c;
        }
        return out;
    }

    // The keys Qt's field would put into the wrong part or drop, taken here: true when taken. A
    // separator moves Qt's field on to the next part also when the part before it was typed in full and
    // the field moved on by itself already (28.02. would put the 02 into the year), so that one is only
    // the separator the user types between the parts. A year typed with four digits where the field
    // shows two: Qt's takes the first two as the year and drops the rest.
    bool takeKey(const QKeyEvent& Key)
    {
        const int index = m_field->currentSectionIndex();
        if (index != m_yearIndex) {
            m_year.clear();
            m_yearIndex = index;
        }
        if (Key.key() == Qt::Key_Backspace && m_year.size() > 2) {
            m_year.chop(1);
            return true;
        }
        const QString text = Key.text();
        if (text.size() != 1 || !text[0].isPrint()
            || (Key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        const QChar c = text[0];
        // Another character than the field's separators (a "." that ends a month's short name) is the
        // field's to take or refuse.
        if (!c.isLetterOrNumber() && separators().contains(c))
            return std::exchange(m_advanced, false);
        if (!c.isDigit() || m_field->currentSection() != QDateTimeEdit::YearSection || !twoDigitYear())
            return false;
        if (m_year.size() >= 4)
            return true; // a year has four digits at most
        m_year += QChar(u'0' + c.digitValue());
        if (m_year.size() <= 2)
            return false;
        if (m_year.size() == 4) {
            const QDate shown = m_field->date();
            const int year = m_year.toInt();
            const QDate first(year, shown.month(), 1);
            const QDate typed = first.addDays(std::min(shown.day(), first.daysInMonth()) - 1);
            if (allDays().first <= typed && typed <= allDays().second)
                m_field->setDate(typed);
        }
        return true;
    }

    // Whether the text typed is no date: a day its month and year have not got, a year of three digits,
    // one the field cannot hold, a key it refused on the way.
    bool holdsNoDate() const
    {
        const QDate shown = m_field->date();
        const bool noDay = m_day > shown.daysInMonth();
        const bool noYear = m_year.size() > 2 && (m_year.size() < 4 || m_year.toInt() != shown.year());
        return noDay || noYear || m_refused;
    }

    // A click elsewhere in the field's window (on a dialog's OK, say) after a text that is no date only
    // refuses the text, as Enter does: the field shows the date it held before and keeps the focus, so
    // that the user sees the refusal before the click does anything with that date, and may type again.
    // The click goes no further; a second click acts with the date the field shows. (Taken before the
    // control clicked takes the focus: once the focus has left, the click would act at once.) True when
    // the press is to go no further.
    bool pressElsewhere(QWindow* Window, const QMouseEvent& Press)
    {
        if (!m_field->hasFocus() || Window != m_field->window()->windowHandle() || !holdsNoDate())
            return false;
        if (m_field->rect().contains(m_field->mapFromGlobal(Press.globalPosition()).toPoint()))
            return false;
        refuseNoDate();
        releaseLimits();
        return true;
    }

    // The typing ends: a text typed that is no date gives way to the date the field held before, never
    // to another. True when it did.
    bool refuseNoDate()
    {
        if (!holdsNoDate())
            return false;
        const QDate before = m_before;
        forget();
        m_field->setDate(before);
        return true;
    }

    void afterKey(QDateTimeEdit::Section Section, const QString& Text, const QDate& Before)
    {
        m_typingDay = m_typingDay && Section == QDateTimeEdit::DaySection;
        // A letter types a month's name.
        if (Text.size() != 1 || !Text[0].isLetterOrNumber()) {
            // A key that moves between the parts keeps the day typed; one that steps the value ends it. A
            // separator typed between the parts moves on too, also where the field completes the part it
            // leaves ("1" of a month becoming January) and so changes the value.
            m_typingDay = false;
            const bool separator = Text.size() == 1 && separators().contains(Text[0]);
            if (!separator && m_field->date() != Before)
                forget();
            return;
        }
        if (Section == QDateTimeEdit::DaySection && Text[0].isDigit()) {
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
    bool m_advanced = false;  // the last key typed a part in full and the field moved on to the next
    QString m_year;           // the year's digits typed where the field shows two, "0" to "9"
    int m_yearIndex = -1;     // the part they were typed into
    bool m_refused = false;   // the field refused a character typed
    QDate m_before;           // the date the field held before the typing
    QLineEdit* m_edit = nullptr;
    WindowPresses* m_presses;                // watching the program's windows while the field has the focus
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
