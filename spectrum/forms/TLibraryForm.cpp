/*
 * A modal dialog for editing a working peak list. The left list shows a nuclide library read from
 * a text file into NUCLIDELIST, and the right list shows PEAKLIST. The middle buttons append the
 * selected library peak, remove the selected peak or empty the list, and the tool buttons load or
 * save PEAKLIST as a .zpe file. GetPeakList copies the caller's list in, runs the dialog and
 * copies the edits back only when OK accepts it. Both lists map row i to Peak[i], and the last
 * library and peak-list folders are remembered between calls.
 */
#include "TLibraryForm.h"

#include "Prompt.h"
#include "ZEMT_Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

// Error code handed to ShowFileErrorMessage, together with the failure reason, when
// SavePeakListFile reports failure.
constexpr uint8_t ErrorUnableToSave = 19;

} // namespace

// Builds a three-column grid: the library list is in column 0, the add/remove/clear buttons are in
// column 1, the peak list is in column 2, and the OK row spans all three columns.
TLibraryForm::TLibraryForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LibraryForm"));
    setWindowTitle(Trans.translate(QStringLiteral("Edit Peak List")));
    // The size is fixed, so the column stretches below only split this width between the two
    // lists.
    setFixedSize(337, 379);

    OpenLibButton = new QPushButton(QStringLiteral("Open library..."), this);
    OpenLibButton->setObjectName(QStringLiteral("OpenLibButton"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    SpeedButton1->setToolTip(QStringLiteral("Open peak list"));
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SpeedButton2->setToolTip(QStringLiteral("Save peak list"));
    LibListBox = new QListWidget(this);
    LibListBox->setObjectName(QStringLiteral("LibListBox"));
    PeakListBox = new QListWidget(this);
    PeakListBox->setObjectName(QStringLiteral("PeakListBox"));
    AddPeakButton = new QPushButton(QStringLiteral(">>"), this);
    AddPeakButton->setObjectName(QStringLiteral("AddPeakButton"));
    RemovePeakButton = new QPushButton(QStringLiteral("X"), this);
    RemovePeakButton->setObjectName(QStringLiteral("RemovePeakButton"));
    ClearAllButton = new QPushButton(QStringLiteral("[X]"), this);
    ClearAllButton->setObjectName(QStringLiteral("ClearAllButton"));
    ApplyButton = new QPushButton(QStringLiteral("OK"), this);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    // As the default button, OK is triggered by Enter; Escape still rejects through QDialog,
    // leaving the caller's list unchanged.
    ApplyButton->setDefault(true);
    for (QPushButton* b : {AddPeakButton, RemovePeakButton, ClearAllButton})
        b->setFixedWidth(36);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    auto* peakFileButtons = new QHBoxLayout;
    peakFileButtons->addStretch();
    peakFileButtons->addWidget(SpeedButton1);
    peakFileButtons->addWidget(SpeedButton2);
    grid->addWidget(OpenLibButton, 0, 0);
    grid->addLayout(peakFileButtons, 0, 2);
    grid->addWidget(LibListBox, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(AddPeakButton);
    middle->addWidget(RemovePeakButton);
    middle->addWidget(ClearAllButton);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(PeakListBox, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ApplyButton);
    grid->addLayout(bottom, 2, 0, 1, 3);
    // Equal stretch on columns 0 and 2 gives both lists the same width, while the middle column
    // stays at the 36-pixel button width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    connect(OpenLibButton, &QPushButton::clicked, this, &TLibraryForm::OpenLibButtonClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TLibraryForm::OpenButtonClick);
    connect(SpeedButton2, &QToolButton::clicked, this, &TLibraryForm::SaveButtonClick);
    connect(AddPeakButton, &QPushButton::clicked, this, &TLibraryForm::AddPeakButtonClick);
    connect(RemovePeakButton, &QPushButton::clicked, this, &TLibraryForm::RemovePeakButtonClick);
    connect(ClearAllButton, &QPushButton::clicked, this, &TLibraryForm::ClearAllButtonClick);
    connect(ApplyButton, &QPushButton::clicked, this, &QDialog::accept);
}

// An oversized Size is reset to 0 in the caller's own list before copying, so the reset stays even
// if the dialog is cancelled.
void TLibraryForm::GetPeakList(TZEMTPeakList& ThisPeakList)
{
    if (ThisPeakList.Size > MaxPeakListSize)
        ThisPeakList.Size = 0;
    // Edits go to the member copy, so the caller's list changes only on acceptance.
    PEAKLIST = ThisPeakList;
    ShowPeakLists();
    if (exec() == QDialog::Accepted)
        ThisPeakList = PEAKLIST;
    hide();
}

// Rebuilds the library list so that row i shows NUCLIDELIST.Peak[i], which AddPeakButtonClick
// relies on when it reads currentRow.
void TLibraryForm::showLibrary()
{
    LibListBox->clear();
    const QString kev = Trans.translate(QStringLiteral("keV"));
    for (int i = 0; i < NUCLIDELIST.Size; ++i)
        LibListBox->addItem(ZEMT_Library::PeakListText(NUCLIDELIST.Peak[size_t(i)], kev));
}

void TLibraryForm::ShowPeakLists()
{
    PeakListBox->clear();
    const QString kev = Trans.translate(QStringLiteral("keV"));
    // The second bound keeps the loop inside the array even when a loaded Size exceeds
    // MaxPeakListSize.
    for (int i = 0; i < PEAKLIST.Size && i < MaxPeakListSize; ++i)
        PeakListBox->addItem(ZEMT_Library::PeakListText(PEAKLIST.Peak[size_t(i)], kev));
}

void TLibraryForm::OpenLibButtonClick()
{
    // The suggested file is NaI_Library.txt in the last library folder, or in the current
    // directory before any library has been loaded.
    const QString folder = m_libraryFolder.isEmpty() ? QDir::currentPath() : m_libraryFolder;
    const QString file = Prompts().openFileName(Trans.translate(QStringLiteral("Open")), QDir(folder).filePath(QStringLiteral("NaI_Library.txt")),
                                                Trans.translate(QStringLiteral("Gamma library files (*.txt)|*.txt")));
    if (file.isEmpty())
        return;
    QString name = file;
    // Only a name that does not exist as given is passed through WithDefaultExtension with "txt".
    if (!QFileInfo::exists(name))
        name = WithDefaultExtension(name, QStringLiteral("txt"));
    // On a failed load, the folder and the list box keep their previous state.
    if (!ZEMT_Library::LoadNuclideLibrary(name, NUCLIDELIST))
        return;
    m_libraryFolder = QFileInfo(name).absolutePath();
    showLibrary();
    // An empty list alone would not tell a file of other lines from a library without entries.
    if (NUCLIDELIST.Size == 0)
        Prompts().messageBox(windowTitle(),
                             Trans.translate(QStringLiteral("%1 holds no nuclide that could be read."))
                                 .arg(QFileInfo(name).fileName()),
                             PromptKind::Warning, pbOk);
}

void TLibraryForm::OpenButtonClick()
{
    const QString folder = m_peakListFolder.isEmpty() ? QDir::currentPath() : m_peakListFolder;
    const QString file = Prompts().openFileName(Trans.translate(QStringLiteral("Open")), folder,
                                                Trans.translate(QStringLiteral("Gamma peak list files (*.zpe)|*.zpe")));
    if (file.isEmpty())
        return;
    QString name = file;
    // Unlike the library case, the folder is stored before loading, and the list is redrawn
    // whatever LoadPeakListFile returns.
    if (!QFileInfo::exists(name))
        name = WithDefaultExtension(name, QStringLiteral("zpe"));
    m_peakListFolder = QFileInfo(name).absolutePath();
    ZEMT_Library::LoadPeakListFile(name, PEAKLIST);
    ShowPeakLists();
}

void TLibraryForm::SaveButtonClick()
{
    const QString folder = m_peakListFolder.isEmpty() ? QDir::currentPath() : m_peakListFolder;
    const QString file = Prompts().saveFileName(Trans.translate(QStringLiteral("Save")), folder,
                                                Trans.translate(QStringLiteral("Gamma peak list files (*.zpe)|*.zpe")),
                                                QStringLiteral("zpe"), ReplaceQuestion::ByCaller);
    if (file.isEmpty())
        return;
    // The dialog gave a name typed without an extension the default one.
    const QString& name = file;
    m_peakListFolder = QFileInfo(name).absolutePath();
    // ByCaller leaves the overwrite question to this code; any answer other than Yes, including
    // the default No, abandons the save.
    if (QFileInfo::exists(name)
        && Prompts().messageBox(Trans.translate(QStringLiteral("Save file")),
                                Trans.translate(QStringLiteral("File already exists, overwrite?")), PromptKind::Warning,
                                pbYes | pbNo | pbDefaultNo)
               != pbYes)
        return;
    const TWholeFileResult saved = ZEMT_Library::SavePeakListFile(name, PEAKLIST);
    if (!saved)
        ShowFileErrorMessage(ErrorUnableToSave, name, saved.Reason);
}

void TLibraryForm::AddPeakButtonClick()
{
    const int index = LibListBox->currentRow();
    // Ignores the click when nothing is selected (row -1), when the row lies beyond the library,
    // or when the list already holds MaxPeakListSize peaks.
    if (index < 0 || index >= NUCLIDELIST.Size || PEAKLIST.Size >= MaxPeakListSize)
        return;
    // Appends a copy at index Size without checking for duplicates, so the same peak can be added
    // twice.
    PEAKLIST.Peak[PEAKLIST.Size] = NUCLIDELIST.Peak[size_t(index)];
    ++PEAKLIST.Size;
    ShowPeakLists();
}

void TLibraryForm::RemovePeakButtonClick()
{
    const int index = PeakListBox->currentRow();
    // Row -1 (no selection) and rows past Size are ignored.
    if (index < 0 || index >= PEAKLIST.Size)
        return;
    // The peaks behind move down; the last slot keeps its bytes, as a cleared list does.
    for (int j = index; j + 1 < PEAKLIST.Size; ++j)
        PEAKLIST.Peak[size_t(j)] = PEAKLIST.Peak[size_t(j + 1)];
    // For example, removing row 1 of three peaks moves peak 2 into slot 1, and Size drops to 2.
    --PEAKLIST.Size;
    ShowPeakLists();
}

void TLibraryForm::ClearAllButtonClick()
{
    // Only Size is reset; old entries stay in the array but are never shown, because ShowPeakLists
    // reads only up to Size.
    PEAKLIST.Size = 0;
    ShowPeakLists();
}
