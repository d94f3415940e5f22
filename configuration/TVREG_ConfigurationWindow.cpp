/*
 * Edits one voltage-regulator component of a module configuration, and turns a regulator step
 * value, in millivolts from 0 to 2000, into text or a user-edited number through the mode's sensor
 * characteristic. The dialog decodes the component into VRegConfig and fills its widgets with
 * m_showing set, so text set by the program is checked but stores nothing. After that, typed
 * numbers go straight into VRegConfig through the edit-to-float table of decimalFields. On OK, the
 * text and combo fields are copied in and the whole configuration is encoded back into the
 * component. On Cancel the component is left as it was.
 */
#include "TVREG_ConfigurationWindow.h"

#include "ComponentDialogTools.h"
#include "Format.h"
#include "NamedWidget.h"
#include "Prompt.h"
#include "RealEditControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <tuple>

namespace {

// Built once, on the first call, as a function-local static; every Translated call in this file
// shares it.
const FormTranslator& Texts()
{
    static const FormTranslator translator(QStringLiteral("VREG_ConfigurationWindow"));
    return translator;
}
QString Translated(const char* Text) { return Texts().translate(QLatin1String(Text)); }

QString General(double Value, int Precision) { return FloatToStrF(Value, TFloatFormat::General, Precision, 0); }

// The step range in millivolts is inclusive, so 0 to 2 volts; StepValueInRange tests both ends.
constexpr int32_t LowestStepValue = 0;
constexpr int32_t HighestStepValue = 2000; // millivolts
// These are the entry counts of the mode, transfer-function and regulator-type combos; a decoded
// code at or beyond a count falls back to a fixed entry.
constexpr int OperationModes = 3;
constexpr int TransferFunctions = 4;
constexpr int RegulatorTypes = 2;

// Takes a double so that a rounded, not yet cast, millivolt result can be range-checked before it
// is narrowed to int32_t.
bool StepValueInRange(double Value) { return Value >= LowestStepValue && Value <= HighestStepValue; }

// The characteristic a step value of the mode goes through, with the label and unit of its value; false
// for a mode without one.
bool StepCharacteristic(const TVREG_Configuration& Config, const TSensorCharacteristic*& Characteristic,
                        QString& Label, QString& Unit, QString& Value)
{
    // Mode 2 also ends in the default branch; both callers deal with mode 2 before they get here.
    switch (Config.OperationMode) {
    case 0:
        Characteristic = &Config.InputCharacteristic;
        Label = Translated("PID-Reg. setpoint: ");
        Value = Config.InputValue;
        Unit = Config.InputUnit;
        return true;
    case 1:
        Characteristic = &Config.OutputCharacteristic;
        Label = Translated("Output signal: ");
        Value = Config.OutputValue;
        Unit = Config.OutputUnit;
        return true;
    default:
        return false;
    }
}

// Null when no component is at the index or it is not a regulator; both step-value functions then
// return without doing anything.
const TComponentInformation* RegulatorAt(PZEMT_Configuration ZEMT, uint8_t ComponentIndex)
{
    const TComponentInformation* c = ComponentAt(ZEMT, ComponentIndex);
    return c && c->ComponentType == ctVREG ? c : nullptr;
}

// Decodes into a fresh configuration, independent of any dialog's VRegConfig, with the module's
// language and byte order.
TVREG_Configuration DecodedRegulator(const TZEMT_Configuration& ZEMT, const TComponentInformation& Component)
{
    TVREG_Configuration config;
    DecodeVREGConfiguration(Component, config, ZEMT.ZEMT_ModuleID.Language, ZEMT.ZEMT_ModuleID.ByteOrder);
    return config;
}

// A checked decimal into a single-precision field. Beyond single precision it is an infinity of its
// sign, as the processor rounds it, rather than a conversion C++ leaves undefined.
float ToSingle(double Value)
{
    // NaN and the infinities fail the first test and go through float() unchanged; 1e39 becomes
    // +infinity and -1e39 becomes -infinity.
    if (std::isfinite(Value) && std::fabs(Value) > FLT_MAX)
        return Value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return float(Value);
}

// A number typed into a single-precision field, read as the decimal fields read theirs; Fallback when
// the text holds none or one that does not fit.
float SingleOr(const QString& Text, float Fallback)
{
    // Written as !(x <= FLT_MAX) so that NaN, for which every comparison is false, falls back as
    // well as the infinities do.
    const std::optional<double> value = DecimalNumber(Text);
    if (!value || !(std::fabs(*value) <= FLT_MAX))
        return Fallback;
    return float(*value);
}

} // namespace

// The code is the stored OperationMode byte; the dialog's mode combo lists these names in this
// order, so its index equals the code.
QString OperationModeName(uint8_t Code)
{
    switch (Code) {
    case 0:
        return Translated("PID-Regulator");
    case 1:
        return Translated("Analogous Output");
    case 2:
        return Translated("Analogous Input");
    default:
        return Translated("invalid");
    }
}

// Indexed by transfer-function code, the same index the input and output combos use.
QString CharacteristicFormulaText(uint8_t Code)
{
    switch (Code) {
    case 0:
        return QStringLiteral("y = K1*x + K0");
    case 1:
        return QStringLiteral("y = K2*x\u00b2 + K1*x + K0");
    case 2:
        return QStringLiteral("y = K1 * EXP(K2*x) + K0");
    case 3:
        return QStringLiteral("y = K1 * LN(K2*x) + K0");
    default:
        return Translated("invalid");
    }
}

// Value is in millivolts. In mode 2 it only toggles, with no prompt: 0 becomes 1, and any other
// value becomes 0. In the other modes the user edits the physical quantity, which is then mapped
// back to millivolts.
void EditRegulatorStepValue(int32_t& Value, uint8_t ComponentIndex, PZEMT_Configuration ZEMT)
{
    const TComponentInformation* component = RegulatorAt(ZEMT, ComponentIndex);
    if (!component)
        return;
    const TVREG_Configuration config = DecodedRegulator(*ZEMT, *component);
    if (config.OperationMode == 2) {
        Value = Value == 0 ? 1 : 0;
        return;
    }
    const TSensorCharacteristic* characteristic = nullptr;
    QString label, unit, quantity;
    if (!StepCharacteristic(config, characteristic, label, unit, quantity))
        return;
    // The reset to 0 happens before the prompt, so if the user cancels, an out-of-range value
    // still ends up as 0.
    if (!StepValueInRange(Value))
        Value = 0;
    // Example: a Value of 1500 is shown as the characteristic applied to 1.5 volts.
    QString answer = FloatToStr(ApplySensorCharacteristic(Value / 1000.0, *characteristic));
    if (!Prompts().inputQuery(config.RegulatorName, label + quantity + QStringLiteral("[") + unit + QStringLiteral("]"),
                              answer))
        return;
    // An answer that is not a number counts as 0.
    const double y = DecimalNumber(answer).value_or(0.0);
    // Where the characteristic cannot be inverted (no voltage gives the value, or a coefficient the
    // inversion divides by is 0) there is no step value to store: the old one stays.
    const double millivolts = std::nearbyint(1000 * ApplyInverseSensorCharacteristic(y, *characteristic));
    if (!std::isfinite(millivolts)) {
        ShowMessage(Translated("Value out of range!"));
        return;
    }
    // A checked double is compared here, not the cast result, so a value such as 2500 is caught
    // before int32_t(); it then stores 0 and tells the user.
    if (!StepValueInRange(millivolts)) {
        Value = 0;
        ShowMessage(Translated("Value out of range, auto-set to zero!"));
        return;
    }
    Value = int32_t(millivolts);
}

// Empty text when there is no regulator at the index or the mode has no characteristic. Example:
// 1500 with y = 2*x + 0 gives the label, then 3 and the unit, then 1.5 and the translated V) in
// brackets.
QString RegulatorStepValueText(int32_t Value, uint8_t ComponentIndex, PZEMT_Configuration ZEMT)
{
    const TComponentInformation* component = RegulatorAt(ZEMT, ComponentIndex);
    if (!component)
        return QString();
    const TVREG_Configuration config = DecodedRegulator(*ZEMT, *component);
    if (config.OperationMode == 2)
        return Value != 0 ? Translated("AIN sampling on") : Translated("AIN sampling off");
    const TSensorCharacteristic* characteristic = nullptr;
    QString label, unit, quantity;
    if (!StepCharacteristic(config, characteristic, label, unit, quantity))
        return QString();
    if (!StepValueInRange(Value))
        return Translated("Value out of range!");
    const double volts = Value / 1000.0;
    return label + General(ApplySensorCharacteristic(volts, *characteristic), 7) + unit + QStringLiteral(" (")
        + General(volts, 4) + Translated("V)");
}

// Every widget and layout is parented to the dialog, which owns them.
TVREG_ConfigurationWindow::TVREG_ConfigurationWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("VREG_ConfigurationWindow"));
    const auto t = [this](const char* text) { return Trans.translate(QLatin1String(text)); };
    const auto label = [this, &t](const char* text) { return new QLabel(t(text), this); };

    RegulatorNameEdit = named(new QLineEdit(this), "RegulatorNameEdit");
    OperationModeComboBox = named(new QComboBox(this), "OperationModeComboBox");
    InputValueEdit = named(new QLineEdit(this), "InputValueEdit");
    InputUnitEdit = named(new QLineEdit(this), "InputUnitEdit");
    InputComboBox = named(new QComboBox(this), "InputComboBox");
    InputCharacteristicLabel = named(new QLabel(this), "InputCharacteristicLabel");
    InputK0Edit = named(new QLineEdit(this), "InputK0Edit");
    InputK1Edit = named(new QLineEdit(this), "InputK1Edit");
    InputK2Edit = named(new QLineEdit(this), "InputK2Edit");
    InputK3Edit = named(new QLineEdit(this), "InputK3Edit");
    OutputValueEdit = named(new QLineEdit(this), "OutputValueEdit");
    OutputUnitEdit = named(new QLineEdit(this), "OutputUnitEdit");
    OutputComboBox = named(new QComboBox(this), "OutputComboBox");
    OutputCharacteristicLabel = named(new QLabel(this), "OutputCharacteristicLabel");
    OutputK0Edit = named(new QLineEdit(this), "OutputK0Edit");
    OutputK1Edit = named(new QLineEdit(this), "OutputK1Edit");
    OutputK2Edit = named(new QLineEdit(this), "OutputK2Edit");
    OutputK3Edit = named(new QLineEdit(this), "OutputK3Edit");
    RegulatorComboBox = named(new QComboBox(this), "RegulatorComboBox");
    RegulatorKPEdit = named(new QLineEdit(this), "RegulatorKPEdit");
    RegulatorTIEdit = named(new QLineEdit(this), "RegulatorTIEdit");
    RegulatorTDEdit = named(new QLineEdit(this), "RegulatorTDEdit");
    ResetSetpointEdit = named(new QLineEdit(this), "ResetSetpointEdit");
    LogDataCheckBox = named(new QCheckBox(t("Log sensor data"), this), "LogDataCheckBox");
    ToleranceEdit = named(new QLineEdit(this), "ToleranceEdit");
    OKButton = named(new QPushButton(t("OK"), this), "OKButton");
    CancelButton = named(new QPushButton(t("Cancel"), this), "CancelButton");
    // Enter pressed in a filtered control is consumed by eventFilter, so the default button acts
    // only from controls without the filter, such as the buttons themselves.
    OKButton->setDefault(true);

    // Name and mode.
    auto* head = new QGridLayout;
    head->addWidget(label("Name"), 0, 0);
    head->addWidget(RegulatorNameEdit, 0, 1);
    head->addWidget(label("Mode"), 0, 2);
    head->addWidget(OperationModeComboBox, 0, 3);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);

    // One group per characteristic: the quantity, its unit, the transfer function and K0 to K3.
    const auto characteristicGroup = [&](const char* caption, QLineEdit* value, QLineEdit* unit, QComboBox* list,
                                         QLabel* formula, std::array<QLineEdit*, 4> k) {
        auto* group = new QGroupBox(t(caption), this);
        auto* grid = new QGridLayout(group);
        grid->addWidget(label("Value"), 0, 0);
        grid->addWidget(value, 0, 1, 1, 3);
        grid->addWidget(label("Unit"), 1, 0);
        grid->addWidget(unit, 1, 1, 1, 3);
        grid->addWidget(list, 2, 0, 1, 4);
        grid->addWidget(formula, 3, 0, 1, 4);
        for (int i = 0; i < 4; ++i) {
            grid->addWidget(new QLabel(QStringLiteral("K%1").arg(i), group), 4 + i / 2, (i % 2) * 2);
            k[size_t(i)]->setAlignment(Qt::AlignRight);
            grid->addWidget(k[size_t(i)], 4 + i / 2, (i % 2) * 2 + 1);
        }
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        return group;
    };
    auto* characteristics = new QHBoxLayout;
    characteristics->addWidget(characteristicGroup("Sensor input", InputValueEdit, InputUnitEdit, InputComboBox,
                                                   InputCharacteristicLabel,
                                                   {InputK0Edit, InputK1Edit, InputK2Edit, InputK3Edit}));
    characteristics->addWidget(characteristicGroup("Analogous Output", OutputValueEdit, OutputUnitEdit,
                                                   OutputComboBox, OutputCharacteristicLabel,
                                                   {OutputK0Edit, OutputK1Edit, OutputK2Edit, OutputK3Edit}));

    // The regulator constants, the start-up voltage, logging and tolerance.
    auto* regulator = new QGroupBox(t("Regulator"), this);
    auto* rgrid = new QGridLayout(regulator);
    rgrid->addWidget(label("Type"), 0, 0);
    rgrid->addWidget(RegulatorComboBox, 0, 1, 1, 2);
    int row = 1;
    // Gives KP, TI and TD rows 1 to 3, each with its unit label in column 2.
    for (auto [name, edit, unit] : {std::tuple{"KP", RegulatorKPEdit, "Volt/Volt"},
                                    {"TI", RegulatorTIEdit, "sec."},
                                    {"TD", RegulatorTDEdit, "sec."}}) {
        rgrid->addWidget(label(name), row, 0);
        edit->setAlignment(Qt::AlignRight);
        rgrid->addWidget(edit, row, 1);
        rgrid->addWidget(label(unit), row++, 2);
    }
    rgrid->setColumnStretch(1, 1);
    auto* other = new QGridLayout;
    other->addWidget(label("Start Up"), 0, 0);
    ResetSetpointEdit->setAlignment(Qt::AlignRight);
    other->addWidget(ResetSetpointEdit, 0, 1);
    other->addWidget(label("Volt"), 0, 2);
    other->addWidget(label("Tolerance"), 1, 0);
    ToleranceEdit->setAlignment(Qt::AlignRight);
    other->addWidget(ToleranceEdit, 1, 1);
    other->addWidget(label("0/00"), 1, 2);
    other->addWidget(LogDataCheckBox, 2, 0, 1, 3);
    other->addWidget(label("x = Sensor/Output Voltage in Volts"), 3, 0, 1, 3);
    other->setColumnStretch(1, 1);
    other->setRowStretch(4, 1);
    auto* lower = new QHBoxLayout;
    lower->addWidget(regulator, 1);
    lower->addLayout(other, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(head);
    all->addLayout(characteristics);
    all->addLayout(lower);
    all->addSpacing(8);
    all->addLayout(buttons);

    // Each of the eleven decimal edits is checked by RealEditChange on every change, including
    // changes the program makes. The checked value is stored into the edit's float only when
    // m_showing is clear.
    for (const DecimalField& f : decimalFields()) {
        QLineEdit* edit = f.Edit;
        KeepRefusedDecimalsOut(edit);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] {
            const double checked = RealEditChange(edit, EditRecent);
            // The float is looked up again on every change by a linear search over the eleven
            // pairs.
            if (float* value = decimalFieldOf(edit); value && !m_showing)
                *value = ToSingle(checked);
        });
    }
    // The start-up voltage gets no refusing filter; SingleOr reads whatever text it holds.
    connect(ResetSetpointEdit, &QLineEdit::textChanged, this, &TVREG_ConfigurationWindow::startUpChange);
    KeepRefusedIntegersOut(ToleranceEdit);
    connect(ToleranceEdit, &QLineEdit::textChanged, this, &TVREG_ConfigurationWindow::toleranceChange);
    // Keeps the formula label in step with the selection. While loading, the combo's signals are
    // blocked and the label is set explicitly instead.
    connect(InputComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { InputCharacteristicLabel->setText(CharacteristicFormulaText(uint8_t(index))); });
    connect(OutputComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { OutputCharacteristicLabel->setText(CharacteristicFormulaText(uint8_t(index))); });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Covers all line edits, combos and check boxes created above; eventFilter handles Enter and
    // focus for them.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w))
            w->installEventFilter(this);
}

TVREG_ConfigurationWindow::~TVREG_ConfigurationWindow() = default;

// Built anew on each call from the current member addresses. The order pairs each edit with its
// float, and decimalFieldOf, rewriteFromField and the change handlers all depend on this pairing.
std::array<TVREG_ConfigurationWindow::DecimalField, 11> TVREG_ConfigurationWindow::decimalFields()
{
    TSensorCharacteristic& in = VRegConfig.InputCharacteristic;
    TSensorCharacteristic& out = VRegConfig.OutputCharacteristic;
    TRegulatorCharacteristic& r = VRegConfig.RegulatorCharacteristic;
    return {{{InputK0Edit, &in.Cal0},
             {InputK1Edit, &in.Cal1},
             {InputK2Edit, &in.Cal2},
             {InputK3Edit, &in.Cal3},
             {OutputK0Edit, &out.Cal0},
             {OutputK1Edit, &out.Cal1},
             {OutputK2Edit, &out.Cal2},
             {OutputK3Edit, &out.Cal3},
             {RegulatorKPEdit, &r.KP},
             {RegulatorTIEdit, &r.TI},
             {RegulatorTDEdit, &r.TD}}};
}

float* TVREG_ConfigurationWindow::decimalFieldOf(const QLineEdit* Edit)
{
    for (const DecimalField& f : decimalFields())
        if (f.Edit == Edit)
            return f.Value;
    return nullptr;
}

// Examples: empty text, "abc" or 1e40 all store 1.0 volt; text set while m_showing is true stores
// nothing.
void TVREG_ConfigurationWindow::startUpChange()
{
    // No pattern check here: whatever is no number counts 1 volt.
    if (!m_showing)
        VRegConfig.StartUpVoltage = SingleOr(ResetSetpointEdit->text(), 1.0f);
}

void TVREG_ConfigurationWindow::toleranceChange()
{
    // The number's size, its low byte, and no more than 10 per mille. Widened first: the size of the
    // lowest 32-bit number does not fit 32 bits.
    const int64_t typed = IntegerEditChange(ToleranceEdit, EditRecent);
    // Example: 300 & 0xFF is 44, which is above the maximum, so 44 % 10 leaves 4; -5 becomes 5.
    int tolerance = int(std::llabs(typed) & 0xFF);
    if (tolerance > VREGMaximumTolerance)
        tolerance %= 10;
    if (!m_showing)
        VRegConfig.Tolerance = uint8_t(tolerance);
    // The reduced number is written back even while m_showing is set, so the field always shows
    // what would be stored.
    const QString shown = QString::number(tolerance);
    {
        // The signal blocker keeps setText from re-entering toleranceChange.
        const QSignalBlocker block(ToleranceEdit);
        ToleranceEdit->setText(shown);
    }
    // Records the shown text as the latest accepted one, so the next check starts from it and not
    // from the raw typing.
    EditRecent.insert(ToleranceEdit->objectName(), shown);
    ToleranceEdit->setCursorPosition(1);
}

// Puts the stored value back as text after editing, so text that could not be stored shows the
// number actually held. m_showing is restored to its previous value rather than cleared, so a call
// made while loading stays silent.
void TVREG_ConfigurationWindow::rewriteFromField(QLineEdit* Edit)
{
    const bool was = m_showing;
    m_showing = true;
    if (const float* value = decimalFieldOf(Edit))
        Edit->setText(General(*value, 7));
    else if (Edit == ResetSetpointEdit)
        Edit->setText(General(VRegConfig.StartUpVoltage, 7));
    else if (Edit == ToleranceEdit)
        Edit->setText(QString::number(VRegConfig.Tolerance));
    m_showing = was;
}

bool TVREG_ConfigurationWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only the decimal edits and the start-up edit count here. The tolerance edit is rewritten on
    // leaving but never emptied on entry.
    const bool numberField = edit && (decimalFieldOf(edit) || edit == ResetSetpointEdit);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Enter moves on to the next control, with Shift back to the previous one.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Returning true consumes the key, so the control does not see it and the default
            // button does not fire.
            focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        // A field holding just 0 is emptied so that the user types a fresh number. That is no edit: a
        // start-up voltage must not turn into the 1 volt of an empty text, nor a value shown as 0 into
        // 0, because the user passed by.
        if (numberField && edit->text() == QLatin1String("0")) {
            // The clear fires textChanged with empty text, but m_showing makes it store nothing.
            // If the user leaves the field empty, FocusOut writes the stored value back.
            const bool was = m_showing;
            m_showing = true;
            edit->clear();
            m_showing = was;
        }
        break;
    case QEvent::FocusOut:
        if (numberField || edit == ToleranceEdit)
            rewriteFromField(edit);
        break;
    default:
        break;
    }
    // All other events, and every event not consumed above, continue to the watched widget.
    return QDialog::eventFilter(watched, event);
}

// Entry point for one component. It returns without showing the dialog when the index holds no
// regulator.
void TVREG_ConfigurationWindow::VREG_ConfigurationEdit(uint8_t ComponentIndex, PZEMT_Configuration ZEMT)
{
    // Resets the change-check history so that no text from an earlier component carries over.
    EditRecent = TEditRecent();
    TComponentInformation* component = ComponentAt(ZEMT, ComponentIndex);
    if (!component || component->ComponentType != ctVREG)
        return;
    const TZEMT_ModuleID& module = ZEMT->ZEMT_ModuleID;
    setWindowTitle(ComponentDialogCaption(*ZEMT, *component));
    DecodeVREGConfiguration(*component, VRegConfig, module.Language, module.ByteOrder);
    // The widgets are filled from this fixed copy while the change handlers run on the texts being
    // set.
    const TVREG_Configuration decoded = VRegConfig;
    // The number texts set below are checked as typing is, and store nothing.
    m_showing = true;

    RegulatorNameEdit->setText(decoded.RegulatorName);
    OperationModeComboBox->clear();
    for (int mode = 0; mode < OperationModes; ++mode)
        OperationModeComboBox->addItem(OperationModeName(uint8_t(mode)));
    // An unknown mode code is shown as mode 2; no handler is connected to this combo.
    OperationModeComboBox->setCurrentIndex(decoded.OperationMode < OperationModes ? decoded.OperationMode : 2);

    const QStringList functions = {Trans.translate(QStringLiteral("Linear")),
                                   Trans.translate(QStringLiteral("Quadratic")),
                                   Trans.translate(QStringLiteral("Exponential")),
                                   Trans.translate(QStringLiteral("Logarithmic"))};
    const auto showCharacteristic = [&](QLineEdit* value, QLineEdit* unit, QComboBox* list, QLabel* formula,
                                        std::array<QLineEdit*, 4> k, const QString& valueText,
                                        const QString& unitText, const TSensorCharacteristic& c) {
        value->setText(valueText);
        unit->setText(unitText);
        {
            // The blocker keeps the connected handler from setting the formula label for the
            // transient indices that clear and addItems cause; the label is set once below.
            const QSignalBlocker block(list);
            list->clear();
            list->addItems(functions);
            // An unknown transfer-function code is shown as linear and, on OK, saved back as 0.
            list->setCurrentIndex(c.TransferFunction < TransferFunctions ? c.TransferFunction : 0);
        }
        formula->setText(CharacteristicFormulaText(uint8_t(list->currentIndex())));
        const float cal[] = {c.Cal0, c.Cal1, c.Cal2, c.Cal3};
        for (size_t i = 0; i < 4; ++i)
            SetFieldText(k[i], General(cal[i], 7));
    };
    showCharacteristic(InputValueEdit, InputUnitEdit, InputComboBox, InputCharacteristicLabel,
                       {InputK0Edit, InputK1Edit, InputK2Edit, InputK3Edit}, decoded.InputValue, decoded.InputUnit,
                       decoded.InputCharacteristic);
    showCharacteristic(OutputValueEdit, OutputUnitEdit, OutputComboBox, OutputCharacteristicLabel,
                       {OutputK0Edit, OutputK1Edit, OutputK2Edit, OutputK3Edit}, decoded.OutputValue,
                       decoded.OutputUnit, decoded.OutputCharacteristic);

    RegulatorComboBox->clear();
    RegulatorComboBox->addItem(Trans.translate(QStringLiteral("Pseudo-I-Regulator")));
    RegulatorComboBox->addItem(Trans.translate(QStringLiteral("PID-Regulator")));
    const uint8_t type = decoded.RegulatorCharacteristic.RegulatorType;
    RegulatorComboBox->setCurrentIndex(type < RegulatorTypes ? type : 0);
    SetFieldText(RegulatorKPEdit, General(decoded.RegulatorCharacteristic.KP, 7));
    SetFieldText(RegulatorTIEdit, General(decoded.RegulatorCharacteristic.TI, 7));
    SetFieldText(RegulatorTDEdit, General(decoded.RegulatorCharacteristic.TD, 7));
    SetFieldText(ResetSetpointEdit, General(decoded.StartUpVoltage, 7));
    LogDataCheckBox->setChecked(decoded.LogData != 0);
    SetFieldText(ToleranceEdit, QString::number(decoded.Tolerance));
    // From here on, typing stores numbers into VRegConfig.
    m_showing = false;
    RegulatorNameEdit->setFocus();

    // On cancel, VRegConfig may already hold typed numbers, but the component is not encoded; the
    // next call decodes afresh.
    if (ExecComponentDialog(this) != QDialog::Accepted)
        return;

    // The decimal, start-up and tolerance values are already in VRegConfig from typing; only
    // texts, combos and the check box are read here.
    VRegConfig.RegulatorName = RegulatorNameEdit->text();
    VRegConfig.InputValue = InputValueEdit->text();
    VRegConfig.InputUnit = InputUnitEdit->text();
    VRegConfig.OutputValue = OutputValueEdit->text();
    VRegConfig.OutputUnit = OutputUnitEdit->text();
    const int mode = OperationModeComboBox->currentIndex();
    VRegConfig.OperationMode = uint8_t(mode >= 0 && mode < OperationModes ? mode : 2);
    const auto function = [](const QComboBox* list) {
        const int i = list->currentIndex();
        return uint8_t(i >= 0 && i < TransferFunctions ? i : 0);
    };
    VRegConfig.InputCharacteristic.TransferFunction = function(InputComboBox);
    VRegConfig.OutputCharacteristic.TransferFunction = function(OutputComboBox);
    const int regulatorType = RegulatorComboBox->currentIndex();
    // Any index other than 1, including -1 for no selection, stores type 0.
    VRegConfig.RegulatorCharacteristic.RegulatorType = uint8_t(regulatorType == 1 ? 1 : 0);
    VRegConfig.LogData = LogDataCheckBox->isChecked() ? 1 : 0;
    // Encodes with the same language and byte order that were used to decode.
    EncodeVREGConfiguration(VRegConfig, *component, module.Language, module.ByteOrder);
}
