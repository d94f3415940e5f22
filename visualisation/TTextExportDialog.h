#pragma once
// The export dialog of the diagram ("tGRAFIK Text Export"): the user picks what to export of the shown
// period - the visible tracks as a text table, the basic data of the selected track, or a KML file -
// and where; the writers of ZEMT_AsciiExport.h write it, and the outcome is shown as the result code's
// message ("File saved as:" and the file on success). Created once at program start, shown modally on
// each export.

#include "Localizer.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QDialog>
#include <QString>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

// Result codes of an export (their messages are the error table's).
constexpr uint8_t ExportNoBasicData = 25;
constexpr uint8_t ExportBasicDataNotSupported = 26;
constexpr uint8_t ExportNoPositions = 30;
constexpr uint8_t ExportCancelled = 15;

class TTextExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextExportDialog(QWidget* parent = nullptr);

    // Asks what and where, exports the period StartTime to EndTime and shows the outcome. SelectedTrack
    // is the diagram's selected track (not nil); ModuleInfo and ComponentInfo describe its instrument and
    // component (nil reads as empty records). Closing the dialog without OK shows nothing; a cancelled
    // save dialog or a declined overwrite neither.
    void AsciiExport(PTrack TrackList, PTrack SelectedTrack, PZEMT_ModuleID ModuleInfo,
                     PComponentInformation ComponentInfo, TDateTime StartTime, TDateTime EndTime);

    // The entry chosen in the radio group (0 tracks, 1 basic data, 2 KML), -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The result code and file of the last export (for the program's log and the tests).
    uint8_t LastResult = 0;
    QString LastFileName;

    QGroupBox* ExportSelectionRadioGroup = nullptr;
    QRadioButton* ExportSelectionItems[3] = {};
    QPushButton* OKButton = nullptr;
    FormTranslator Trans{QStringLiteral("TextExportDialog")};

private:
    QButtonGroup* m_items = nullptr;
};
