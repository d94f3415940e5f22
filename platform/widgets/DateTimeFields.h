#pragma once
// Date and time fields that take typing where the user clicks: a click into a field selects the part under it (day, month, year, hour, minute...), so that the digits
// typed next replace that part and move on to the next one. Qt's own field only puts the cursor there,
// and digits typed then are refused: only the arrow keys would change it.

class QDateTimeEdit;

// Makes Field (a QDateEdit, QTimeEdit or QDateTimeEdit) select the part under a click. The behaviour
// lives as long as the field.
void SelectPartOnClick(QDateTimeEdit* Field);
