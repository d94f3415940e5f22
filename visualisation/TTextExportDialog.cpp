/*
 * Builds a fixed-size yellow dialog with three exclusive export choices and an OK button, and
 * AsciiExport drives it from start to end. AsciiExport labels the choices from the selected track,
 * runs the dialog modally, asks for a file name and overwrite confirmation, then hands off to one
 * of three writers. Every path ends with one result code, which is kept in LastResult with the
 * file name in LastFileName and passed to ShowErrorMessage. The radio buttons get their texts only
 * in AsciiExport, and their button-group IDs equal their array indices.
 */
#include "TTextExportDialog.h"

#include "Prompt.h"
#include "TempDataFile.h"
#include "ZEMT_AsciiExport.h"
#include "ZEMT_Errors.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Pixel sizes for the absolute layout below; widgets are placed by geometry, and only the radio
// buttons use a layout.
constexpr int GroupWidth = 600;
constexpr int GroupHeight = 60;
constexpr int ButtonWidth = 70;
constexpr int ButtonHeight = 30;
constexpr int Gap = 5;

} // namespace

TTextExportDialog::TTextExportDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TextExportDialog"));
    setWindowTitle(Trans.translate(QStringLiteral("tGRAFIK Text Export")));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102));
    setPalette(pal);
    setAutoFillBackground(true);

    ExportSelectionRadioGroup = new QGroupBox(Trans.translate(QStringLiteral("Select export data")), this);
    ExportSelectionRadioGroup->setObjectName(QStringLiteral("ExportSelectionRadioGroup"));
    ExportSelectionRadioGroup->setGeometry(Gap, Gap, GroupWidth, GroupHeight);
    auto* column = new QVBoxLayout(ExportSelectionRadioGroup);
    column->setContentsMargins(8, 0, 8, 2);
    column->setSpacing(0);
    // The group makes the three radio buttons exclusive and gives each its array index as ID, so
    // ItemIndex yields 0 to 2, or -1 if none is checked.
    m_items = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        ExportSelectionItems[i] = new QRadioButton(ExportSelectionRadioGroup);
        ExportSelectionItems[i]->setObjectName(QStringLiteral("ExportSelectionItem%1").arg(i));
        m_items->addButton(ExportSelectionItems[i], i);
        column->addWidget(ExportSelectionItems[i]);
    }

    // 60 pixels high, or as high as this platform's radio buttons need to stand apart.
    const int groupHeight = std::max(GroupHeight, ExportSelectionRadioGroup->minimumSizeHint().height());
    ExportSelectionRadioGroup->setGeometry(Gap, Gap, GroupWidth, groupHeight);

    OKButton = new QPushButton(Trans.translate(QStringLiteral("OK")), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    // OK sits right-aligned under the group; with a 60-pixel group it lands at x = 5 + 600 - 70 =
    // 535, y = 5 + 60 + 5 = 70.
    OKButton->setGeometry(Gap + GroupWidth - ButtonWidth, Gap + groupHeight + Gap, ButtonWidth, ButtonHeight);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Width and height cover the group, the button and the three gaps, e.g. 610 by 60 + 30 + 15 =
    // 105 at the minimum group height.
    setFixedSize(GroupWidth + 2 * Gap, groupHeight + ButtonHeight + 3 * Gap);
}

// QButtonGroup::checkedId gives -1 when no button is checked.
int TTextExportDialog::ItemIndex() const { return m_items->checkedId(); }

void TTextExportDialog::SetItemIndex(int index)
{
    // An index outside 0 to 2 is ignored and leaves the current check as it was.
    if (index >= 0 && index < 3)
        ExportSelectionItems[index]->setChecked(true);
}

void TTextExportDialog::AsciiExport(PTrack TrackList, PTrack SelectedTrack, PZEMT_ModuleID ModuleInfo,
                                    PComponentInformation ComponentInfo, TDateTime StartTime, TDateTime EndTime)
{
    // Null inputs become default values so the labels and checks below can read fields directly;
    // the writers still receive the original pointers.
    const TZEMT_ModuleID module = ModuleInfo ? *ModuleInfo : TZEMT_ModuleID();
    const TComponentInformation component = ComponentInfo ? *ComponentInfo : TComponentInformation();
    const TTrack selected = SelectedTrack ? *SelectedTrack : TTrack();

    ExportSelectionItems[0]->setText(Trans.translate(QStringLiteral("Tracks as shown in the graphic")));
    ExportSelectionItems[1]->setText(Trans.translate(QStringLiteral("Basic data of: ")) + selected.TrackValue
                                     + QStringLiteral(" (") + selected.TrackOrigin + QLatin1Char(')'));
    ExportSelectionItems[2]->setText(Trans.translate(QStringLiteral("GIS compatible KML file")));
    // Each run starts on the first choice with OK focused, so pressing Enter exports the tracks as
    // shown.
    SetItemIndex(0);
    OKButton->setFocus();

    if (exec() != QDialog::Accepted)
        return;

    const int entry = ItemIndex();
    // Zero means no error so far; each later stage runs only while it stays zero, and the writers
    // are handed it as their last argument.
    uint8_t code = 0;
    QString fileName;
    // Basic data can only be exported when the selected track has it; otherwise no file name is
    // asked for.
    if (entry == 1 && !selected.BasicData)
        code = ExportNoBasicData;

    if (code == 0) {
        const bool kml = entry == 2;
        const QString extension = kml ? QStringLiteral("kml") : QStringLiteral("txt");
        const QString filter = kml ? Trans.translate(QStringLiteral("GIS compatible files (*.kml)|*.kml"))
                                   : Trans.translate(QStringLiteral("Text files (*.txt)|*.txt"));
        // A running program's read-out is never replaced by an export: the user chooses another name.
        fileName = ChooseFileBesideReadOuts([&] {
            return Prompts().saveFileName(Trans.translate(QStringLiteral("Save As")), QString(), filter, extension,
                                          ReplaceQuestion::ByCaller);
        });
        // An empty name from the save prompt counts as cancelling.
        if (fileName.isEmpty()) {
            code = ExportCancelled;
        } else {
            // The earlier file is not deleted here: the writers replace it only once the new one is
            // complete, so a failed export leaves it as it was.
            if (QFileInfo::exists(fileName)
                && Prompts().messageBox(Trans.translate(QStringLiteral("Save file")),
                                        Trans.translate(QStringLiteral("File already exists, overwrite?")),
                                        PromptKind::Warning, pbYes | pbNo | pbDefaultNo)
                       != pbYes)
                code = ExportCancelled;
        }
    }

    if (code == 0) {
        switch (entry) {
        case 0:
            ExportTracksText(TrackList, StartTime, EndTime, fileName, module.DeviceType != 1, code);
            break;
        case 1:
            ExportBasicDataText(module, component, SelectedTrack, StartTime, EndTime, fileName, code);
            break;
        case 2:
            // Modules of this type store no positions.
            if (module.DeviceType == 1)
                code = ExportNoPositions;
            else
                CreateKmlFile(TrackList, SelectedTrack, StartTime, EndTime, fileName, code);
            break;
        // Reached when no choice was checked, which ItemIndex reports as -1.
        default:
            code = ExportCancelled;
        }
    }
    // Stored on every outcome, including cancel; the file name stays empty when none was chosen.
    LastResult = code;
    LastFileName = fileName;
    ShowErrorMessage(code, Trans.translate(QStringLiteral("File saved as:")) + fileName);
}
