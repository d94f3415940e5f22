#pragma once
// The peak list editor ("Edit Peak List"): the user composes the peak list of a gamma spectrometer (at
// most 7 peaks of nuclide, energy and emission probability) from the entries of a nuclide library file,
// and keeps peak lists in peak list files. Created once, shown modally through GetPeakList; the library
// stays loaded between calls.
//
// File dialogs and questions go through the prompt service. Opening a peak list file that is missing or
// too short raises EInOutError (the application's handler shows it); a peak list file that cannot be
// written is reported as "Unable to save file" and leaves an earlier file as it was. A library file of
// which not one line can be read ("." and "," are both read as the separator) is reported by its name,
// and the library list is empty then.

#include "Localizer.h"
#include "SPEC_Definitions.h"
#include "ZEMT_Library.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QToolButton;

class TLibraryForm : public QDialog {
    Q_OBJECT
public:
    explicit TLibraryForm(QWidget* parent = nullptr);

    QPushButton* OpenLibButton = nullptr;
    QToolButton* SpeedButton1 = nullptr; // opens a peak list file
    QToolButton* SpeedButton2 = nullptr; // saves the peak list file
    QListWidget* LibListBox = nullptr;
    QListWidget* PeakListBox = nullptr;
    QPushButton* AddPeakButton = nullptr;
    QPushButton* RemovePeakButton = nullptr;
    QPushButton* ClearAllButton = nullptr;
    QPushButton* ApplyButton = nullptr;
    FormTranslator Trans{QStringLiteral("LibraryForm")};

    ZEMT_Library::TNuclideList NUCLIDELIST;
    TZEMTPeakList PEAKLIST;

    // Edits ThisPeakList: a Size above 7 is first set to 0 in the caller's record (even when the user
    // cancels); the record gets the edited list back only when the user confirms with OK.
    void GetPeakList(TZEMTPeakList& ThisPeakList);

    void OpenLibButtonClick();
    void OpenButtonClick();
    void SaveButtonClick();
    void AddPeakButtonClick();
    void RemovePeakButtonClick();
    void ClearAllButtonClick();
    void ShowPeakLists();

private:
    void showLibrary();

    QString m_libraryFolder;
    QString m_peakListFolder;
};
