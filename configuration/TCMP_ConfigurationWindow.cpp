/*
 * Shows one comparator component of a module configuration in a modal dialog and writes the edits
 * back into that component's block. CMP_ConfigurationEdit decodes the block into
 * ComparatorConfiguration, fills the name and threshold fields and the two hysteresis lists, and
 * runs exec(). Only an accepted dialog is read back and encoded. The constructor lays out the
 * widgets once and wires OK to OKButtonClick, which accepts only when ThresholdInRange passes, so
 * an out-of-range threshold keeps the dialog open.
 */
#include "TCMP_ConfigurationWindow.h"

#include "ComponentDialogTools.h"
#include "NamedWidget.h"
#include "Prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Steps 0 to 3 get a list entry; a decoded step of 4 or more has none.
constexpr int HysteresisSteps = 4;
} // namespace

TCMP_ConfigurationWindow::TCMP_ConfigurationWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CMP_ConfigurationWindow"));
    const auto tr = [this](const char* text) { return Trans.translate(QLatin1String(text)); };

    NameEdit = named(new QLineEdit(this), "NameEdit");
    ThresholdEdit = named(new QLineEdit(this), "ThresholdEdit");
    ThresholdEdit->setAlignment(Qt::AlignRight);
    PosHystComboBox = named(new QComboBox(this), "PosHystComboBox");
    NegHystComboBox = named(new QComboBox(this), "NegHystComboBox");
    OKButton = named(new QPushButton(tr("OK"), this), "OKButton");
    CancelButton = named(new QPushButton(tr("Cancel"), this), "CancelButton");
    // As the default button, OK also receives Enter pressed in a line edit, so Enter goes through
    // the same range check.
    OKButton->setDefault(true);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(tr("Comparator name"), this), 0, 0);
    fields->addWidget(NameEdit, 0, 1, 1, 2);
    fields->addWidget(new QLabel(tr("Threshold voltage [mV]"), this), 1, 0);
    fields->addWidget(ThresholdEdit, 1, 1, 1, 2);
    fields->addWidget(new QLabel(tr("Hysteresis"), this), 2, 0);
    fields->addWidget(new QLabel(tr("Positive"), this), 2, 1);
    fields->addWidget(new QLabel(tr("Negative"), this), 2, 2);
    fields->addWidget(PosHystComboBox, 3, 1);
    fields->addWidget(NegHystComboBox, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(fields);
    all->addSpacing(8);
    all->addLayout(buttons);
    setMinimumWidth(360);

    // The threshold field is set up for integer entry, and each text change goes to
    // IntegerEditChange with EditRecent; the tests show a typed letter dropped, 15x0 leaving 150.
    KeepRefusedIntegersOut(ThresholdEdit);
    connect(ThresholdEdit, &QLineEdit::textChanged, this, [this] { IntegerEditChange(ThresholdEdit, EditRecent); });
    connect(OKButton, &QPushButton::clicked, this, &TCMP_ConfigurationWindow::OKButtonClick);
    // Cancel rejects, so exec() in CMP_ConfigurationEdit returns and nothing is written.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TCMP_ConfigurationWindow::~TCMP_ConfigurationWindow() = default;

bool TCMP_ConfigurationWindow::ThresholdInRange(const QString& Text)
{
    // A text without digits is no threshold at all and stands for the default.
    const std::optional<int32_t> threshold = IntegerTextValue(Text);
    // Example: 65535 and 0 pass, 65536 and -5 fail, while "-" or an empty text give no value and
    // pass.
    return !threshold || (*threshold >= 0 && *threshold <= ComparatorMaximumThreshold);
}

void TCMP_ConfigurationWindow::OKButtonClick()
{
    // The block holds 16 bits: a threshold beyond them would go in cut to its low 16 bits (70000 mV
    // becoming 4464 mV), which nobody typed. The user is told and corrects it; nothing is stored until
    // then.
    if (!ThresholdInRange(ThresholdEdit->text())) {
        Prompts().messageBox(QString(),
                             Trans.translate(QStringLiteral("The threshold voltage must lie from 0 to %1 mV."))
                                 .arg(ComparatorMaximumThreshold),
                             PromptKind::Warning, pbOk);
        // The typed text stays in the field for correcting; returning before accept() keeps the
        // modal loop running.
        ThresholdEdit->setFocus();
        return;
    }
    accept();
}

void TCMP_ConfigurationWindow::CMP_ConfigurationEdit(uint8_t ComponentIndex, PZEMT_Configuration ZEMT)
{
    // Reset on every call because the one dialog instance is reused for each edit.
    EditRecent = TEditRecent();
    TComponentInformation* component = ComponentAt(ZEMT, ComponentIndex);
    // Only a ctCMP12 component is edited; a missing one or any other type returns before the
    // dialog is shown.
    if (!component || component->ComponentType != ctCMP12)
        return;
    const TZEMT_ModuleID& module = ZEMT->ZEMT_ModuleID;
    setWindowTitle(ComponentDialogCaption(*ZEMT, *component));
    // Decoding and the encoding after OK use the same Language and ByteOrder, so the block is
    // written in the layout it was read in.
    DecodeComparatorConfiguration(*component, ComparatorConfiguration, module.Language, module.ByteOrder);

    // Refilled on each call; the tests show the entries 0mV, 5mV, 10mV and 15mV.
    for (QComboBox* list : {PosHystComboBox, NegHystComboBox}) {
        list->clear();
        for (int step = 0; step < HysteresisSteps; ++step)
            list->addItem(QString::number(HysteresisToMillivolts(uint8_t(step))) + QStringLiteral("mV"));
    }
    // A stored step 7, say, selects index 0, so an accepted dialog writes step 0 in its place.
    const auto stepEntry = [](uint8_t step) { return step < HysteresisSteps ? int(step) : 0; };
    PosHystComboBox->setCurrentIndex(stepEntry(ComparatorConfiguration.PosHysteresis));
    NegHystComboBox->setCurrentIndex(stepEntry(ComparatorConfiguration.NegHysteresis));
    NameEdit->setText(ComparatorConfiguration.Name);
    SetFieldText(ThresholdEdit, QString::number(ComparatorConfiguration.ThresholdVoltage));
    NameEdit->setFocus();

    if (exec() != QDialog::Accepted)
        return;

    ComparatorConfiguration.Name = NameEdit->text();
    // OK took only a threshold within the block's range, or a text without one.
    ComparatorConfiguration.ThresholdVoltage = IntegerTextValue(ThresholdEdit->text()).value_or(NoThreshold);
    const auto chosenStep = [](const QComboBox* list) {
        // Index -1, an empty list, is stored as 255; otherwise the index is the step.
        return list->currentIndex() < 0 ? uint8_t(255) : uint8_t(list->currentIndex());
    };
    ComparatorConfiguration.PosHysteresis = chosenStep(PosHystComboBox);
    ComparatorConfiguration.NegHysteresis = chosenStep(NegHystComboBox);
    EncodeComparatorConfiguration(ComparatorConfiguration, *component, module.Language, module.ByteOrder);
}
