#pragma once
// Date and time fields that take typing where the user clicks: a click into a field selects the part under it (day, month, year, hour, minute...), so that the digits
// typed next replace that part and move on to the next one. Qt's own field only puts the cursor there,
// and digits typed then are refused: only the arrow keys would change it.

#include <functional>

class QDateTimeEdit;
class QObject;

// Makes Field (a QDateEdit, QTimeEdit or QDateTimeEdit) select the part under a click. The behaviour
// lives as long as the field.
void SelectPartOnClick(QDateTimeEdit* Field);

// Calls Changed whenever the value Field shows changes, by the user or by the program. Qt's own change
// signals also come when the field merely reads its text again (Enter, the focus leaving it) and when a
// part of the value it does not show changes (the milliseconds behind a time shown to the second): a
// handler that takes such a notice for the user's choice would act on a choice never made. Changed is
// called while both Field and Context live.
void NoticeShownChanges(QDateTimeEdit* Field, QObject* Context, std::function<void()> Changed);
