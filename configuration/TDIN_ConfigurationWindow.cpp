/*
 * Builds the status input dialog and runs one edit. DIN_ConfigurationEdit looks up the component
 * and leaves if it is missing or not ctDIN. Otherwise it decodes the component's configuration
 * with the module's language and byte order and fills the texts, thresholds, target lists and
 * flags. It then runs the dialog through ExecComponentDialog. On acceptance it reads every widget
 * back into the same decoded configuration and encodes it into the component; any other result
 * leaves the component untouched. The three threshold fields share EditRecent, which is reset at
 * each edit.
 */
#include "TDIN_ConfigurationWindow.h"

#include "ComponentDialogTools.h"
#include "DIN_ConfigurationUnit.h"
#include "NamedWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>
#include <utility>

TDIN_ConfigurationWindow::TDIN_ConfigurationWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DIN_ConfigurationWindow"));
    // Trans is a member constructed before this body, so every caption can go through it here.
    const auto tr = [this](const char* text) { return Trans.translate(QLatin1String(text)); };

    NameEdit = named(new QLineEdit(this), "NameEdit");
    ActiveEdit = named(new QLineEdit(this), "ActiveEdit");
    InactiveEdit = named(new QLineEdit(this), "InactiveEdit");
    TransitionTextEdit = named(new QLineEdit(this), "TransitionTextEdit");
    ActiveAlarmEdit = named(new QLineEdit(this), "ActiveAlarmEdit");
    InactiveAlarmEdit = named(new QLineEdit(this), "InactiveAlarmEdit");
    TransitionAlarmEdit = named(new QLineEdit(this), "TransitionAlarmEdit");
    ActiveAlarmIndexComboBox = named(new QComboBox(this), "ActiveAlarmIndexComboBox");
    InactiveAlarmIndexComboBox = named(new QComboBox(this), "InactiveAlarmIndexComboBox");
    TransitionAlarmIndexComboBox = named(new QComboBox(this), "TransitionAlarmIndexComboBox");
    DisableAutoAlertResetCheckBox =
        named(new QCheckBox(tr("Disable Auto Alert Reset"), this), "DisableAutoAlertResetCheckBox");
    AlertConfirmationCheckBox = named(new QCheckBox(tr("Alert Confirmation"), this), "AlertConfirmationCheckBox");
    OKButton = named(new QPushButton(tr("OK"), this), "OKButton");
    CancelButton = named(new QPushButton(tr("Cancel"), this), "CancelButton");
    OKButton->setDefault(true);

    // One grid, so that the texts and the thresholds begin at one edge.
    auto* fields = new QGridLayout;
    int row = 0;
    // Each text edit spans columns 1 and 2, so it ends at the right edge of the target lists
    // below.
    for (auto [caption, edit] : {std::pair{"Name", NameEdit}, {"Text if active", ActiveEdit},
                                 {"Text if inactive", InactiveEdit}, {"Transition text", TransitionTextEdit}}) {
        fields->addWidget(new QLabel(tr(caption), this), row, 0);
        fields->addWidget(edit, row++, 1, 1, 2);
    }
    // An empty row at least 8 pixels high separates the texts from the thresholds; it uses up one
    // row index.
    fields->setRowMinimumHeight(row++, 8);
    for (auto [caption, edit, list] :
         {std::tuple{"Alarm after x Seconds active", ActiveAlarmEdit, ActiveAlarmIndexComboBox},
          {"Alarm after x Seconds inactive", InactiveAlarmEdit, InactiveAlarmIndexComboBox},
          {"Alarm if number of transitions exceeds", TransitionAlarmEdit, TransitionAlarmIndexComboBox}}) {
        fields->addWidget(new QLabel(tr(caption), this), row, 0);
        edit->setAlignment(Qt::AlignRight);
        fields->addWidget(edit, row, 1);
        // A minimum content length of 12 characters keeps the lists from shrinking to their
        // shortest entry.
        list->setMinimumContentsLength(12);
        fields->addWidget(list, row++, 2);
    }
    // Spare width goes to column 1, so the text and threshold edits grow and the target lists keep
    // their size.
    fields->setColumnStretch(1, 1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(DisableAutoAlertResetCheckBox);
    flags->addWidget(AlertConfirmationCheckBox);
    flags->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(fields);
    all->addLayout(flags);
    all->addSpacing(8);
    all->addLayout(buttons);
    setMinimumWidth(520);

    // Only the three threshold fields get integer filtering; they share one EditRecent.
    for (QLineEdit* edit : {ActiveAlarmEdit, InactiveAlarmEdit, TransitionAlarmEdit}) {
        KeepRefusedIntegersOut(edit);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { IntegerEditChange(edit, EditRecent); });
    }
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TDIN_ConfigurationWindow::~TDIN_ConfigurationWindow() = default;

void TDIN_ConfigurationWindow::DIN_ConfigurationEdit(uint8_t ComponentIndex, PZEMT_Configuration ZEMT)
{
    // Reset before any field is filled, so this edit starts with no recorded texts.
    EditRecent = TEditRecent();
    TComponentInformation* component = ComponentAt(ZEMT, ComponentIndex);
    // Returning here comes before the title or any field is set, so nothing is shown and the
    // record stays unchanged.
    if (!component || component->ComponentType != ctDIN)
        return;
    // The same language and byte order are used to decode and to encode, so an unchanged dialog
    // writes the component back in the same form.
    const TZEMT_ModuleID& module = ZEMT->ZEMT_ModuleID;
    setWindowTitle(ComponentDialogCaption(*ZEMT, *component));
    // config lives through the whole dialog, so any member the dialog does not edit is encoded
    // back as it was decoded.
    TStatusInputConfiguration config;
    DecodeStatusInputConfiguration(*component, config, module.Language, module.ByteOrder);

    NameEdit->setText(config.InputName);
    ActiveEdit->setText(config.ActiveText);
    InactiveEdit->setText(config.InactiveText);
    TransitionTextEdit->setText(config.TransitionText);
    SetFieldText(ActiveAlarmEdit, QString::number(config.ActiveAlarm));
    SetFieldText(InactiveAlarmEdit, QString::number(config.InactiveAlarm));
    SetFieldText(TransitionAlarmEdit, QString::number(config.TransitionAlarm));

    // One translated caption is passed to both FillTargetList and ShowTarget, so filling the list
    // and selecting the current target use the same text.
    const QString inactive = Trans.translate(QStringLiteral("inactive"));
    const std::pair<QComboBox*, int8_t> targets[] = {{ActiveAlarmIndexComboBox, config.ActiveAlarmIndex},
                                                     {InactiveAlarmIndexComboBox, config.InactiveAlarmIndex},
                                                     {TransitionAlarmIndexComboBox, config.TransitionAlarmIndex}};
    // Each list is refilled from this record before its current target is shown.
    for (const auto& [list, target] : targets) {
        FillTargetList(list, *ZEMT, inactive, true);
        ShowTarget(list, target, *ZEMT, inactive, true);
    }
    // Bit 0 is the auto-alert-reset flag and bit 1 the confirmation flag; the same bits are
    // rebuilt on OK below.
    DisableAutoAlertResetCheckBox->setChecked(config.AlertFlags & 1);
    AlertConfirmationCheckBox->setChecked(config.AlertFlags & 2);
    NameEdit->setFocus();

    // Any result other than Accepted returns before config is written into the component.
    if (ExecComponentDialog(this) != QDialog::Accepted)
        return;

    config.InputName = NameEdit->text();
    config.ActiveText = ActiveEdit->text();
    config.InactiveText = InactiveEdit->text();
    config.TransitionText = TransitionTextEdit->text();
    config.ActiveAlarmIndex = SelectedTarget(ActiveAlarmIndexComboBox, config.ActiveAlarmIndex);
    config.InactiveAlarmIndex = SelectedTarget(InactiveAlarmIndexComboBox, config.InactiveAlarmIndex);
    config.TransitionAlarmIndex = SelectedTarget(TransitionAlarmIndexComboBox, config.TransitionAlarmIndex);
    // When IntegerTextValue yields no value, the threshold is stored as NoIntegerThreshold,
    // 1000000.
    config.ActiveAlarm = IntegerTextValue(ActiveAlarmEdit->text()).value_or(NoIntegerThreshold);
    config.InactiveAlarm = IntegerTextValue(InactiveAlarmEdit->text()).value_or(NoIntegerThreshold);
    config.TransitionAlarm = IntegerTextValue(TransitionAlarmEdit->text()).value_or(NoIntegerThreshold);
    // Only bits 0 and 1 are built here, so other bits of the decoded AlertFlags are not carried
    // over.
    config.AlertFlags = uint8_t((DisableAutoAlertResetCheckBox->isChecked() ? 1 : 0)
                                | (AlertConfirmationCheckBox->isChecked() ? 2 : 0));
    // The edited configuration is written into the component inside the record.
    EncodeStatusInputConfiguration(config, *component, module.Language, module.ByteOrder);
}
