#pragma once
// The period dialog of the read-out ("Select period"): all data stored on the memory card, or the data
// between two moments the user picks. The pickers keep what the user chose from one read-out to the
// next; when the dialog is first made the end is the moment of its creation and the start 1 January
// 2010, 00:00:00.

#include "Localizer.h"
#include "ZEMT_Tools.h"

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;

// What the read-out asks of the download.
constexpr uint8_t TransferAllData = 0;
constexpr uint8_t TransferPeriod = 1;

class TPeriodSelectionForm : public QDialog {
    Q_OBJECT
public:
    // Light yellow (6750207 as the form stores it).
    static constexpr int BackgroundRed = 255, BackgroundGreen = 255, BackgroundBlue = 102;
    static constexpr int ClientWidth = 219, ClientHeight = 230;

    explicit TPeriodSelectionForm(QWidget* parent = nullptr);

    // Ticks AllDataCheckBox and shows the dialog modally. False when it was not confirmed (nothing is
    // changed then) or when the end it shows is not later than its start. Once confirmed,
    // SelectedDataTransfer is TransferAllData while the box is ticked, else TransferPeriod; StartTime and
    // StopTime get the period (seconds, no fractions) only when it is usable.
    bool GetTimePeriod(uint8_t& SelectedDataTransfer, TRealTime& StartTime, TRealTime& StopTime);

    // Unticks AllDataCheckBox: at every change of a picker's date or time, not when a picker merely
    // reads its own text again (Enter, the focus leaving it).
    void ClearCompleteDataCheckBox();

    QLabel* Label2 = nullptr;
    QDateEdit* DateFromPicker = nullptr;
    QTimeEdit* TimeFromPicker = nullptr;
    QLabel* Label3 = nullptr;
    QDateEdit* DateToPicker = nullptr;
    QTimeEdit* TimeToPicker = nullptr;
    QCheckBox* AllDataCheckBox = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    FormTranslator Translator1{QStringLiteral("PeriodSelectionForm")};

private:
    // The pickers' first values.
    void Init();
    void layoutControls();
};
