/*
 * Runs a modal dialog that edits the sensor configuration of one analog, counter or binary
 * component inside a module configuration. AIN_ConfigurationEdit decodes the component's block
 * into AInConfig, fills the lists and fields, runs the dialog, and, only if it is accepted,
 * encodes AInConfig back into the same component. While the dialog is open, each field's change
 * handler writes into AInConfig, and UpdateAinView redraws the labels and panels from AInConfig.
 * The m_showing flag tells program-set text apart from typing: while it is set, handlers still
 * check the text but store nothing. The ten decimal fields go through decimalEditChanged, which
 * keeps each field's last valid text in EditRecent, and through eventFilter, which clears zeros on
 * focus and rewrites stored values on leaving.
 */
#include "TAIN_ConfigurationWindow.h"

#include "ComponentDialogTools.h"
#include "DecimalValue.h"
#include "Format.h"
#include "NamedWidget.h"
#include "RealEditControl.h"
#include "TypeCodeTables.h"
#include "ZEMT_Tools.h"
#include "translations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {
// Alarm target codes besides component indices 0 to MaxComponents - 1: -1 switches nothing and 127
// stops the cycle. AlarmTargetText, AlarmTargetByText, fillAlarmTargetList and chosenAlarmTarget
// all translate between these codes and list texts.
constexpr int8_t TargetInactive = -1;
constexpr int8_t TargetStopCycle = 127;
// Availability bit of the components an alarm may switch.
constexpr uint8_t AlarmTargetAvailability = 0x08;
// Bits of AInConfig.AlertFlags tied to the two check boxes. On OK the flags are rebuilt from the
// boxes alone, so after an accepted dialog they hold only these two bits.
constexpr uint8_t AlertFlagDisableAutoReset = 0x01;
constexpr uint8_t AlertFlagConfirmation = 0x02;
// Characters of the measured quantity in the formula line.
constexpr int FormulaValueLength = 12;
// The text fields' sizes less their closing zero byte: one character is one byte in the module's code
// page, so an edit never holds more than the block can keep.
constexpr int SensorNameLength = SensorBlock::SensorNameSize - 1;
constexpr int SensorValueLength = SensorBlock::SensorValueSize - 1;
constexpr int PhysicalUnitLength = SensorBlock::PhysicalUnitSize - 1;


// Passes a UTF-8 literal to Translate with "*" as its second argument; used for the reciprocal
// formula's list text.
QString tl(const char* text) { return Translate(QString::fromUtf8(text), QStringLiteral("*")); }

// Sets all four texts and builds the range text from them. For example, lower "4", upper "20" and
// the milliamp unit give "4 ... 20" followed directly by the unit text; no space is put before the
// unit here.
void setRange(TRangeSettings& s, const QString& lower, const QString& upper, const QString& type,
              const QString& unit)
{
    s.LowerLimitText = lower;
    s.UpperLimitText = upper;
    s.InputTypeText = type;
    s.InputUnitText = unit;
    s.InputRangeText = lower + QStringLiteral(" ... ") + upper + unit;
}

// The value of an edit's text by the rule its check uses; a text that is no number counts 0.
double editValue(const QLineEdit* Edit) { return DecimalTextValue(Edit->text()).value_or(0.0); }

// A double as a single: beyond the single range it becomes infinite rather than undefined.
float toSingle(double Value)
{
    // Comparing against the largest finite float catches values that float(Value) could not hold.
    // For example, 1e39 gives +infinity and -1e39 gives -infinity, while 1.5 converts normally.
    // NaN fails both comparisons and stays NaN.
    constexpr double largest = std::numeric_limits<float>::max();
    if (Value > largest)
        return std::numeric_limits<float>::infinity();
    if (Value < -largest)
        return -std::numeric_limits<float>::infinity();
    return float(Value);
}

// A component's name in the module's code page, up to its first zero byte.
QString componentName(const TComponentInformation& Component, uint8_t Language)
{
    // The stored name is a fixed byte field. Bytes from the first zero on are dropped before the
    // code-page conversion; a field with no zero byte is converted whole.
    QByteArray bytes = Component.ComponentName;
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return CodePageStringToText(Language, bytes);
}

// Fixed notation with the given precision and digits after the point; UpdateAinView shows the
// coefficients with (8, 6).
QString fixed(double Value, int Precision, int Digits)
{
    return FloatToStrF(Value, TFloatFormat::Fixed, Precision, Digits);
}

// General notation with Precision significant digits; the digits argument is always 0 here.
QString general(double Value, int Precision) { return FloatToStrF(Value, TFloatFormat::General, Precision, 0); }

} // namespace

// Codes 1 to 5 give the voltage and current ranges. Any other code, 0 and 255 included, gives 0
// ... 1 with the volt unit. For example, code 5 gives lower "4", upper "20", the current type text
// and the milliamp unit. AIN_ConfigurationEdit lists codes 0 to 5 in order, so a list position
// equals its code.
void GetAnalogRangeSettings(uint8_t Code, TRangeSettings& Settings)
{
    const QString volt = TTL::C_ULVolt(), milliAmp = TTL::C_USAmp();
    switch (Code) {
    case 1: setRange(Settings, QStringLiteral("0"), QStringLiteral("2"), TTL::C_USVolt(), volt); break;
    case 2: setRange(Settings, QStringLiteral("0"), QStringLiteral("5"), TTL::C_USVolt(), volt); break;
    case 3: setRange(Settings, QStringLiteral("0"), QStringLiteral("10"), TTL::C_USVolt(), volt); break;
    case 4: setRange(Settings, QStringLiteral("0"), QStringLiteral("20"), TTL::C_TSAmp(), milliAmp); break;
    case 5: setRange(Settings, QStringLiteral("4"), QStringLiteral("20"), TTL::C_TSAmp(), milliAmp); break;
    default: setRange(Settings, QStringLiteral("0"), QStringLiteral("1"), TTL::C_USVolt(), volt); break;
    }
}

// The limits are always "0" and "1"; only the type and unit depend on the code. Code 255, which
// the input signal list stores when its typed text matches no entry, gets the pulse text in front
// of its type text. Every other code shows the type text alone.
void GetCounterRangeSettings(uint8_t Code, TRangeSettings& Settings)
{
    Settings.LowerLimitText = QStringLiteral("0");
    Settings.UpperLimitText = QStringLiteral("1");
    switch (Code) {
    case 0:
        Settings.InputTypeText = TTL::C_TLCounts();
        Settings.InputUnitText = TTL::C_USCounts();
        break;
    case 1:
        Settings.InputTypeText = TTL::C_TLFreq();
        Settings.InputUnitText = TTL::C_USFreq();
        break;
    case 2:
        Settings.InputTypeText = TTL::C_TLCount();
        Settings.InputUnitText = TTL::C_USCount();
        break;
    default:
        Settings.InputTypeText = TTL::C_ULCounts();
        Settings.InputUnitText = TTL::C_USCounts();
        break;
    }
    // For example, code 255 takes the default branch and gives C_Pulse, a space, then the
    // C_ULCounts text.
    Settings.InputRangeText = Code == 255 ? TTL::C_Pulse() + QLatin1Char(' ') + Settings.InputTypeText
                                          : Settings.InputTypeText;
}

// Code 0 is 0 ... 65535 INTEGER LSB and code 1 is 0 ... 2^15 LONGINT LSB. Any other code leaves
// every text empty, so the range text is just " ... ".
void GetBinaryRangeSettings(uint8_t Code, TRangeSettings& Settings)
{
    switch (Code) {
    case 0:
        setRange(Settings, QStringLiteral("0"), QStringLiteral("65535"), QStringLiteral("INTEGER"),
                 QStringLiteral("LSB"));
        break;
    case 1:
        setRange(Settings, QStringLiteral("0"), QStringLiteral("2^15"), QStringLiteral("LONGINT"),
                 QStringLiteral("LSB"));
        break;
    default: setRange(Settings, QString(), QString(), QString(), QString()); break;
    }
}

// Gives the list text for each known transfer function code. An unknown code gives an empty text,
// so a list filled by code still has one entry per code, and positions stay equal to codes.
QString GetTransferFunctionText(uint8_t Code)
{
    switch (Code) {
    case SensorTransferFunction::Linear: return TTL::C_Linear();
    case SensorTransferFunction::Quadratic: return TTL::C_Quadratic();
    case SensorTransferFunction::Exponential: return TTL::C_Exp();
    case SensorTransferFunction::Logarithmic: return TTL::C_Log();
    case SensorTransferFunction::Reciprocal: return tl("c/(bx + a)");
    default: return QString();
    }
}

// Only builds and wires the widgets. No configuration is shown until AIN_ConfigurationEdit loads
// one.
TAIN_ConfigurationWindow::TAIN_ConfigurationWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AIN_ConfigurationWindow"));
    buildControls();
}

TAIN_ConfigurationWindow::~TAIN_ConfigurationWindow() = default;

void TAIN_ConfigurationWindow::buildControls()
{
    // Every label gets a translated text, an object name and plain-text format.
    auto label = [this](QWidget* parent, const char* name, const char* text = "") {
        auto* l = named(new QLabel(Trans.translate(QString::fromUtf8(text)), parent), name);
        // Units and the value's name come from the component's block: shown as written, never taken
        // for markup.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    auto edit = [](QWidget* parent, const char* name) { return named(new QLineEdit(parent), name); };

    // Names and input range.
    SensorLabel = label(this, "SensorLabel", "Sensor");
    SensorEdit = edit(this, "SensorEdit");
    // Caps the text at the block's field length, so encoding never needs to cut the name.
    SensorEdit->setMaxLength(SensorNameLength);
    ValueLabel = label(this, "ValueLabel", "Measured value");
    ValueEdit = edit(this, "ValueEdit");
    ValueEdit->setMaxLength(SensorValueLength);
    UnitLabel = label(this, "UnitLabel", "Unit");
    UnitEdit = edit(this, "UnitEdit");
    UnitEdit->setMaxLength(PhysicalUnitLength);
    InputSignalLabel = label(this, "InputSignalLabel", "Input signal");
    InputSignalComboBox = named(new QComboBox(this), "InputSignalComboBox");
    // Editable without insertion: typed text never becomes a new entry. The editTextChanged
    // handler maps the text to a position, or to 255 when it matches none.
    InputSignalComboBox->setEditable(true);
    InputSignalComboBox->setInsertPolicy(QComboBox::NoInsert);
    TransferFunctionCheckBox =
        named(new QCheckBox(Trans.translate(QStringLiteral("Transfer function")), this), "TransferFunctionCheckBox");
    TransferFunctionComboBox = named(new QComboBox(this), "TransferFunctionComboBox");

    auto* names = new QGridLayout;
    names->setHorizontalSpacing(8);
    names->addWidget(SensorLabel, 0, 0);
    names->addWidget(SensorEdit, 0, 1);
    names->addWidget(ValueLabel, 1, 0);
    names->addWidget(ValueEdit, 1, 1);
    names->addWidget(UnitLabel, 2, 0);
    names->addWidget(UnitEdit, 2, 1);
    names->addWidget(InputSignalLabel, 3, 0);
    names->addWidget(InputSignalComboBox, 3, 1);
    names->addWidget(TransferFunctionCheckBox, 4, 0);
    names->addWidget(TransferFunctionComboBox, 4, 1);
    names->setColumnStretch(1, 1);

    // Two-point calibration: signal -> measured value at both ends of the range.
    TwoPointCalibrationPanel = named(new QFrame(this), "TwoPointCalibrationPanel");
    TwoPointCalibrationPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    SignalCaptionLabel = label(TwoPointCalibrationPanel, "SignalCaptionLabel", "Input signal");
    RangeCaptionLabel = label(TwoPointCalibrationPanel, "RangeCaptionLabel", "Measured value");
    SignalLoEdit = edit(TwoPointCalibrationPanel, "SignalLoEdit");
    SignalHiEdit = edit(TwoPointCalibrationPanel, "SignalHiEdit");
    InputTypeLoLabel = label(TwoPointCalibrationPanel, "InputTypeLoLabel");
    InputTypeHiLabel = label(TwoPointCalibrationPanel, "InputTypeHiLabel");
    RangeLoEdit = edit(TwoPointCalibrationPanel, "RangeLoEdit");
    RangeHiEdit = edit(TwoPointCalibrationPanel, "RangeHiEdit");
    RangeLoLabel = label(TwoPointCalibrationPanel, "RangeLoLabel");
    RangeHiLabel = label(TwoPointCalibrationPanel, "RangeHiLabel");
    // Grid of the two points: signal and its unit, an arrow, then measured value and its unit, on
    // rows 1 and 2. Row 3 stretches, so spare height stays below them.
    auto* points = new QGridLayout(TwoPointCalibrationPanel);
    points->setHorizontalSpacing(6);
    points->addWidget(SignalCaptionLabel, 0, 0, 1, 2);
    points->addWidget(RangeCaptionLabel, 0, 3, 1, 2);
    points->addWidget(SignalLoEdit, 1, 0);
    points->addWidget(InputTypeLoLabel, 1, 1);
    points->addWidget(new QLabel(QStringLiteral("\u2192"), TwoPointCalibrationPanel), 1, 2);
    points->addWidget(RangeLoEdit, 1, 3);
    points->addWidget(RangeLoLabel, 1, 4);
    points->addWidget(SignalHiEdit, 2, 0);
    points->addWidget(InputTypeHiLabel, 2, 1);
    points->addWidget(new QLabel(QStringLiteral("\u2192"), TwoPointCalibrationPanel), 2, 2);
    points->addWidget(RangeHiEdit, 2, 3);
    points->addWidget(RangeHiLabel, 2, 4);
    points->setColumnMinimumWidth(1, 50);
    points->setColumnMinimumWidth(4, 60);
    points->setRowStretch(3, 1);

    // Coefficients of the transfer function.
    TransferFunctionPanel = named(new QFrame(this), "TransferFunctionPanel");
    TransferFunctionPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    FunctionResultLabel = label(TransferFunctionPanel, "FunctionResultLabel");
    QFont bold = FunctionResultLabel->font();
    bold.setBold(true);
    FunctionResultLabel->setFont(bold);
    Operator0Label = label(TransferFunctionPanel, "Operator0Label", "A0 =");
    Operator1Label = label(TransferFunctionPanel, "Operator1Label", "A1 =");
    Operator2Label = label(TransferFunctionPanel, "Operator2Label", "A2 =");
    Operator3Label = label(TransferFunctionPanel, "Operator3Label", "A3 =");
    a0Edit = edit(TransferFunctionPanel, "a0Edit");
    a1Edit = edit(TransferFunctionPanel, "a1Edit");
    a2Edit = edit(TransferFunctionPanel, "a2Edit");
    a3Edit = edit(TransferFunctionPanel, "a3Edit");
    a0Label = label(TransferFunctionPanel, "a0Label");
    a1Label = label(TransferFunctionPanel, "a1Label");
    a2Label = label(TransferFunctionPanel, "a2Label");
    a3Label = label(TransferFunctionPanel, "a3Label");
    auto* coefficients = new QGridLayout(TransferFunctionPanel);
    coefficients->setHorizontalSpacing(6);
    coefficients->addWidget(FunctionResultLabel, 0, 0, 1, 3);
    // Row i + 1 holds operator label, edit and unit label of coefficient Ai; row 5 takes the spare
    // height.
    QLabel* const operators[] = {Operator0Label, Operator1Label, Operator2Label, Operator3Label};
    QLineEdit* const aEdits[] = {a0Edit, a1Edit, a2Edit, a3Edit};
    QLabel* const aLabels[] = {a0Label, a1Label, a2Label, a3Label};
    for (int i = 0; i < 4; ++i) {
        coefficients->addWidget(operators[i], i + 1, 0);
        coefficients->addWidget(aEdits[i], i + 1, 1);
        coefficients->addWidget(aLabels[i], i + 1, 2);
    }
    coefficients->setColumnMinimumWidth(2, 80);
    coefficients->setColumnStretch(2, 1);
    coefficients->setRowStretch(5, 1);

    // Alarms.
    AlarmPanel = named(new QFrame(this), "AlarmPanel");
    AlarmPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    AlarmLevelLabel = label(AlarmPanel, "AlarmLevelLabel");
    HigherThanLabel = label(AlarmPanel, "HigherThanLabel", "higher than");
    CmpWindowHiEdit = edit(AlarmPanel, "CmpWindowHiEdit");
    HigherThanUnitLabel = label(AlarmPanel, "HigherThanUnitLabel");
    LowerThanLabel = label(AlarmPanel, "LowerThanLabel", "lower than");
    CmpWindowLoEdit = edit(AlarmPanel, "CmpWindowLoEdit");
    LowerThanUnitLabel = label(AlarmPanel, "LowerThanUnitLabel");
    AlarmIndexHiLabel = label(AlarmPanel, "AlarmIndexHiLabel", "Alarm index higher than");
    AlarmIndexLoLabel = label(AlarmPanel, "AlarmIndexLoLabel", "Alarm index lower than");
    AlarmIndexHiComboBox = named(new QComboBox(AlarmPanel), "AlarmIndexHiComboBox");
    AlarmIndexLoComboBox = named(new QComboBox(AlarmPanel), "AlarmIndexLoComboBox");
    for (QComboBox* list : {AlarmIndexHiComboBox, AlarmIndexLoComboBox}) {
        list->setEditable(true);
        list->setInsertPolicy(QComboBox::NoInsert);
        list->setMinimumContentsLength(12);
        // Only the user chooses an entry. Left alone, the toolkit's list would choose the first entry of
        // the text it shows when the field is left or Return is pressed: a target shown by a name two
        // components share would silently become the other one when the user merely tabs through.
        list->setCompleter(nullptr);
        // With a null receiver and slot, these calls drop every connection of the signal,
        // including the combo box's own, so leaving the field or pressing Return no longer chooses
        // an entry.
        QObject::disconnect(list->lineEdit(), SIGNAL(editingFinished()), nullptr, nullptr);
        QObject::disconnect(list->lineEdit(), SIGNAL(returnPressed()), nullptr, nullptr);
    }
    DisableAutoAlertResetCheckBox = named(
        new QCheckBox(Trans.translate(QStringLiteral("Disable automatic alert reset")), AlarmPanel),
        "DisableAutoAlertResetCheckBox");
    AlertConfirmationCheckBox = named(new QCheckBox(Trans.translate(QStringLiteral("Alert confirmation")), AlarmPanel),
                                      "AlertConfirmationCheckBox");
    auto* alarms = new QGridLayout(AlarmPanel);
    alarms->setHorizontalSpacing(6);
    alarms->addWidget(AlarmLevelLabel, 0, 0, 1, 5);
    alarms->addWidget(HigherThanLabel, 1, 0);
    alarms->addWidget(CmpWindowHiEdit, 1, 1);
    alarms->addWidget(HigherThanUnitLabel, 1, 2);
    alarms->addWidget(AlarmIndexHiLabel, 1, 3);
    alarms->addWidget(AlarmIndexHiComboBox, 1, 4);
    alarms->addWidget(LowerThanLabel, 2, 0);
    alarms->addWidget(CmpWindowLoEdit, 2, 1);
    alarms->addWidget(LowerThanUnitLabel, 2, 2);
    alarms->addWidget(AlarmIndexLoLabel, 2, 3);
    alarms->addWidget(AlarmIndexLoComboBox, 2, 4);
    alarms->addWidget(DisableAutoAlertResetCheckBox, 3, 0, 1, 3);
    alarms->addWidget(AlertConfirmationCheckBox, 3, 3, 1, 2);
    alarms->setColumnMinimumWidth(2, 60);
    alarms->setColumnStretch(4, 1);

    OKButton = named(new QPushButton(Trans.translate(QStringLiteral("OK")), this), "OKButton");
    CancelButton = named(new QPushButton(Trans.translate(QStringLiteral("Cancel")), this), "CancelButton");
    // As the dialog's default button, OK is pressed by Return in a field that does not take the
    // key itself.
    OKButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    // The coefficient panel lies on top of the two-point panel, in the same place; the form ends 20
    // pixels right of them.
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(12, 12, 20, 12);
    // The dialog's size follows the layout's size hint and the user cannot resize it.
    form->setSizeConstraint(QLayout::SetFixedSize);
    form->addLayout(names);
    auto* panels = new QGridLayout;
    panels->setContentsMargins(0, 0, 0, 0);
    // Both panels share cell (0, 0); UpdateAinView shows exactly one of them at a time.
    panels->addWidget(TwoPointCalibrationPanel, 0, 0);
    panels->addWidget(TransferFunctionPanel, 0, 0);
    // A3 is carried through, never shown.
    for (QWidget* w : {static_cast<QWidget*>(a3Edit), static_cast<QWidget*>(a3Label),
                       static_cast<QWidget*>(Operator3Label)})
        w->hide();
    // Switching views changes what is shown, never the form's size or where things are.
    for (QWidget* w : {static_cast<QWidget*>(TwoPointCalibrationPanel), static_cast<QWidget*>(TransferFunctionPanel),
                       static_cast<QWidget*>(TransferFunctionComboBox), static_cast<QWidget*>(a2Edit),
                       static_cast<QWidget*>(a2Label), static_cast<QWidget*>(Operator2Label)}) {
        // A hidden widget keeps its space in the layout, so hiding the other panel or the A2 row
        // moves nothing.
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    form->addLayout(panels);
    form->addWidget(AlarmPanel);
    form->addLayout(buttons);

    // Only these fields are decimal. eventFilter acts on these alone, and every text change of one
    // goes to decimalEditChanged.
    m_decimalEdits = {SignalLoEdit, SignalHiEdit, RangeLoEdit, RangeHiEdit, a0Edit, a1Edit,
                      a2Edit,       a3Edit,       CmpWindowLoEdit, CmpWindowHiEdit};
    for (QLineEdit* e : m_decimalEdits) {
        e->installEventFilter(this);
        KeepRefusedDecimalsOut(e);
        connect(e, &QLineEdit::textChanged, this, [this, e] { decimalEditChanged(e); });
    }

    // The sensor name appears nowhere else in the dialog, so it is stored without a redraw.
    connect(SensorEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showing)
            AInConfig.SensorName = text;
    });
    // The value name and the unit appear in the alarm caption, the unit labels and the formula, so
    // each change redraws.
    connect(ValueEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_showing)
            return;
        AInConfig.SensorValue = text;
        UpdateAinView();
    });
    connect(UnitEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_showing)
            return;
        AInConfig.PhysicalUnit = text;
        UpdateAinView();
    });
    // Exact, case-sensitive match. Since entries were added in code order, a match's position is
    // the range code. Any other text stores 255 (see GetCounterRangeSettings for what counter
    // components show then).
    connect(InputSignalComboBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (m_showing)
            return;
        const int position = InputSignalComboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        AInConfig.InputConfiguration = position >= 0 ? uint8_t(position) : uint8_t(255);
        UpdateAinView();
    });
    // The box's state is not stored in AInConfig. UpdateAinView reads it directly to choose
    // between the two-point panel and the coefficient panel.
    connect(TransferFunctionCheckBox, &QCheckBox::clicked, this, [this] { UpdateAinView(); });
    // activated fires only on the user's choice, so the setCurrentIndex in AIN_ConfigurationEdit
    // stores nothing here.
    connect(TransferFunctionComboBox, &QComboBox::activated, this, [this](int position) {
        if (m_showing || position < 0)
            return;
        AInConfig.SensorCalibration.TransferFunction = uint8_t(position);
        UpdateAinView();
    });
    // The typed or chosen text is resolved by name at once. On OK, chosenAlarmTarget replaces it
    // when a list entry is still shown as chosen.
    connect(AlarmIndexHiComboBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_showing)
            AInConfig.AlarmIndexHi = AlarmTargetByText(text);
    });
    connect(AlarmIndexLoComboBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_showing)
            AInConfig.AlarmIndexLo = AlarmTargetByText(text);
    });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Sets m_showing so no handler stores the text, and restores the previous state afterwards, so
// calls nested in UpdateAinView or AIN_ConfigurationEdit leave the flag set.
void TAIN_ConfigurationWindow::showText(QLineEdit* Edit, const QString& Text)
{
    const bool was = m_showing;
    m_showing = true;
    {
        // Unblocked, an unchanged text would raise no change and leave the edit's last valid text unset.
        const QSignalBlocker block(Edit);
        Edit->setText(Text);
    }
    // Called directly after the blocked setText, so each shown text is checked exactly once,
    // whether or not it changed.
    decimalEditChanged(Edit);
    m_showing = was;
}

// RealEditChange runs first in every case, so EditRecent keeps each field's last valid text even
// for program-set text. Only user changes go on to store a value. A point field recomputes A0 and
// A1 from all four point texts, each read as 0 when it is no number. Every other field stores its
// own value through toSingle. For example, typing "1e39" into a1Edit stores +infinity in A1. No
// branch redraws the view.
void TAIN_ConfigurationWindow::decimalEditChanged(QLineEdit* Edit)
{
    const double value = RealEditChange(Edit, EditRecent);
    if (m_showing)
        return;
    auto& a = AInConfig.SensorCalibration.A;
    if (Edit == SignalLoEdit || Edit == SignalHiEdit || Edit == RangeLoEdit || Edit == RangeHiEdit) {
        // The line through the two points the point edits hold.
        const TLinearCoefficients line = TwoPointToCoefficients(editValue(SignalLoEdit), editValue(SignalHiEdit),
                                                                editValue(RangeLoEdit), editValue(RangeHiEdit));
        // A1 and A0 both come from the line; A2 and A3 are left as they were.
        a[1] = line.A1;
        a[0] = line.A0;
    }
    else if (Edit == a0Edit)
        a[0] = toSingle(value);
    else if (Edit == a1Edit)
        a[1] = toSingle(value);
    else if (Edit == a2Edit)
        a[2] = toSingle(value);
    else if (Edit == a3Edit)
        a[3] = toSingle(value);
    else if (Edit == CmpWindowLoEdit)
        AInConfig.AlarmLevelLo = toSingle(value);
    else if (Edit == CmpWindowHiEdit)
        AInConfig.AlarmLevelHi = toSingle(value);
}

// Passes every event on to QDialog::eventFilter and never consumes one itself, so focus still
// reaches the field. It only adds text changes around focus.
bool TAIN_ConfigurationWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || !m_decimalEdits.contains(edit))
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // A zero is replaced by what the user types, not typed into.
        if (editValue(edit) == 0)
            showText(edit, QString());
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving a coefficient or alarm field shows the stored single value, so rounding is
        // visible. For example, 1.5 typed into a0Edit comes back with its float error digits.
        // Point fields are not rewritten.
        const auto& a = AInConfig.SensorCalibration.A;
        if (edit == a0Edit)
            showText(edit, general(a[0], 15));
        else if (edit == a1Edit)
            showText(edit, general(a[1], 15));
        else if (edit == a2Edit)
            showText(edit, general(a[2], 15));
        else if (edit == a3Edit)
            showText(edit, general(a[3], 15));
        else if (edit == CmpWindowLoEdit)
            showText(edit, general(AInConfig.AlarmLevelLo, 7));
        else if (edit == CmpWindowHiEdit)
            showText(edit, general(AInConfig.AlarmLevelHi, 7));
    }
    return QDialog::eventFilter(watched, event);
}

// Only the two special codes and in-range indices have a text. Availability and the module's
// component count are not checked here, so a stored index outside the list still shows that
// component's name.
QString TAIN_ConfigurationWindow::AlarmTargetText(int8_t Target) const
{
    if (Target == TargetInactive)
        return TTL::C_S_Inactive();
    if (Target == TargetStopCycle)
        return TTL::C_S_StopCycle();
    // Any other value outside the components names none of them.
    if (Target < 0 || Target >= MaxComponents)
        return QString();
    return componentName(components[size_t(Target)], Language);
}

// StopCycle text is tested first and the empty text next. Every other text is looked up among all
// MaxComponents names, and the last match wins. For example, if components 2 and 5 are both named
// "Pump", the text "Pump" gives 5. No match, including the inactive entry's own text, gives -1.
int8_t TAIN_ConfigurationWindow::AlarmTargetByText(const QString& Text) const
{
    if (Text == TTL::C_S_StopCycle())
        return TargetStopCycle;
    // An emptied list names no component, although components without a name exist.
    if (Text.isEmpty())
        return TargetInactive;
    int8_t found = TargetInactive;
    for (int i = 0; i < MaxComponents; ++i)
        if (componentName(components[size_t(i)], Language) == Text)
            found = int8_t(i);
    return found;
}

// Entries in order: inactive (data -1), the available components among the first
// min(ComponentCount, MaxComponents) with their index as data, and stop cycle (data 127). The
// index is cleared before the text is set, so the stored target shows as text with no entry
// chosen. Called while m_showing is set, so the text handler stores nothing.
void TAIN_ConfigurationWindow::fillAlarmTargetList(QComboBox* List, int8_t Target, const TZEMT_ModuleID& Module)
{
    List->clear();
    List->addItem(TTL::C_S_Inactive(), int(TargetInactive));
    const int count = std::min<int>(Module.ComponentCount, MaxComponents);
    for (int i = 0; i < count; ++i)
        if (components[size_t(i)].ComponentAvailability & AlarmTargetAvailability)
            List->addItem(componentName(components[size_t(i)], Language), i);
    List->addItem(TTL::C_S_StopCycle(), int(TargetStopCycle));
    List->setCurrentIndex(-1);
    List->setEditText(AlarmTargetText(Target));
}

// Entries are recognised by position: the first is inactive and the last is stop cycle. For
// example, if the user picks the entry with data 7 and then types over it, the texts differ and
// Kept, the value resolved from the typed text, is returned.
int8_t TAIN_ConfigurationWindow::chosenAlarmTarget(const QComboBox* List, int8_t Kept) const
{
    const int position = List->currentIndex();
    // A chosen entry counts while the list still shows it; typed over, the typed text has decided.
    if (position < 0 || List->itemText(position) != List->currentText())
        return Kept;
    if (position == 0)
        return TargetInactive;
    if (position == List->count() - 1)
        return TargetStopCycle;
    return int8_t(List->itemData(position).toInt());
}

// Returns at once on a null configuration or an index beyond the component table. For an
// unsupported component type it returns after resetting EditRecent and taking the component table
// and type, without showing the dialog.
void TAIN_ConfigurationWindow::AIN_ConfigurationEdit(uint8_t ComponentIndex, PZEMT_Configuration ZEMT)
{
    if (!ZEMT || ComponentIndex >= MaxComponents)
        return;
    // Cleared first, so the last valid texts of a previously edited component are not restored
    // into this one.
    EditRecent = TEditRecent();
    components = ZEMT->ZEMT_Components;
    const TComponentInformation& component = components[ComponentIndex];
    ComponentType = component.ComponentType;
    if (ComponentType != ctAIN08 && ComponentType != ctAIN12 && ComponentType != ctCNT16 &&
        ComponentType != ctBinary16)
        return;

    const TZEMT_ModuleID& module = ZEMT->ZEMT_ModuleID;
    Language = module.Language;
    setWindowTitle(GetComponentTypeName(ComponentType) + QStringLiteral(": ") + componentName(component, Language));
    AInConfig = TSensorConfiguration();
    // Starts from a default configuration so the decode fills every field from the block rather
    // than mixing in the previous component.
    DecodeSensorConfiguration(component, AInConfig, module.Language, module.ByteOrder);

    // Everything set from here until the flag is cleared only shows AInConfig. The single
    // UpdateAinView call afterwards draws the view once.
    m_showing = true;
    InputSignalComboBox->clear();
    TRangeSettings range;
    if (ComponentType == ctAIN12) {
        // The list positions are the range codes: six analog ranges, three counter kinds, and, in
        // the else branch, the two binary formats.
        for (uint8_t code = 0; code <= 5; ++code) {
            GetAnalogRangeSettings(code, range);
            InputSignalComboBox->addItem(range.InputRangeText);
        }
    } else if (ComponentType == ctCNT16) {
        for (uint8_t code = 0; code <= 2; ++code) {
            GetCounterRangeSettings(code, range);
            InputSignalComboBox->addItem(range.InputRangeText);
        }
    } else {
        for (uint8_t code = 0; code <= 1; ++code) {
            GetBinaryRangeSettings(code, range);
            InputSignalComboBox->addItem(range.InputRangeText);
        }
    }
    // A code beyond the list selects nothing and stays as it is until the user chooses a range.
    InputSignalComboBox->setCurrentIndex(
        AInConfig.InputConfiguration < InputSignalComboBox->count() ? AInConfig.InputConfiguration : -1);

    TransferFunctionComboBox->clear();
    // Codes 0 to 4 in order, so a list position is the function code that the activated handler
    // stores.
    for (uint8_t code = 0; code <= 4; ++code)
        TransferFunctionComboBox->addItem(GetTransferFunctionText(code));

    fillAlarmTargetList(AlarmIndexLoComboBox, AInConfig.AlarmIndexLo, module);
    fillAlarmTargetList(AlarmIndexHiComboBox, AInConfig.AlarmIndexHi, module);

    ValueEdit->setText(AInConfig.SensorValue);
    UnitEdit->setText(AInConfig.PhysicalUnit);
    SensorEdit->setText(AInConfig.SensorName);
    showText(CmpWindowLoEdit, general(AInConfig.AlarmLevelLo, 15));
    showText(CmpWindowHiEdit, general(AInConfig.AlarmLevelHi, 15));
    const uint8_t function = AInConfig.SensorCalibration.TransferFunction;
    // An unknown function code selects nothing; UpdateAinView then shows its coefficients with an
    // empty formula.
    TransferFunctionComboBox->setCurrentIndex(function < TransferFunctionComboBox->count() ? function : -1);
    DisableAutoAlertResetCheckBox->setChecked(AInConfig.AlertFlags & AlertFlagDisableAutoReset);
    AlertConfirmationCheckBox->setChecked(AInConfig.AlertFlags & AlertFlagConfirmation);
    m_showing = false;
    UpdateAinView();

    // If the dialog is not accepted, nothing is written into ZEMT and every change kept in
    // AInConfig is dropped.
    if (ExecComponentDialog(this) != QDialog::Accepted)
        return;

    // Alarm targets are settled only now, because a chosen entry outranks the name lookup that its
    // text gave while typing.
    AInConfig.AlarmIndexLo = chosenAlarmTarget(AlarmIndexLoComboBox, AInConfig.AlarmIndexLo);
    AInConfig.AlarmIndexHi = chosenAlarmTarget(AlarmIndexHiComboBox, AInConfig.AlarmIndexHi);
    AInConfig.AlertFlags = uint8_t((DisableAutoAlertResetCheckBox->isChecked() ? AlertFlagDisableAutoReset : 0) |
                                   (AlertConfirmationCheckBox->isChecked() ? AlertFlagConfirmation : 0));
    // Written back into the caller's component block, in the module's language and byte order.
    EncodeSensorConfiguration(AInConfig, ZEMT->ZEMT_Components[ComponentIndex], module.Language, module.ByteOrder);
}

// Counter and binary components use their own tables; every other type uses the analog table, even
// for the unknown code 255.
TRangeSettings TAIN_ConfigurationWindow::viewRangeSettings() const
{
    TRangeSettings range;
    const uint8_t code = AInConfig.InputConfiguration;
    if (ComponentType == ctCNT16)
        GetCounterRangeSettings(code, range);
    else if (ComponentType == ctBinary16)
        GetBinaryRangeSettings(code, range);
    else
        GetAnalogRangeSettings(code, range);
    return range;
}

// Redraws everything that depends on the value name, unit, range, function and check box.
// m_showing is held for the whole redraw, so the texts shown here store nothing, and the previous
// state is restored at the end.
void TAIN_ConfigurationWindow::UpdateAinView()
{
    const bool was = m_showing;
    m_showing = true;
    const QString value = ValueEdit->text(), unit = UnitEdit->text();
    AlarmLevelLabel->setText(Trans.translate(QStringLiteral("Alarm if")) + QStringLiteral(" \"") + value +
                             QStringLiteral("\" ") + Trans.translate(QStringLiteral("becomes:")));
    LowerThanUnitLabel->setText(unit);
    HigherThanUnitLabel->setText(unit);

    const TRangeSettings range = viewRangeSettings();
    const auto& a = AInConfig.SensorCalibration.A;
    const uint8_t function = AInConfig.SensorCalibration.TransferFunction;
    // The two-point view is shown only for a linear function while the check box is off. Every
    // other case shows the coefficients.
    if (function == SensorTransferFunction::Linear && !TransferFunctionCheckBox->isChecked()) {
        TransferFunctionPanel->hide();
        TransferFunctionComboBox->hide();
        TwoPointCalibrationPanel->show();
        InputTypeLoLabel->setText(range.InputUnitText);
        InputTypeHiLabel->setText(range.InputUnitText);
        RangeLoLabel->setText(unit);
        RangeHiLabel->setText(unit);
        // The point texts come from the range limits and the stored A0 and A1; they are shown
        // through showText, so EditRecent accepts them.
        const TTwoPointView view = TwoPointView(range.LowerLimitText, range.UpperLimitText, a[0], a[1]);
        showText(RangeLoEdit, view.RangeLoText);
        showText(RangeHiEdit, view.RangeHiText);
        showText(SignalLoEdit, view.SignalLoText);
        showText(SignalHiEdit, view.SignalHiText);
    } else {
        TwoPointCalibrationPanel->hide();
        TransferFunctionPanel->show();
        TransferFunctionComboBox->show();
        // Coefficients in fixed notation with 6 digits after the point; leaving one of these
        // fields later reshows it with 15 significant digits.
        showText(a0Edit, fixed(a[0], 8, 6));
        showText(a1Edit, fixed(a[1], 8, 6));
        showText(a2Edit, fixed(a[2], 8, 6));
        showText(a3Edit, fixed(a[3], 8, 6));
        // Only the first 12 characters of the value name go into the formula. For example, value
        // "Temp" with a quadratic function reads "Temp = A2*IN² + A1*IN + A0".
        const QString v = value.left(FormulaValueLength), n = range.InputUnitText;
        const QString in = QStringLiteral("IN");
        QString formula, label0 = unit, label1, label2;
        // The A2 row is hidden only for the linear function; the unknown-function branch keeps it
        // shown with empty labels and an empty formula.
        bool a2Row = true;
        switch (function) {
        case SensorTransferFunction::Linear:
            formula = v + QStringLiteral(" = A1*") + in + QStringLiteral(" + A0");
            label1 = unit + QLatin1Char('/') + n;
            a2Row = false;
            break;
        case SensorTransferFunction::Quadratic:
            formula = v + QStringLiteral(" = A2*") + in + QStringLiteral("\u00B2 + A1*") + in + QStringLiteral(" + A0");
            label1 = unit + QLatin1Char('/') + n;
            label2 = unit + QLatin1Char('/') + n + QStringLiteral("\u00B2");
            break;
        case SensorTransferFunction::Exponential:
            formula = v + QStringLiteral(" = A2 * EXP[A1*") + in + QStringLiteral("] + A0");
            label1 = QStringLiteral("1/") + n;
            label2 = unit;
            break;
        case SensorTransferFunction::Logarithmic:
            formula = v + QStringLiteral(" = A2 * LN[A1*") + in + QStringLiteral("] + A0");
            label1 = QStringLiteral("1/") + n;
            label2 = unit;
            break;
        case SensorTransferFunction::Reciprocal:
            formula = v + QStringLiteral(" = A2 / (A1 * ") + in + QStringLiteral(" + A0)");
            label1 = n + QLatin1Char('/') + unit;
            label2 = unit;
            break;
        default:
            // A function this program does not know: its coefficients are shown and kept, nothing more.
            label0.clear();
            break;
        }
        FunctionResultLabel->setText(formula);
        a0Label->setText(label0);
        a1Label->setText(label1);
        a2Label->setText(label2);
        // A2's row is hidden or shown as a whole; its retained size keeps the panel's layout
        // fixed.
        for (QWidget* w : {static_cast<QWidget*>(a2Edit), static_cast<QWidget*>(a2Label),
                           static_cast<QWidget*>(Operator2Label)})
            w->setVisible(a2Row);
    }
    m_showing = was;
}
