#include "ZEMT_ZeitraumAuswahl.h"

#include "DateTimeFields.h"
#include "DayNumber.h"
#include "Format.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <algorithm>

namespace {

constexpr int Margin = 12;    // left, right and top of the client area
constexpr int PickerGap = 6;  // between the date and the time picker of a row
constexpr int LabelGap = 3;   // between a label and its pickers
constexpr int GroupGap = 12;  // between the two groups and before the check box
constexpr int ButtonWidth = 75;

// The form's font: Tahoma of 11 pixels where it was designed; Liberation Sans (metrics like Arial) here.
QFont formFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    return font;
}

// The date part of a date picker and the time part of a time picker as one moment.
TDateTime pickedMoment(const QDateEdit* Date, const QTimeEdit* Time)
{
    const QTime t = Time->time();
    return QDateToDayNumber(Date->date()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

TRealTime toRealTime(TDateTime Moment)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(Moment, year, month, day);
    DecodeTime(Moment, hour, minute, second, msec);
    TRealTime r;
    r.Sec = uint16_t(second);
    r.Min = uint16_t(minute);
    r.Hour = uint16_t(hour);
    r.Day = uint16_t(day);
    r.Month = uint16_t(month);
    r.Year = uint16_t(year);
    return r;
}

} // namespace

TPeriodSelectionForm::TPeriodSelectionForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PeriodSelectionForm"));
    setWindowTitle(Translator1.translate(QStringLiteral("Select period")));
    setFont(formFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(BackgroundRed, BackgroundGreen, BackgroundBlue));
    setPalette(pal);
    setAutoFillBackground(true);

    Label2 = new QLabel(Translator1.translate(QStringLiteral("Read data from")), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(Translator1.translate(QStringLiteral("Read data to")), this);
    Label3->setObjectName(QStringLiteral("Label3"));

    const QString dateFormat = FormatSettings().ShortDateFormat;
    auto datePicker = [&](const char* name) {
        auto* picker = new QDateEdit(this);
        picker->setObjectName(QString::fromLatin1(name));
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(dateFormat);
        return picker;
    };
    auto timePicker = [&](const char* name) {
        auto* picker = new QTimeEdit(this);
        picker->setObjectName(QString::fromLatin1(name));
        picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return picker;
    };
    DateFromPicker = datePicker("DateFromPicker");
    TimeFromPicker = timePicker("TimeFromPicker");
    DateToPicker = datePicker("DateToPicker");
    TimeToPicker = timePicker("TimeToPicker");
    // A click into a picker selects the part under it, so that a date or a time can be typed; a date
    // typed in full is taken as typed (29 February too, while the field still shows a year without one).
    for (QDateTimeEdit* picker : std::initializer_list<QDateTimeEdit*>{DateFromPicker, TimeFromPicker, DateToPicker,
                                                                        TimeToPicker})
        SelectPartOnClick(picker);
    for (QDateEdit* picker : {DateFromPicker, DateToPicker})
        TakeDatesAsTyped(picker);
    Label2->setBuddy(DateFromPicker);
    Label3->setBuddy(DateToPicker);

    AllDataCheckBox = new QCheckBox(Translator1.translate(QStringLiteral("Read all available data from instrument")), this);
    AllDataCheckBox->setObjectName(QStringLiteral("AllDataCheckBox"));
    AllDataCheckBox->setChecked(true);

    OKButton = new QPushButton(Translator1.translate(QStringLiteral("OK")), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(Translator1.translate(QStringLiteral("Cancel")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    layoutControls();
    Init();

    // Only the user's changes count: the pickers are connected once they hold their first values, and
    // a picker that reads its own text again (Enter, leaving it) changes nothing the user chose; the
    // moment of the dialog's making carries milliseconds the time picker does not show.
    for (QDateTimeEdit* picker : std::initializer_list<QDateTimeEdit*>{DateFromPicker, TimeFromPicker, DateToPicker,
                                                                        TimeToPicker})
        NoticeShownChanges(picker, this, [this] { ClearCompleteDataCheckBox(); });
}

void TPeriodSelectionForm::Init()
{
    const QDateTime now = DayNumberToQDateTime(Now());
    DateToPicker->setDate(now.date());
    TimeToPicker->setTime(now.time());
    DateFromPicker->setDate(QDate(2010, 1, 1));
    TimeFromPicker->setTime(QTime(0, 0, 0));
}

void TPeriodSelectionForm::layoutControls()
{
    // The time picker as wide as its widest text needs; the date picker takes the rest of the row.
    const int timeWidth = TimeFromPicker->sizeHint().width();
    // The designed width, unless the check box's text or a date needs more in the font, the date format
    // and the language at hand: a cut text would leave the user guessing what the box means or which
    // date he picked.
    const int width = std::max({int(ClientWidth), AllDataCheckBox->sizeHint().width() + 2 * Margin,
                                DateFromPicker->sizeHint().width() + PickerGap + timeWidth + 2 * Margin});
    const int innerWidth = width - 2 * Margin;
    const int pickerHeight = std::max(DateFromPicker->sizeHint().height(), TimeFromPicker->sizeHint().height());
    const int dateWidth = innerWidth - PickerGap - timeWidth;

    int y = Margin;
    auto group = [&](QLabel* label, QDateEdit* date, QTimeEdit* time) {
        label->setGeometry(Margin, y, innerWidth, label->sizeHint().height());
        y += label->height() + LabelGap;
        date->setGeometry(Margin, y, dateWidth, pickerHeight);
        time->setGeometry(Margin + dateWidth + PickerGap, y, timeWidth, pickerHeight);
        y += pickerHeight + GroupGap;
    };
    group(Label2, DateFromPicker, TimeFromPicker);
    group(Label3, DateToPicker, TimeToPicker);
    AllDataCheckBox->setGeometry(Margin, y, innerWidth, AllDataCheckBox->sizeHint().height());

    const int buttonWidth = std::max({ButtonWidth, OKButton->sizeHint().width(), CancelButton->sizeHint().width()});
    const int buttonHeight = OKButton->sizeHint().height();
    const int buttonTop = ClientHeight - Margin - buttonHeight;
    const int gap = innerWidth - 2 * buttonWidth;
    OKButton->setGeometry(Margin + gap / 3, buttonTop, buttonWidth, buttonHeight);
    CancelButton->setGeometry(width - Margin - gap / 3 - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    setFixedSize(width, ClientHeight);
}

void TPeriodSelectionForm::ClearCompleteDataCheckBox() { AllDataCheckBox->setChecked(false); }

bool TPeriodSelectionForm::GetTimePeriod(uint8_t& SelectedDataTransfer, TRealTime& StartTime, TRealTime& StopTime)
{
    AllDataCheckBox->setChecked(true);
    if (exec() != QDialog::Accepted)
        return false;

    const TDateTime start = pickedMoment(DateFromPicker, TimeFromPicker);
    const TDateTime stop = pickedMoment(DateToPicker, TimeToPicker);
    const bool usable = stop > start;
    if (usable) {
        StartTime = toRealTime(start);
        StopTime = toRealTime(stop);
    }
    SelectedDataTransfer = AllDataCheckBox->isChecked() ? TransferAllData : TransferPeriod;
    return usable;
}
