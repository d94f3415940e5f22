#include "ZEMT_StartSamplingDialog.h"

#include "ProgramEnd.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The cycle box completes a name as it is typed, and takes Enter for accepting a completion, or the text
// selected as the dialog opens, and keeps it: the user had to press Enter twice to start. The box takes
// the Enter as it would (the text as it stands is what a click on OK takes), then hands it on to the
// dialog, so that one Enter confirms.
class TCycleSelectionComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        QComboBox::keyPressEvent(Event);
        if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
            Event->ignore();
    }
};

} // namespace

QStringList ValidCycleNames(const TZEMT_CycleInformationList& List)
{
    // Every slot is looked at, not just the first NumberOfItems: a slot the module skipped leaves a gap,
    // and the slots after it are still stored at their own place.
    QStringList names;
    for (const TCycleInformation& cycle : List.List)
        if (cycle.Valid == 1)
            names << cycle.Name;
    return names;
}

std::optional<uint8_t> CycleSlotForName(const TZEMT_CycleInformationList& List, const QString& Name)
{
    // Slots never received are empty records: an empty name must not reach them.
    if (Name.isEmpty())
        return std::nullopt;
    // A valid cycle first: an invalid slot may still carry the name of a cycle the user sees listed, and
    // starting that slot instead would not be the cycle chosen.
    for (size_t i = 0; i < List.List.size(); ++i)
        if (List.List[i].Valid == 1 && List.List[i].Name == Name)
            return uint8_t(i);
    for (size_t i = 0; i < List.List.size(); ++i)
        if (List.List[i].Name == Name)
            return uint8_t(i);
    return std::nullopt;
}

TStartSamplingDialog::TStartSamplingDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("StartSamplingDialog"));
    setWindowTitle(Trans.translate(QStringLiteral("Start sampling")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102));
    setPalette(pal);
    setAutoFillBackground(true);

    SelectCycleLabel = new QLabel(Trans.translate(QStringLiteral("Select cycle to start")), this);
    SelectCycleLabel->setObjectName(QStringLiteral("SelectCycleLabel"));

    // A drop-down list whose text may also be typed; a typed name is matched, never added to the list.
    CycleSelectionComboBox = new TCycleSelectionComboBox(this);
    CycleSelectionComboBox->setObjectName(QStringLiteral("CycleSelectionComboBox"));
    CycleSelectionComboBox->setEditable(true);
    CycleSelectionComboBox->setInsertPolicy(QComboBox::NoInsert);
    CycleSelectionComboBox->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("M")) * 17 + 30);
    SelectCycleLabel->setBuddy(CycleSelectionComboBox);

    OKButton = new QPushButton(Trans.translate(QStringLiteral("OK")), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(Trans.translate(QStringLiteral("Cancel")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SelectCycleLabel);
    layout->addWidget(CycleSelectionComboBox);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TStartSamplingDialog::StartSampling(TComPort SelectedComPort, QString& NameOfStartedCycle, uint8_t& Error)
{
    ComPort = SelectedComPort;
    TZEMT_CycleInformationList list;
    CmdGetCycleInformationList(ComPort, list, Error);
    if (Error != 0)
        return;
    // Not to a program that was closed meanwhile: nothing is started then.
    if (!ProgramEnd::MayAskUser()) {
        Error = StartSamplingCancelled;
        return;
    }

    CycleSelectionComboBox->clear();
    CycleSelectionComboBox->addItems(ValidCycleNames(list));
    CycleSelectionComboBox->setCurrentIndex(CycleSelectionComboBox->count() > 0 ? 0 : -1);
    if (CycleSelectionComboBox->count() == 0)
        CycleSelectionComboBox->setEditText(QString());

    if (exec() != QDialog::Accepted) {
        Error = StartSamplingCancelled;
        return;
    }

    const QString chosen = CycleSelectionComboBox->currentText();
    const std::optional<uint8_t> slot = CycleSlotForName(list, chosen);
    if (!slot) {
        // Nothing is sent: the caller must not report a start.
        Error = StartSamplingNoSuchCycle;
        return;
    }

    const int32_t routeTimeOut = ComPort.ReadTotalTimeOut;
    ComPort.ReadTotalTimeOut = StartSamplingReadTimeOut;
    CmdStartSampling(ComPort, *slot, Error);
    ComPort.ReadTotalTimeOut = routeTimeOut;
    if (Error == 0)
        NameOfStartedCycle = chosen;
}
