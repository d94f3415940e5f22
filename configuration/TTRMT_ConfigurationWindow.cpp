/*
 * Shows one transmitter component of a module configuration in a modal dialog and writes the
 * user's edits back into that component's record. The widgets are built once in the constructor;
 * each call to TRMT_ConfigurationEdit decodes the component, fills the fields, runs the dialog
 * and, only on OK, encodes the changed configuration in the module's own language and byte order.
 * Two pieces of state are reset on every opening: EditRecent, which every numeric field's text
 * changes go through, and Shown, which remembers the texts the factor and limit fields opened
 * with. A numeric field is read back only when its text differs from what Shown recorded. The
 * warning rows are shown or hidden on each opening from the component's revision, because one
 * dialog serves all transmitters.
 */
#include "TTRMT_ConfigurationWindow.h"

#include "ComponentDialogTools.h"
#include "Format.h"
#include "NamedWidget.h"
#include "RealEditControl.h"
#include "TRMT_Configuration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>
#include <optional>
#include <utility>

namespace {
// Six decimals at any magnitude: 0.5 shows as 0.500000 and 1100 as 1100.000000, while 2.5e-7 shows
// as 0.000000. That is why untouched fields are never parsed back.
QString Fixed6(float Value) { return FloatToStrF(Value, TFloatFormat::Fixed, 8, 6); }

// The text as its check accepted it, NoNumber when it holds no number or one that does not fit a
// single-precision field.
float ReadLimit(const QLineEdit* Edit)
{
    // The negated comparison also rejects a NaN, since every comparison with NaN is false. 1e39 is
    // above FLT_MAX and becomes NoNumber. An empty text or a lone "-" also ends as NoNumber.
    const std::optional<double> value = DecimalNumber(Edit->text());
    if (!value || !(std::fabs(*value) <= FLT_MAX))
        return TTRMT_ConfigurationWindow::NoNumber;
    // Reached only within the float range, so the narrowing cannot overflow. It rounds to the
    // nearest float, for example 2.5 to exactly 2.5.
    return float(*value);
}
} // namespace

TTRMT_ConfigurationWindow::TTRMT_ConfigurationWindow(QWidget* parent)
    : QDialog(parent)
{
    // Each widget gets an object name so that it can be found and reported by name. The tests
    // print these names when a visibility check fails.
    setObjectName(QStringLiteral("TRMT_ConfigurationWindow"));
    // Captions are translated once, here, through the form's translator. The "inactive" list entry
    // is instead translated again at each opening.
    const auto tr = [this](const char* text) { return Trans.translate(QLatin1String(text)); };

    TransmitterNameEdit = named(new QLineEdit(this), "TransmitterNameEdit");
    TransmitterValueEdit = named(new QLineEdit(this), "TransmitterValueEdit");
    TransmitterUnitEdit = named(new QLineEdit(this), "TransmitterUnitEdit");
    UnitFactorEdit = named(new QLineEdit(this), "UnitFactorEdit");
    LowerAlertLimitEdit = named(new QLineEdit(this), "LowerAlertLimitEdit");
    UpperAlertLimitEdit = named(new QLineEdit(this), "UpperAlertLimitEdit");
    AlertIndexLoComboBox = named(new QComboBox(this), "AlertIndexLoComboBox");
    AlertIndexHiComboBox = named(new QComboBox(this), "AlertIndexHiComboBox");
    LowerWarnLimitEdit = named(new QLineEdit(this), "LowerWarnLimitEdit");
    UpperWarnLimitEdit = named(new QLineEdit(this), "UpperWarnLimitEdit");
    WarnIndexLoComboBox = named(new QComboBox(this), "WarnIndexLoComboBox");
    WarnIndexHiComboBox = named(new QComboBox(this), "WarnIndexHiComboBox");
    LowerWarnLimitLabel = named(new QLabel(tr("lower warn limit"), this), "LowerWarnLimitLabel");
    UpperWarnLimitLabel = named(new QLabel(tr("upper warn limit"), this), "UpperWarnLimitLabel");
    WarnOutputsLabel = named(new QLabel(tr("warn outputs"), this), "WarnOutputsLabel");
    DisableAutoAlertResetCheckBox =
        named(new QCheckBox(tr("Disable Auto Alert Reset"), this), "DisableAutoAlertResetCheckBox");
    AlertConfirmationCheckBox = named(new QCheckBox(tr("Alert Confirmation"), this), "AlertConfirmationCheckBox");
    OKButton = named(new QPushButton(tr("OK"), this), "OKButton");
    CancelButton = named(new QPushButton(tr("Cancel"), this), "CancelButton");
    // Makes Enter in any field accept the dialog.
    OKButton->setDefault(true);

    auto* texts = new QGridLayout;
    int row = 0;
    // One grid row per text field: the caption goes in column 0 and the edit in column 1.
    for (auto [caption, edit] : {std::pair{"Transmitter Name", TransmitterNameEdit},
                                 {"Transmitter Value", TransmitterValueEdit},
                                 {"Transmitter Unit", TransmitterUnitEdit},
                                 {"Unit Correction", UnitFactorEdit}}) {
        texts->addWidget(new QLabel(tr(caption), this), row, 0);
        texts->addWidget(edit, row++, 1);
    }
    // Column 0 holds captions, column 1 the limit edits and column 2 the target lists. Rows 0 and
    // 3 hold only a header over column 2, and each upper limit sits above its lower limit.
    auto* limits = new QGridLayout;
    limits->addWidget(new QLabel(tr("alert outputs"), this), 0, 2);
    limits->addWidget(new QLabel(tr("upper alert limit"), this), 1, 0);
    limits->addWidget(UpperAlertLimitEdit, 1, 1);
    limits->addWidget(AlertIndexHiComboBox, 1, 2);
    limits->addWidget(new QLabel(tr("lower alert limit"), this), 2, 0);
    limits->addWidget(LowerAlertLimitEdit, 2, 1);
    limits->addWidget(AlertIndexLoComboBox, 2, 2);
    limits->addWidget(WarnOutputsLabel, 3, 2);
    limits->addWidget(UpperWarnLimitLabel, 4, 0);
    limits->addWidget(UpperWarnLimitEdit, 4, 1);
    limits->addWidget(WarnIndexHiComboBox, 4, 2);
    limits->addWidget(LowerWarnLimitLabel, 5, 0);
    limits->addWidget(LowerWarnLimitEdit, 5, 1);
    limits->addWidget(WarnIndexLoComboBox, 5, 2);
    limits->setColumnStretch(1, 1);
    limits->setColumnStretch(2, 1);
    // Keeps the lists at least 12 characters wide, whatever entries a later opening fills in.
    for (QComboBox* list : {AlertIndexHiComboBox, AlertIndexLoComboBox, WarnIndexHiComboBox, WarnIndexLoComboBox})
        list->setMinimumContentsLength(12);
    auto* flags = new QHBoxLayout;
    flags->addWidget(DisableAutoAlertResetCheckBox);
    flags->addWidget(AlertConfirmationCheckBox);
    flags->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(texts);
    all->addSpacing(8);
    all->addLayout(limits);
    all->addLayout(flags);
    all->addSpacing(8);
    all->addLayout(buttons);
    // The dialog takes its layout's size hint. Hiding the warning rows therefore shrinks the
    // window instead of leaving a gap.
    all->setSizeConstraint(QLayout::SetFixedSize);

    // Only the five numeric fields are right-aligned and filtered by KeepRefusedDecimalsOut. Each
    // of their text changes goes to RealEditChange with the shared EditRecent.
    for (QLineEdit* edit :
         {UnitFactorEdit, LowerAlertLimitEdit, UpperAlertLimitEdit, LowerWarnLimitEdit, UpperWarnLimitEdit}) {
        edit->setAlignment(Qt::AlignRight);
        KeepRefusedDecimalsOut(edit);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { RealEditChange(edit, EditRecent); });
    }
    // accept and reject set the result that ExecComponentDialog returns, which decides whether
    // anything is written.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TTRMT_ConfigurationWindow::~TTRMT_ConfigurationWindow() = default;

void TTRMT_ConfigurationWindow::TRMT_ConfigurationEdit(uint8_t ComponentIndex, PZEMT_Configuration ZEMT)
{
    // Reset first, even on the early return, so nothing from a previous opening carries over.
    EditRecent = TEditRecent();
    TComponentInformation* component = ComponentAt(ZEMT, ComponentIndex);
    // A missing component or one of another type returns before the dialog is shown, so the record
    // is left as it was.
    if (!component || component->ComponentType != ctTransmitter)
        return;
    const TZEMT_ModuleID& module = ZEMT->ZEMT_ModuleID;
    setWindowTitle(ComponentDialogCaption(*ZEMT, *component));
    TTransmitterConfiguration config;
    // Decoding uses the module's language and byte order; encoding below must use the same pair.
    DecodeTransmitterConfiguration(*component, config, module.Language, module.ByteOrder);

    TransmitterNameEdit->setText(config.SensorName);
    TransmitterValueEdit->setText(config.SensorValue);
    TransmitterUnitEdit->setText(config.PhysicalUnit);
    // Shown is emptied, then records each numeric text as it is set. Changed later compares the
    // field against exactly this text.
    Shown.Clear();
    Shown.Show(UnitFactorEdit, Fixed6(config.UnitFactor));
    Shown.Show(LowerAlertLimitEdit, Fixed6(config.TransmitterLimits.LowerLimit));
    Shown.Show(UpperAlertLimitEdit, Fixed6(config.TransmitterLimits.UpperLimit));

    const QString inactive = Trans.translate(QStringLiteral("inactive"));
    // For example, revision 1 hides all seven warning widgets, and revision 2 shows them again in
    // the same dialog.
    const bool warnings = component->ComponentRevision >= WarningRevision;
    for (QWidget* w : std::initializer_list<QWidget*>{LowerWarnLimitEdit, UpperWarnLimitEdit, WarnIndexLoComboBox,
                                                       WarnIndexHiComboBox, LowerWarnLimitLabel,
                                                       UpperWarnLimitLabel, WarnOutputsLabel})
        w->setVisible(warnings);
    // Each list is filled before ShowTarget selects in it. The true flag is passed for the alert
    // lists; the test shows only the alert lists offer "STOP CYCLE".
    FillTargetList(AlertIndexLoComboBox, *ZEMT, inactive, true);
    FillTargetList(AlertIndexHiComboBox, *ZEMT, inactive, true);
    ShowTarget(AlertIndexLoComboBox, config.LowerLimitAlarmIndex, *ZEMT, inactive, true);
    ShowTarget(AlertIndexHiComboBox, config.UpperLimitAlarmIndex, *ZEMT, inactive, true);
    // Below the warning revision, the hidden warning fields keep whatever an earlier opening left
    // in them. They are never read back, because the reading block below is guarded by the same
    // flag.
    if (warnings) {
        Shown.Show(LowerWarnLimitEdit, Fixed6(config.TrmtWarnLimits.LowerLimit));
        Shown.Show(UpperWarnLimitEdit, Fixed6(config.TrmtWarnLimits.UpperLimit));
        FillTargetList(WarnIndexLoComboBox, *ZEMT, inactive, false);
        FillTargetList(WarnIndexHiComboBox, *ZEMT, inactive, false);
        ShowTarget(WarnIndexLoComboBox, config.LowerLimitWarnIndex, *ZEMT, inactive, false);
        ShowTarget(WarnIndexHiComboBox, config.UpperLimitWarnIndex, *ZEMT, inactive, false);
    }
    // Bit 0 drives the auto-reset checkbox and bit 1 the confirmation checkbox. The other bits are
    // not shown.
    DisableAutoAlertResetCheckBox->setChecked(config.AlertFlags & 1);
    AlertConfirmationCheckBox->setChecked(config.AlertFlags & 2);
    TransmitterNameEdit->setFocus();

    // Cancel, or any other result than Accepted, returns with config discarded and the component
    // untouched.
    if (ExecComponentDialog(this) != QDialog::Accepted)
        return;

    // The three texts are always taken over, changed or not.
    config.SensorName = TransmitterNameEdit->text();
    config.SensorValue = TransmitterValueEdit->text();
    config.PhysicalUnit = TransmitterUnitEdit->text();
    // The factor and the limits are shown with 6 decimals: a field the user left as it was shown keeps
    // the stored value, whatever digits it has.
    const auto read = [this](const QLineEdit* Edit, float& Value) {
        if (Shown.Changed(Edit))
            Value = ReadLimit(Edit);
    };
    read(UnitFactorEdit, config.UnitFactor);
    read(LowerAlertLimitEdit, config.TransmitterLimits.LowerLimit);
    read(UpperAlertLimitEdit, config.TransmitterLimits.UpperLimit);
    // The decoded index is passed as the fallback. The test shows that a target naming no
    // component is kept this way.
    config.LowerLimitAlarmIndex = SelectedTarget(AlertIndexLoComboBox, config.LowerLimitAlarmIndex);
    config.UpperLimitAlarmIndex = SelectedTarget(AlertIndexHiComboBox, config.UpperLimitAlarmIndex);
    // Below the warning revision, the warning limits and targets go back exactly as they were
    // decoded.
    if (warnings) {
        read(LowerWarnLimitEdit, config.TrmtWarnLimits.LowerLimit);
        read(UpperWarnLimitEdit, config.TrmtWarnLimits.UpperLimit);
        config.LowerLimitWarnIndex = SelectedTarget(WarnIndexLoComboBox, config.LowerLimitWarnIndex);
        config.UpperLimitWarnIndex = SelectedTarget(WarnIndexHiComboBox, config.UpperLimitWarnIndex);
    }
    // Only bits 0 and 1 are rebuilt, so every other bit of the stored flags is cleared. For
    // example, a stored 0xF1 becomes 0x01.
    config.AlertFlags = uint8_t((DisableAutoAlertResetCheckBox->isChecked() ? 1 : 0)
                                | (AlertConfirmationCheckBox->isChecked() ? 2 : 0));
    EncodeTransmitterConfiguration(config, *component, module.Language, module.ByteOrder);
}
