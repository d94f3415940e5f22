#include "ZEMT_RecentReadings.h"

#include "ExchangeBusy.h"
#include "IniFile.h"
#include "Prompt.h"
#include "ZEMT_Tools.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The unit's texts that are not captions of its form go through the global translate function.
QString TranslateText(const QString& Text) { return Translate(Text); }

// Caption of the connect button when no forwarding port is open; it is not translated.
const QString ConnectCaption = QStringLiteral("Connect");
const QString DisconnectCaption = QStringLiteral("Disconnect");

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A number in the regional format, its first "." standing for the decimal separator; 0 when the text
// is no number.
double regionalNumber(QString Text)
{
    ApplyDecimalSeparator(Text);
    double value = 0;
    return IniTextToFloat(Text, value) ? value : 0.0;
}

// One blank-ended field at the start of W: the number in the text before the blank less its last
// SuffixLength characters, the character just before the blank, and what follows the blank with its
// leading blanks removed. Without a blank the field, and every field after it, is missing. A field
// shorter than its suffix has no number (the count would be negative).
struct TGpsField {
    double Number = 0;
    QChar Last;
    bool HasLast = false;
    QString Rest;
};

TGpsField takeField(const QString& W, qsizetype SuffixLength)
{
    TGpsField f;
    const qsizetype blank = W.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return f;
    const qsizetype count = blank - SuffixLength;
    if (count > 0)
        f.Number = regionalNumber(W.left(count));
    if (blank > 0) {
        f.Last = W[blank - 1];
        f.HasLast = true;
    }
    f.Rest = TrimLeadingBlanks(W.mid(blank + 1));
    return f;
}

} // namespace

QString TrimLeadingBlanks(const QString& Text)
{
    qsizetype i = 0;
    while (i < Text.size() && Text[i] == QLatin1Char(' '))
        ++i;
    return Text.mid(i);
}

TGlobalPosition ParseGpsText(const QString& GpsText)
{
    TGlobalPosition position;
    QString w = TrimLeadingBlanks(GpsText);
    // Leading blanks do not make a position text something else: the test looks at the first character
    // after them, where the parsing starts too.
    if (w.isEmpty() || !isDigit(w[0])) {
        position.GPS_Status = 0;
        return position;
    }
    position.GPS_Status = 1;

    // Latitude and longitude: the number, then the degree sign and the hemisphere letter.
    const TGpsField latitude = takeField(w, 2);
    const bool south = latitude.HasLast && latitude.Last == QLatin1Char('S');
    position.NS_Indicator = south ? 'S' : 'N';
    position.Lattitude = south ? -latitude.Number : latitude.Number;

    const TGpsField longitude = takeField(latitude.Rest, 2);
    const bool west = longitude.HasLast && longitude.Last == QLatin1Char('W');
    position.EW_Indicator = west ? 'W' : 'E';
    position.Longitude = west ? -longitude.Number : longitude.Number;

    // Altitude: the number, then its unit letter, which also ends the deviation.
    const TGpsField altitude = takeField(longitude.Rest, 1);
    position.Altitude = altitude.Number;
    position.Unit_Indicator = altitude.HasLast ? altitude.Last.toLatin1() : 0;

    w = altitude.Rest;
    if (altitude.HasLast) {
        const qsizetype unit = w.indexOf(altitude.Last);
        if (unit > 0)
            position.Deviation = regionalNumber(w.left(unit));
    }
    return position;
}

QByteArray StringToPortBytes(const QString& Text, const QByteArray& LineEnd)
{
    QByteArray bytes;
    bytes.reserve(Text.size() + LineEnd.size());
    for (QChar c : Text)
        bytes.append(char(c.unicode() & 0xFF));
    bytes.append(LineEnd);
    return bytes;
}

namespace {

// The six lines of a reading in the order they are forwarded.
std::array<QByteArray, 6> readingLines(const TResultStrings& s)
{
    const QByteArray lf("\n");
    return {StringToPortBytes(s.DateString, lf), StringToPortBytes(s.TimeString, lf),
            StringToPortBytes(s.GpsString, lf),  StringToPortBytes(s.NameString, lf),
            StringToPortBytes(s.ValueString, lf), StringToPortBytes(s.ResultString, QByteArray("\n\r"))};
}

} // namespace

QByteArray ReadingsStreamBytes(const TResultStrings& Strings)
{
    QByteArray stream;
    for (const QByteArray& line : readingLines(Strings))
        stream += line;
    return stream;
}

void WriteReadingsToPort(TPortHandle OutputPort, const TResultStrings& Strings)
{
    if (OutputPort == InvalidPortHandle)
        return;
    for (const QByteArray& line : readingLines(Strings))
        (void)WritePort(OutputPort, reinterpret_cast<const uint8_t*>(line.constData()), size_t(line.size()));
}

bool ConfigureOutputPort(TPortHandle Port, int BaudRate)
{
    const std::string text = "baud=" + std::to_string(BaudRate)
                             + " parity=N data=8 stop=1 to=on xon=off odsr=off octs=off dtr=on rts=on idsr=off";
    TDeviceControl control;
    bool ok = GetPortDeviceControl(Port, control);
    ok = BuildDeviceControl(text, control) && SetPortDeviceControl(Port, control) && ok;
    ok = PurgePort(Port) && ok;
    return ok;
}

QString ReadingNameText(const TResultStrings& Strings, uint8_t ResultItem)
{
    if (ResultItem == riRecent)
        return Strings.NameString;
    return Strings.NameString + QStringLiteral(" (") + Strings.DateString + QStringLiteral(", ") + Strings.TimeString
           + QLatin1Char(')');
}

QStringList AvailableOutputPortNames()
{
    QStringList names;
    for (int n = 1; n <= 30; ++n) {
        const TPortHandle handle = OpenComPort(n);
        if (handle == InvalidPortHandle)
            continue;
        CloseComPort(handle);
        names << (n <= 9 ? QStringLiteral("COM%1").arg(n) : QStringLiteral("//./COM%1").arg(n));
    }
    return names;
}

int OutputPortNumber(const QString& Name)
{
    QStringView rest(Name);
    if (rest.startsWith(QLatin1String("//./")))
        rest = rest.mid(4);
    if (!rest.startsWith(QLatin1String("COM")))
        return 0;
    rest = rest.mid(3);
    if (rest.isEmpty() || rest.size() > 2)
        return 0;
    for (QChar c : rest)
        if (!isDigit(c))
            return 0;
    const int n = rest.toInt();
    return n >= 1 && n <= 30 ? n : 0;
}

void TPortComboBox::showPopup()
{
    emit dropDown();
    QComboBox::showPopup();
}

TRecentResultsWindow::TRecentResultsWindow(TGoogleMapsForm* MapForm, QWidget* parent)
    : QWidget(parent, Qt::Window), GoogleMapsForm(MapForm)
{
    FormCreate();
}

TRecentResultsWindow::~TRecentResultsWindow()
{
    // The forwarding port outlives closing and reopening the window; it ends with the window itself,
    // which lives as long as the program.
    if (OutputPort != InvalidPortHandle)
        CloseComPort(OutputPort);
}

void TRecentResultsWindow::FormCreate()
{
    setObjectName(QStringLiteral("RecentResultsWindow"));
    setWindowTitle(Trans.translate(QStringLiteral("Recent Readings")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102));
    setPalette(pal);
    setAutoFillBackground(true);

    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
        return c;
    };
    ComponentIndexComboBox = combo("ComponentIndexComboBox");
    ResultItemComboBox = combo("ResultItemComboBox");
    ResultIndexComboBox = combo("ResultIndexComboBox");

    ReadResultButton = new QPushButton(Trans.translate(QStringLiteral("UPDATE")), this);
    ReadResultButton->setObjectName(QStringLiteral("ReadResultButton"));
    ReadResultButton->setToolTip(Trans.translate(QStringLiteral("Read resullt from instrument")));
    // The button comes and goes; the controls around it keep their places.
    QSizePolicy keep = ReadResultButton->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ReadResultButton->setSizePolicy(keep);

    AutoCheckBox = new QCheckBox(Trans.translate(QStringLiteral("Auto")), this);
    AutoCheckBox->setObjectName(QStringLiteral("AutoCheckBox"));
    IntervalComboBox = new QComboBox(this);
    IntervalComboBox->setObjectName(QStringLiteral("IntervalComboBox"));
    for (const char* item : {"1 sec", "5 sec", "10 sec", "30 sec", "1 min", "15 min"})
        IntervalComboBox->addItem(Trans.translate(QString::fromLatin1(item)));
    IntervalComboBox->setCurrentIndex(0);
    IntervalTimer = new QTimer(this);
    IntervalTimer->setObjectName(QStringLiteral("IntervalTimer"));
    ViewMapCheckBox = new QCheckBox(Trans.translate(QStringLiteral("View Map")), this);
    ViewMapCheckBox->setObjectName(QStringLiteral("ViewMapCheckBox"));

    ResultFrame = new QFrame(this);
    ResultFrame->setObjectName(QStringLiteral("ResultFrame"));
    ResultFrame->setFrameShape(QFrame::Box);
    ResultFrame->setFrameShadow(QFrame::Sunken);
    auto label = [this](const char* name, const QString& text, int pixels, bool bold) {
        auto* l = new QLabel(text, ResultFrame);
        l->setObjectName(QString::fromLatin1(name));
        // Names and readings come from the module: shown as sent, never taken for markup.
        l->setTextFormat(Qt::PlainText);
        QFont f = l->font();
        f.setPixelSize(pixels);
        f.setBold(bold);
        l->setFont(f);
        l->setWordWrap(true);
        l->setMinimumHeight(QFontMetrics(f).height());
        return l;
    };
    NameLabel = label("NameLabel", QString(), 15, false);
    GpsLabel = label("GpsLabel", Trans.translate(QStringLiteral("GPS coordinates")), 13, false);
    ValueLabel = label("ValueLabel", QString(), 17, true);
    ResultLabel = label("ResultLabel", QString(), 20, true);

    ComPortComboBox = new TPortComboBox(this);
    ComPortComboBox->setObjectName(QStringLiteral("ComPortComboBox"));
    ComPortComboBox->setPlaceholderText(Trans.translate(QStringLiteral("Select COM")));
    ComPortComboBox->setMinimumContentsLength(10);
    ComPortComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ConnectButton = new QPushButton(ConnectCaption, this);
    ConnectButton->setObjectName(QStringLiteral("ConnectButton"));

    auto* left = new QVBoxLayout;
    left->addWidget(ComponentIndexComboBox);
    left->addWidget(ResultItemComboBox);
    left->addWidget(ResultIndexComboBox);
    left->addWidget(ReadResultButton);
    auto* autoRow = new QHBoxLayout;
    autoRow->addWidget(AutoCheckBox);
    autoRow->addWidget(IntervalComboBox, 1);
    left->addLayout(autoRow);
    left->addWidget(ViewMapCheckBox);
    left->addStretch(1);

    auto* labels = new QVBoxLayout(ResultFrame);
    labels->addWidget(NameLabel);
    labels->addWidget(GpsLabel);
    labels->addStretch(1);
    labels->addWidget(ValueLabel);
    labels->addWidget(ResultLabel);
    labels->addStretch(1);
    ResultFrame->setMinimumWidth(QFontMetrics(GpsLabel->font()).horizontalAdvance(QStringLiteral("GPS: 45.25000\u00b0N 9.50000\u00b0E 1234.5m 12.5m")) + 24);

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(ResultFrame, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ComPortComboBox);
    bottom->addWidget(ConnectButton);
    bottom->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(sizeHint().expandedTo(QSize(480, 250)));

    connect(ComponentIndexComboBox, &QComboBox::activated, this, &TRecentResultsWindow::SelectComponent);
    connect(ResultIndexComboBox, &QComboBox::activated, this, &TRecentResultsWindow::SelectResultIndex);
    connect(ReadResultButton, &QPushButton::clicked, this, &TRecentResultsWindow::UpdateRecentReadings);
    connect(AutoCheckBox, &QCheckBox::clicked, this, &TRecentResultsWindow::AutoCheckBoxClick);
    connect(IntervalTimer, &QTimer::timeout, this, &TRecentResultsWindow::IntervalTimerTimer);
    connect(ComPortComboBox, &TPortComboBox::dropDown, this, &TRecentResultsWindow::ComPortComboBoxDropDown);
    connect(ConnectButton, &QPushButton::clicked, this, &TRecentResultsWindow::ConnectButtonClick);
}

void TRecentResultsWindow::ShowRecentResultWindow(TComPort AccessedPort)
{
    // Opening it again while its scan runs (the scan lets the message loop run) only brings it forward.
    if (m_scanning) {
        raise();
        return;
    }
    // Opening it stops the automatic readings, also when the window is already on the screen (showing it
    // again then makes no show event).
    stopAuto();
    ComponentIndexComboBox->clear();
    ResultItemComboBox->clear();
    ResultIndexComboBox->clear();
    ReadResultButton->hide();
    NameLabel->setText(TranslateText(QStringLiteral("Load component information")));
    ValueLabel->clear();
    ResultLabel->clear();
    show();
    raise();
    repaint();

    // The identification and the scan hold the program's exchange flag: the scan lets the message loop
    // run, and no other exchange may start on the line meanwhile. (The main window, which opens this
    // window, already holds it for the whole call.)
    const TExchangeBusy exchange;
    // Closing the window ends the scan where it stands: it was for this window alone.
    const TExchangeWindow under(this);
    ComPort = AccessedPort;
    // A failed identification must not leave the previous instrument's record to drive the scan.
    ModuleID = TZEMT_ModuleID{};
    uint8_t result = 0;
    CmdGetModuleID(true, ComPort, ModuleID, result);
    GpsLabel->setText(ModuleID.SoftwareVersion >= 3 ? QString() : TranslateText(QStringLiteral("No GPS information")));

    // The scan: components with data records are listed; three failed requests in a row end it.
    struct ScanFlag {
        bool& flag;
        explicit ScanFlag(bool& f) : flag(f) { flag = true; }
        ~ScanFlag() { flag = false; }
    } scanning(m_scanning);
    ComponentCount = 0;
    int i = 0;
    int failures = 0;
    while (i < ModuleID.ComponentCount && i < MaxComponents && failures < 3) {
        TComponentInformation component;
        uint8_t componentResult = 0;
        CmdGetComponentInformation(ComPort, uint8_t(i), component, componentResult);
        if (componentResult != 0) {
            ++failures;
        } else {
            const QString name = CodePageStringToText(ModuleID.Language, component.ComponentName);
            if (component.ComponentDataRecordSize != 0) {
                ComponentIndexComboBox->addItem(name);
                ComponentIndexList[ComponentCount] = uint8_t(i);
                ++ComponentCount;
            }
            if (name != QStringLiteral("?")) {
                ValueLabel->setText(name);
                repaint();
            }
            ++i;
            failures = 0;
        }
        BlockingWait::CallHooks();
    }

    ComponentIndexComboBox->setCurrentIndex(ComponentCount > 0 ? 0 : -1);
    for (const char* item : {"Recent", "Average", "Minimum", "Maximum"})
        ResultItemComboBox->addItem(TranslateText(QString::fromLatin1(item)));
    ResultItemComboBox->setCurrentIndex(0);
    SelectedResultItem = riRecent;
    ResultIndexComboBox->addItem(TranslateText(QStringLiteral("Value 1")));
    ResultIndexComboBox->setCurrentIndex(0);
    // What a reading asks for follows what the lists now show, also before the user picks in them.
    SelectedComponent = ComponentCount > 0 ? ComponentIndexList[0] : 0;
    SelectedResultIndex = 0;
    NameLabel->setText(TranslateText(QStringLiteral("Select component")));
    ValueLabel->clear();
    ResultLabel->clear();
    repaint();
}

void TRecentResultsWindow::SelectComponent(int Index)
{
    if (Index < 0 || Index >= ComponentCount)
        return;
    SelectedComponent = ComponentIndexList[size_t(Index)];
    ResultIndexComboBox->clear();
    ResultIndexComboBox->addItem(TranslateText(QStringLiteral("Value 1")));
    ResultIndexComboBox->setCurrentIndex(0);
    SelectedResultIndex = 0;
    NameLabel->setText(TranslateText(QStringLiteral("Click UPDATE to get readings")));
    ValueLabel->clear();
    ResultLabel->clear();
    repaint();
    ReadResultButton->show();
}

void TRecentResultsWindow::SelectResultIndex(int Index)
{
    if (Index >= 0 && Index <= 255)
        SelectedResultIndex = uint8_t(Index);
}

void TRecentResultsWindow::UpdateRecentReadings() { GetRecentReadings(); }

void TRecentResultsWindow::GetRecentReadings()
{
    // While any exchange holds the line (this window's scan, a read-out, a command of the main window
    // that lets the message loop run), a reading would interleave its frames with that exchange's: the
    // reading waits for the next tick or click.
    const TExchangeBusy exchange;
    if (!exchange.Acquired())
        return;
    // Closing the window ends a reading that waits for its reply: nothing of it is shown any more. So does
    // unticking "Auto": "Auto" and its interval are the reading's own controls, which take the user's
    // input while the reading waits (a module that stopped answering would otherwise hold the program's
    // input for a whole reply time-out out of every interval, and the readings could not be stopped).
    TExchangeWindow under(this);
    const TExchangeControls controls([this](const QObject* Target) { return isAutoControl(Target); });
    struct Reading {
        TExchangeWindow*& running;
        ~Reading() { running = nullptr; }
    } reading{m_reading};
    m_reading = &under;

    int item = ResultItemComboBox->currentIndex();
    if (item < riRecent || item > riMaximum) {
        item = riRecent;
        if (ResultItemComboBox->count() > 0)
            ResultItemComboBox->setCurrentIndex(0);
    }
    SelectedResultItem = uint8_t(item);

    TResultStrings s;
    uint8_t valueCount = 0;
    uint8_t result = 0;
    CmdGetRecentReadings(ComPort, SelectedComponent, SelectedResultIndex, SelectedResultItem, s.NameString,
                         s.ValueString, s.ResultString, s.TimeString, s.DateString, s.GpsString, valueCount, result);
    // A reading cancelled (the program is ending, the window closed, "Auto" switched off) shows nothing,
    // on the map neither, and sends nothing on: the labels keep the last reading.
    if (result == TransferCancelled)
        return;
    if (result != 0) {
        // A failed request supplies no texts and no value count: the labels empty, the value list as the
        // user left it.
        s = TResultStrings{};
    } else {
        ResultIndexComboBox->clear();
        for (int k = 1; k <= valueCount; ++k)
            ResultIndexComboBox->addItem(TranslateText(QStringLiteral("Value")) + QLatin1Char(' ') + QString::number(k));
        if (SelectedResultIndex >= valueCount)
            SelectedResultIndex = 0;
        ResultIndexComboBox->setCurrentIndex(valueCount > 0 ? SelectedResultIndex : -1);
    }

    NameLabel->setText(ReadingNameText(s, SelectedResultItem));
    if (SelectedResultItem != riRecent && ModuleID.SoftwareVersion >= 2)
        GpsLabel->setText(TranslateText(QStringLiteral("GPS")) + QStringLiteral(": ") + s.GpsString);
    ValueLabel->setText(s.ValueString);
    ResultLabel->setText(s.ResultString);

    if (ViewMapCheckBox->isChecked() && GoogleMapsForm) {
        const TGlobalPosition position = ParseGpsText(s.GpsString);
        GoogleMapsForm->addValue(position.Lattitude, position.Longitude, s.NameString, s.ResultString);
        GoogleMapsForm->show();
    }

    WriteReadingsToPort(OutputPort, s);
}

void TRecentResultsWindow::AutoCheckBoxClick()
{
    if (!AutoCheckBox->isChecked()) {
        IntervalTimer->stop();
        // A reading that waits for its reply ends where it stands, as a close of the window ends it.
        if (m_reading)
            m_reading->Stop();
        return;
    }
    const int index = IntervalComboBox->currentIndex();
    // An interval of 0 would fire without pause and flood the instrument: no entry, no timer.
    if (index < 0 || index >= int(IntervalMilliseconds.size())) {
        IntervalTimer->stop();
        return;
    }
    IntervalTimer->setInterval(IntervalMilliseconds[size_t(index)]);
    IntervalTimer->start();
}

bool TRecentResultsWindow::isAutoControl(const QObject* Target) const
{
    if (!Target)
        return false;
    if (Target == windowHandle())
        return true;
    // The interval list drops its entries down in a window of their own.
    const QWidget* popup = IntervalComboBox->view()->window();
    if (popup != this && Target == popup->windowHandle())
        return true;
    for (const QObject* o = Target; o; o = o->parent())
        if (o == AutoCheckBox || o == IntervalComboBox)
            return true;
    return false;
}

void TRecentResultsWindow::IntervalTimerTimer()
{
    // No tick may start while a reading is still running (a message box of another window, say, runs
    // the message loop); and a reading that raises ends the automatic readings instead of raising again
    // on every tick.
    IntervalTimer->stop();
    try {
        GetRecentReadings();
    } catch (...) {
        AutoCheckBox->setChecked(false);
        throw;
    }
    if (AutoCheckBox->isChecked())
        IntervalTimer->start();
}

void TRecentResultsWindow::stopAuto()
{
    IntervalTimer->stop();
    AutoCheckBox->setChecked(false);
}

void TRecentResultsWindow::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        stopAuto();
    QWidget::showEvent(event);
}

void TRecentResultsWindow::closeEvent(QCloseEvent* event)
{
    stopAuto();
    QWidget::closeEvent(event);
}

void TRecentResultsWindow::ComPortComboBoxDropDown() { GetAvailableComPorts(); }

void TRecentResultsWindow::GetAvailableComPorts()
{
    ComPortComboBox->clear();
    ComPortComboBox->addItems(AvailableOutputPortNames());
}

void TRecentResultsWindow::ConnectButtonClick()
{
    if (ConnectButton->text() == ConnectCaption) {
        const int n = OutputPortNumber(ComPortComboBox->currentText());
        const TPortHandle handle = n > 0 ? OpenComPort(n) : InvalidPortHandle;
        if (handle == InvalidPortHandle) {
            ShowMessage(TranslateText(QStringLiteral("No access to COM Port")));
            return;
        }
        OutputPort = handle;
        ConfigureOutputPort(OutputPort, 115200);
        ShowMessage(TranslateText(QStringLiteral("COM Port selected")));
        ConnectButton->setText(DisconnectCaption);
    } else if (OutputPort != InvalidPortHandle) {
        CloseComPort(OutputPort);
        OutputPort = InvalidPortHandle;
        ShowMessage(TranslateText(QStringLiteral("COM Port wurde deaktiviert")));
        ConnectButton->setText(ConnectCaption);
    }
}
