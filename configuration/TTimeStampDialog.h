#pragma once
// The time stamp editor: adds a step to a cycle at a time typed as hours, minutes and seconds, or
// deletes a step chosen from the list of the cycle's time stamps. The cycle time chart opens it from a
// click into its time stamp strip. It edits a copy of the cycle and hands it back only after an add or
// a delete; Cancel or closing the window leaves the caller's cycle as it was. Created once at program
// start and shown modally for each edit.

#include "EditControl.h"
#include "Localizer.h"
#include "ZEMT_Cycle.h"

#include <QDialog>
#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;

class TTimeStampDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog's modal results: an add or a delete closes it with 1, CANCEL with 2.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;
    enum ToDo : uint8_t { AddTimeStampMode = 0, DeleteTimeStampMode = 1 };

    explicit TTimeStampDialog(QWidget* parent = nullptr);
    ~TTimeStampDialog() override;

    // Add mode (0): the three fields show SelectedTimeStamp. Delete mode (1): the list shows the cycle's
    // time stamps with the one at or before SelectedTimeStamp chosen. CycleToEdit is replaced by the
    // edited copy when the dialog ends with 1.
    void ShowTimeStampDialog(uint8_t ToDo, int32_t SelectedTimeStamp, TZEMT_Cycle& CycleToEdit);

    int32_t TimeStamp = 0;
    TZEMT_Cycle Cycle;
    TEditRecent EditRecent;

    QLineEdit* HoursEdit = nullptr;
    QLineEdit* MinutesEdit = nullptr;
    QLineEdit* SecondsEdit = nullptr;
    QComboBox* TimeStampComboBox = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* CancelButton = nullptr;
    FormTranslator Trans{QStringLiteral("TimeStampDialog")};

    void AddButtonClick();
    void DeleteButtonClick();
    void IntegerEnter(QLineEdit* Edit);
    void HoursExit();
    void MinutesExit();
    void SecondsExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The leave rule of a number field.
    void fieldExit(QLineEdit* Edit);
    void showFields(int64_t Hours, int64_t Minutes, int64_t Seconds, bool HoursTwoDigits, bool MinutesTwoDigits,
                    bool SecondsTwoDigits);
};
