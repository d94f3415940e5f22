#pragma once
// Date and time fields that take typing where the user clicks: a click into a field selects the part
// under it (day, month, year, hour, minute...), so that the digits typed next replace that part and move
// on to the next one. Qt's own field only puts the cursor there, and digits typed then are refused: only
// the arrow keys would change it. A date typed in full is taken as typed, whatever day the month shown
// while it is typed has, and whatever the field's limits refuse on the way.

#include <functional>

class QDateTimeEdit;
class QObject;

// Makes Field (a QDateEdit, QTimeEdit or QDateTimeEdit) select the part under a click. The behaviour
// lives as long as the field.
void SelectPartOnClick(QDateTimeEdit* Field);

// Makes Field (a QDateEdit or QDateTimeEdit) take a date typed in full as typed, when it is a date. Qt's
// own field shortens a day the month or year it shows has not got, at the key that makes it so (29 typed,
// then 02 for February of a year without 29 February, gives the 28th), and keeps the shortened day when
// the year typed next has it: a period picked so would end a day early. Here the day typed comes back
// once the month and year typed after it have it; a day that no typed month and year have is shown
// shortened while the user types, and refused when the typing ends (below). The day typed counts while
// the user types on into the field (a click into another part too): a value the program sets, a step of
// the arrow keys or the calendar, or the focus leaving the field ends it.
// A date is typed as people write dates in the field's language: its own separators between the parts
// (also after a part typed in full, where Qt's field has moved on already and would skip one more
// part), one or two digits for a day or a month, a month's short name where the field shows names, and
// a year of four digits also where the field shows two (Qt's drops the last two). A text that is no date
// of the field (a day its month and year have not got, a month 13, a year of three digits, another
// field's separator) is refused: when the typing ends (the focus leaving, Enter) the field holds the
// date it held before the typing again, never another one. Enter, or a click elsewhere in the field's
// window (a dialog's OK, another control, a place that takes no focus), after such a text only refuses
// it: the field keeps the focus and the key or the click goes no further, so that the user sees the
// refusal before anything acts on the field's date; the next one acts.
// A field with limits (a date range) takes a date typed in full as typed when it lies inside them. Qt's
// own field refuses every key that makes a date outside its limits, also on the way to one inside them
// (the 29th typed into 02.03.2024 while the 2nd is the last day allowed), so that the keys after it land
// in the wrong parts. Here the limits are held back while the user types: the field shows what he types,
// and its change signals tell of the dates inside the limits only (the field's value itself may lie
// outside them meanwhile). When the typing ends (the focus leaving, a click, a step, Enter, a value the
// program sets) the limits stand again, and a date typed outside them gives way to the nearest day inside,
// of which the change signals tell. The behaviour lives as long as the field.
void TakeDatesAsTyped(QDateTimeEdit* Field);

// Calls Changed whenever the value Field shows changes, by the user or by the program. Qt's own change
// signals also come when the field merely reads its text again (Enter, the focus leaving it) and when a
// part of the value it does not show changes (the milliseconds behind a time shown to the second): a
// handler that takes such a notice for the user's choice would act on a choice never made. Changed is
// called while both Field and Context live.
void NoticeShownChanges(QDateTimeEdit* Field, QObject* Context, std::function<void()> Changed);
