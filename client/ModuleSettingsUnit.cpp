/*
 * Shows a module's synchronised-start, clock-switch and display-off settings in a fixed-layout
 * modal dialog, and uploads them. ChangeModuleSettings reads the settings over the given port.
 * Only when that read returns 0 does it fill the controls and run the dialog. The upload button
 * turns the controls' current contents into a record, through entries() and
 * ModuleSettingsFromEntries, and sends it over the same port with the same byte order.
 * ClockSwitchModeView decides, for each mode, which of the overlapping pickers and fields are
 * visible and what the three row captions say. Both the layout width and showClockSwitchMode rely
 * on it.
 */
#include "ModuleSettingsUnit.h"

#include "ExchangeBusy.h"
#include "ProgramEnd.h"
#include "ZEMT_Errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>

#include <algorithm>
#include <limits>

namespace {

// The unit's texts that are not captions of its form go through the global translate function.
QString TranslateText(const QString& Text) { return Translate(Text); }

// A field's integer, or Default when the text is no number (empty, a lone sign, anything else).
int32_t fieldValue(const QString& Text, int32_t Default)
{
    // An empty field, a lone sign, trailing letters or a number beyond the int32 range all leave
    // ok false and so give Default. For example, an empty delay field gives
    // DefaultClockSwitchDelay.
    bool ok = false;
    const int32_t value = Text.toInt(&ok);
    return ok ? value : Default;
}

// An invalid time gives 0 for both the hour and the minute, so no out-of-range part goes into the
// record.
uint8_t hourOf(const QTime& Time) { return Time.isValid() ? uint8_t(Time.hour()) : 0; }
uint8_t minuteOf(const QTime& Time) { return Time.isValid() ? uint8_t(Time.minute()) : 0; }

// The untranslated entries of the mode list. Their positions 0, 1 and 2 are the mode numbers that
// ClockSwitchModeView and ModuleSettingsFromEntries use.
const QStringList modeItems = {QStringLiteral("deactivated"), QStringLiteral("Clockswitch"), QStringLiteral("periodical")};

} // namespace

// Sets out-of-range times read from the module back to 0 before they reach a QTime, where they
// would make an invalid time. For example, ClockSwitchOffHour 24 becomes 0 and ClockSwitchOnMin 75
// becomes 0, while the other fields stay as read.
TModuleSettings WithTimesInRange(TModuleSettings Settings)
{
    // The pointers point into the by-value copy, so the caller's record is untouched and the
    // corrected copy is returned.
    for (uint8_t* hour : {&Settings.SynchronStartHour, &Settings.ClockSwitchOnHour, &Settings.ClockSwitchOffHour})
        if (*hour > 23)
            *hour = 0;
    for (uint8_t* minute : {&Settings.SynchronStartMin, &Settings.ClockSwitchOnMin, &Settings.ClockSwitchOffMin})
        if (*minute >= 60)
            *minute = 0;
    return Settings;
}

// Builds the record to send from the raw control contents and replaces anything unusable with a
// fixed value rather than refusing it. Invalid times give 0, and texts that are not numbers give
// their defaults.
TModuleSettings ModuleSettingsFromEntries(const TModuleSettingsEntries& Entries)
{
    TModuleSettings s;
    s.SynchronStartHour = hourOf(Entries.SynchronStart);
    s.SynchronStartMin = minuteOf(Entries.SynchronStart);
    s.ClockSwitchOnHour = hourOf(Entries.ClockSwitchOn);
    s.ClockSwitchOnMin = minuteOf(Entries.ClockSwitchOn);
    s.ClockSwitchOffHour = hourOf(Entries.ClockSwitchOff);
    s.ClockSwitchOffMin = minuteOf(Entries.ClockSwitchOff);
    s.ClockSwitchDelay = fieldValue(Entries.ClockSwitchDelay, DefaultClockSwitchDelay);
    s.ClockSwitchOnTime = fieldValue(Entries.ClockSwitchOnTime, DefaultClockSwitchPeriod);
    s.ClockSwitchOffTime = fieldValue(Entries.ClockSwitchOffTime, DefaultClockSwitchPeriod);
    // Only the three defined modes are ever sent; no selection at all means deactivated.
    s.ClockSwitchMode = Entries.ClockSwitchMode >= 0 && Entries.ClockSwitchMode <= 2 ? uint8_t(Entries.ClockSwitchMode) : 0;
    s.EnableSynchronStart = Entries.AutoStart ? 1 : 0;
    // Display off is a single byte. Numbers from 0 to 255 pass through; anything else, for example
    // 300 or -1, gives DefaultDisplayOffTime.
    const int32_t displayOff = fieldValue(Entries.DisplayOff, DefaultDisplayOffTime);
    s.DisplayOffTime = displayOff < 0 || displayOff > 255 ? DefaultDisplayOffTime : uint8_t(displayOff);
    return s;
}

// Mode 1 shows the ON and OFF time pickers with two captions. Mode 2 shows the three period fields
// with three captions. Any other number, -1 included, falls back to row 0 with nothing shown and
// no captions. The captions are untranslated, and callers translate them.
TClockSwitchModeView ClockSwitchModeView(int Mode)
{
    switch (Mode) {
    case 1:
        return {1, true, false, {QStringLiteral("Clock switch ON"), QStringLiteral("Clock switch OFF"), QString()}};
    case 2:
        return {2, false, true,
                {QStringLiteral("Delay period (sec.)"), QStringLiteral("ON period (sec.)"), QStringLiteral("OFF period (sec.)")}};
    default:
        return {0, false, false, {QString(), QString(), QString()}};
    }
}

TModuleSettingsDialog::TModuleSettingsDialog(QWidget* parent)
    : QDialog(parent)
{
    FormCreate();
}

// Creates every control at a fixed position and size, widens the layout to fit the widest
// translated caption, and shows mode 0 until settings are read.
void TModuleSettingsDialog::FormCreate()
{
    setObjectName(QStringLiteral("ModuleSettingsDialog"));
    setWindowTitle(Trans.translate(QStringLiteral("Module Settings")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102));
    setPalette(pal);
    setAutoFillBackground(true);

    auto frame = [this](const char* name) {
        auto* f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::Box);
        f->setFrameShadow(QFrame::Sunken);
        return f;
    };
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto picker = [this](const char* name) {
        auto* p = new QTimeEdit(this);
        p->setObjectName(QString::fromLatin1(name));
        p->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        p->setTime(QTime(0, 0));
        return p;
    };
    // Every integer field passes each text change to IntegerChange. The lambda captures its own
    // edit, so one slot serves all four fields.
    auto field = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setAlignment(Qt::AlignRight);
        KeepRefusedIntegersOut(e);
        connect(e, &QLineEdit::textChanged, this, [this, e] { IntegerChange(e); });
        return e;
    };

    // Frames first, so that the controls drawn over them stay on top.
    AutoStartGroup = frame("AutoStartGroup");
    ClockSwitchGroup = frame("ClockSwitchGroup");
    DisplayGroup = frame("DisplayGroup");

    AutoStartCheckBox = new QCheckBox(Trans.translate(QStringLiteral("Automatic start")), this);
    AutoStartCheckBox->setObjectName(QStringLiteral("AutoStartCheckBox"));
    SynchronStartLabel = label("SynchronStartLabel", Trans.translate(QStringLiteral("Synchronised start at:")));
    SynchronStartTimePicker = picker("SynchronStartTimePicker");

    ClockSwitchModeLabel = label("ClockSwitchModeLabel", Trans.translate(QStringLiteral("Clock switch mode")));
    ClockSwitchModeComboBox = new QComboBox(this);
    ClockSwitchModeComboBox->setObjectName(QStringLiteral("ClockSwitchModeComboBox"));
    for (const QString& item : modeItems)
        ClockSwitchModeComboBox->addItem(Trans.translate(item));
    ClockSwitchLabel1 = label("ClockSwitchLabel1", QString());
    ClockSwitchLabel2 = label("ClockSwitchLabel2", QString());
    ClockSwitchLabel3 = label("ClockSwitchLabel3", QString());
    ClockSwitchOnTimePicker = picker("ClockSwitchOnTimePicker");
    ClockSwitchDelayEdit = field("ClockSwitchDelayEdit");
    ClockSwitchOffTimePicker = picker("ClockSwitchOffTimePicker");
    ClockSwitchOnTimeEdit = field("ClockSwitchOnTimeEdit");
    ClockSwitchOffTimeEdit = field("ClockSwitchOffTimeEdit");

    DisplayOffLabel = label("DisplayOffLabel", Trans.translate(QStringLiteral("Display off [sec.]")));
    DisplayOffEdit = field("DisplayOffEdit");

    CancelButton = new QPushButton(Trans.translate(QStringLiteral("CANCEL")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    UploadButton = new QPushButton(this);
    UploadButton->setObjectName(QStringLiteral("UploadButton"));
    UploadButton->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    UploadButton->setIconSize(QSize(16, 16));
    UploadButton->setAccessibleName(Trans.translate(QStringLiteral("Upload")));

    // The fixed layout of the dialog: captions at x 15, pickers and fields at x 140, 80 wide. Where the
    // captions in the font used are wider than that column allows, the column, the frames and the
    // window move out by the difference.
    QStringList captions = {SynchronStartLabel->text(), ClockSwitchModeLabel->text(), DisplayOffLabel->text()};
    // The row captions of modes 1 and 2 are measured as well, because ClockSwitchLabel1 to 3 take
    // either set depending on the mode.
    for (int mode = 1; mode <= 2; ++mode)
        for (const QString& caption : ClockSwitchModeView(mode).RowCaptions)
            captions << TranslateText(caption);
    int widest = 0;
    for (const QString& caption : captions)
        widest = std::max(widest, fontMetrics().horizontalAdvance(caption));
    const int fieldWidth = 80;
    const int rowHeight = 22;
    // The 8 pixels keep a gap after the widest caption. For example, a widest caption of 100 gives
    // 123, so the column stays at 140; a caption of 150 gives 173.
    const int column = std::max(140, 15 + widest + 8);
    // The mode list is as wide as its longest entry needs.
    ClockSwitchModeComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int modeWidth = std::max(fieldWidth, ClockSwitchModeComboBox->sizeHint().width());
    // extra is how far every right edge moves out: enough for the shifted column, or for a mode
    // list that would end past x 220. For example, column 173 and a list 95 wide give max(33, 48)
    // = 48, so the frames become 278 wide and the window 288. With column 140 and width 80, extra
    // is 0.
    const int extra = std::max(column - 140, column + modeWidth - 220);

    AutoStartGroup->setGeometry(5, 10, 230 + extra, 55);
    AutoStartCheckBox->setGeometry(15, 15, 200 + extra, rowHeight);
    SynchronStartLabel->setGeometry(15, 40, column - 15, rowHeight);
    SynchronStartTimePicker->setGeometry(column, 40, fieldWidth, rowHeight);

    ClockSwitchGroup->setGeometry(5, 75, 230 + extra, 120);
    ClockSwitchModeLabel->setGeometry(15, 80, column - 15, rowHeight);
    ClockSwitchModeComboBox->setGeometry(column, 80, modeWidth, rowHeight);
    ClockSwitchLabel1->setGeometry(15, 110, column - 15, rowHeight);
    // The ON picker and the delay field share this spot, as do the OFF picker and the ON period
    // field on the next row. showClockSwitchMode makes at most one of each pair visible.
    ClockSwitchOnTimePicker->setGeometry(column, 110, fieldWidth, rowHeight);
    ClockSwitchDelayEdit->setGeometry(column, 110, fieldWidth, rowHeight);
    ClockSwitchLabel2->setGeometry(15, 140, column - 15, rowHeight);
    ClockSwitchOffTimePicker->setGeometry(column, 140, fieldWidth, rowHeight);
    ClockSwitchOnTimeEdit->setGeometry(column, 140, fieldWidth, rowHeight);
    ClockSwitchLabel3->setGeometry(15, 170, column - 15, rowHeight);
    ClockSwitchOffTimeEdit->setGeometry(column, 170, fieldWidth, rowHeight);

    DisplayGroup->setGeometry(5, 205, 230 + extra, 32);
    DisplayOffLabel->setGeometry(15, 210, column - 15, rowHeight);
    DisplayOffEdit->setGeometry(column, 210, fieldWidth, rowHeight);

    CancelButton->setGeometry(15, 250, fieldWidth, 26);
    UploadButton->setGeometry(column, 250, fieldWidth, 26);
    setFixedSize(240 + extra, 285);

    showClockSwitchMode(0);

    // Qt emits activated only for the user's own choice, so the setCurrentIndex call in
    // showClockSwitchMode does not call back into this slot.
    connect(ClockSwitchModeComboBox, &QComboBox::activated, this, &TModuleSettingsDialog::ClockSwitchModeComboBoxSelect);
    connect(UploadButton, &QPushButton::clicked, this, &TModuleSettingsDialog::UploadButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The port and byte order are kept for the upload, and EditRecent is emptied before any field text
// is set below.
void TModuleSettingsDialog::ChangeModuleSettings(TComPort ComPort, uint8_t ModuleByteOrder)
{
    ByteOrder = ModuleByteOrder;
    EditRecent.clear();
    SelectedComPort = ComPort;

    uint8_t result = 0;
    TModuleSettings read;
    CmdGetModuleSettings(SelectedComPort, read, result, ByteOrder);
    ShowErrorMessage(result, TranslateText(QStringLiteral("Settings have been read!")));
    // The dialog shows only what was read, and not to a program that was closed meanwhile.
    if (result != 0 || !ProgramEnd::MayAskUser())
        return;

    // A mode or time read from the module may be out of range. The times are cleaned here, and
    // showClockSwitchMode maps a mode above 2 to deactivated.
    Settings = WithTimesInRange(read);
    SynchronStartTimePicker->setTime(QTime(Settings.SynchronStartHour, Settings.SynchronStartMin, 0));
    ClockSwitchOnTimePicker->setTime(QTime(Settings.ClockSwitchOnHour, Settings.ClockSwitchOnMin, 0));
    ClockSwitchOffTimePicker->setTime(QTime(Settings.ClockSwitchOffHour, Settings.ClockSwitchOffMin, 0));
    ClockSwitchDelayEdit->setText(QString::number(Settings.ClockSwitchDelay));
    ClockSwitchOnTimeEdit->setText(QString::number(Settings.ClockSwitchOnTime));
    ClockSwitchOffTimeEdit->setText(QString::number(Settings.ClockSwitchOffTime));
    DisplayOffEdit->setText(QString::number(Settings.DisplayOffTime));
    AutoStartCheckBox->setChecked(Settings.EnableSynchronStart != 0);
    // The mode is set last, after the values, and it also decides the captions and which of the
    // filled controls are visible.
    showClockSwitchMode(Settings.ClockSwitchMode);

    exec();
}

// Runs the field's text through IntegerEditChange with the dialog's EditRecent. A non-negative
// result leaves the text as it is; a negative one rewrites the field with its magnitude, so -5
// becomes "5".
void TModuleSettingsDialog::IntegerChange(QLineEdit* Edit)
{
    const int32_t value = IntegerEditChange(Edit, EditRecent);
    if (value >= 0)
        return;
    // The one value whose magnitude does not fit is held at the largest that does; a text the check
    // would reject again must never be written here.
    const int64_t magnitude = std::min<int64_t>(-int64_t(value), std::numeric_limits<int32_t>::max());
    // setText emits textChanged, so IntegerChange runs once more, this time on the corrected
    // positive text.
    Edit->setText(QString::number(magnitude));
}

void TModuleSettingsDialog::ClockSwitchModeComboBoxSelect(int Index) { showClockSwitchMode(Index); }

// Serves both the user's choice and a mode read from the module. Any number other than 1 or 2
// selects row 0.
void TModuleSettingsDialog::showClockSwitchMode(int Mode)
{
    const TClockSwitchModeView view = ClockSwitchModeView(Mode);
    ClockSwitchModeComboBox->setCurrentIndex(view.ListIndex);
    ClockSwitchOnTimePicker->setVisible(view.ShowTimePickers);
    ClockSwitchOffTimePicker->setVisible(view.ShowTimePickers);
    ClockSwitchDelayEdit->setVisible(view.ShowPeriodFields);
    ClockSwitchOnTimeEdit->setVisible(view.ShowPeriodFields);
    ClockSwitchOffTimeEdit->setVisible(view.ShowPeriodFields);
    QLabel* labels[] = {ClockSwitchLabel1, ClockSwitchLabel2, ClockSwitchLabel3};
    // An empty caption stays empty instead of going through translation, so mode 1 leaves the
    // third row blank.
    for (int i = 0; i < 3; ++i)
        labels[i]->setText(view.RowCaptions[i].isEmpty() ? QString() : TranslateText(view.RowCaptions[i]));
}

// Takes every control as it stands, hidden ones included. Values of the modes not selected are
// therefore sent as well, and currentIndex gives -1 when the list has no selection.
TModuleSettingsEntries TModuleSettingsDialog::entries() const
{
    TModuleSettingsEntries e;
    e.SynchronStart = SynchronStartTimePicker->time();
    e.ClockSwitchOn = ClockSwitchOnTimePicker->time();
    e.ClockSwitchOff = ClockSwitchOffTimePicker->time();
    e.ClockSwitchDelay = ClockSwitchDelayEdit->text();
    e.ClockSwitchOnTime = ClockSwitchOnTimeEdit->text();
    e.ClockSwitchOffTime = ClockSwitchOffTimeEdit->text();
    e.DisplayOff = DisplayOffEdit->text();
    e.ClockSwitchMode = ClockSwitchModeComboBox->currentIndex();
    e.AutoStart = AutoStartCheckBox->isChecked();
    return e;
}

void TModuleSettingsDialog::UploadButtonClick()
{
    // The record comes from the controls at the moment of the click, not from the Settings read
    // when the dialog opened.
    const TModuleSettings edited = ModuleSettingsFromEntries(entries());
    uint8_t result = 0;
    {
        // The settings were the dialog's: closing it stops their transfer, which then shows nothing.
        const TExchangeWindow under(this);
        CmdSetModuleSettings(SelectedComPort, edited, result, ByteOrder);
    }
    // Reported after the block, so the TExchangeWindow has already been destroyed when the message
    // appears.
    ShowErrorMessage(result, TranslateText(QStringLiteral("Settings have been transferred!")));
}
