#include "TZemtDataMainWindow.h"

#include "Application.h"
#include "DayNumber.h"
#include "ExchangeBusy.h"
#include "Format.h"
#include "LanguageFile.h"
#include "ModuleSettingsUnit.h"
#include "ProgramEnd.h"
#include "Prompt.h"
#include "SpeedButtonGlyphs.h"
#include "TGammaCalibrationForm.h"
#include "TDiagramForm.h"
#include "USerialFunctions.h"
#include "WholeFile.h"
#include "ZEMT_Access.h"
#include "ZEMT_DataManagement.h"
#include "ZEMT_Errors.h"
#include "ZEMT_RecentReadings.h"
#include "ZEMT_StartSamplingDialog.h"
#include "ZEMT_Tools.h"
#include "ZEMT_ZeitraumAuswahl.h"
#include "styleconfig.h"
#include "tGRAFIK_Config.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QToolButton>
#include <cerrno>

Q_LOGGING_CATEGORY(lcMainWindow, "zemt.mainwindow")

namespace {

constexpr int Margin = 5;     // around the column and between its groups
constexpr int ButtonGap = 3;  // between the buttons of a row, and between rows
constexpr int ButtonSize = 40;
constexpr int ColumnWidth = 83; // the port list, the boxes, the memo and the language list
constexpr int MemoHeight = 120;

// Result codes of saving a data file: the file could not be written; the user declined to overwrite
// (no message).
constexpr uint8_t ErrUnableToSave = 19;
constexpr uint8_t SaveDeclined = 15;

QColor background() { return QColor(TZemtDataMainWindow::BackgroundRed, TZemtDataMainWindow::BackgroundGreen,
                                     TZemtDataMainWindow::BackgroundBlue); }

// The form's font: Tahoma of 10 pixels where it was designed; Liberation Sans (metrics like Arial) here.
QFont formFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(10);
    return font;
}

// The COM number of a port element's device name ("\\.\COM7", or plainly "COM7"); 0 for any other.
int ComNumberOfDevice(const QString& Device)
{
    QStringView rest(Device);
    if (rest.startsWith(QLatin1String("\\\\.\\")))
        rest = rest.mid(4);
    if (!rest.startsWith(QLatin1String("COM")))
        return 0;
    rest = rest.mid(3);
    if (rest.isEmpty() || rest.size() > 2)
        return 0;
    for (QChar c : rest)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    const int n = rest.toInt();
    return n >= 1 && n <= 30 ? n : 0;
}

// The extension as the data file rules see it: from the last dot of the file's name on.
QString ExtensionOf(const QString& FileName)
{
    const QString name = QFileInfo(FileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// Copies Source over Target whole or not at all: the copy goes to a temporary file beside Target and
// replaces Target only once every byte is written, so a failure leaves an existing Target as it was; the
// result says why.
TWholeFileResult CopyFileWhole(const QString& Source, const QString& Target)
{
    QFile source(Source);
    if (!source.open(QIODevice::ReadOnly))
        return {false, source.errorString()};
    TWholeFileWriter target(Target);
    if (!target.Open())
        return target.Result();
    for (;;) {
        const QByteArray chunk = source.read(64 * 1024);
        if (source.error() != QFileDevice::NoError) {
            target.Discard();
            return {false, source.errorString()};
        }
        if (chunk.isEmpty())
            break;
        if (!target.Write(chunk))
            return target.Result();
    }
    target.Commit();
    return target.Result();
}

// The folder of a chosen file with its trailing delimiter, as the file dialogs' setting keeps it.
QString FolderWithDelimiter(const QString& FileName)
{
    return QFileInfo(FileName).absolutePath() + QLatin1Char('/');
}

} // namespace

void TDropDownComboBox::showPopup()
{
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

TZemtDataMainWindow::TZemtDataMainWindow(const TMainWindowStart& Start, QWidget* parent)
    : QWidget(parent), m_start(Start)
{
    // The program starts.
    ProgramEnd::Reset();
    setObjectName(QStringLiteral("ZemtDataMainWindow"));
    setFont(formFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background());
    setPalette(pal);
    setAutoFillBackground(true);
    buildControls();
    InitMainWindow();
}

TZemtDataMainWindow::~TZemtDataMainWindow() = default;

// ---- controls

QToolButton* TZemtDataMainWindow::speedButton(const char* name)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(ButtonSize, ButtonSize);
    b->setIconSize(QSize(28, 28));
    b->setEnabled(false); // until something is plugged in
    return b;
}

void TZemtDataMainWindow::buildControls()
{
    ComPortComboBox = new TDropDownComboBox(this);
    ComPortComboBox->setObjectName(QStringLiteral("ComPortComboBox"));
    ComPortComboBox->OnDropDown = [this] { GetComPortList(); };
    m_hints.insert(ComPortComboBox, QStringLiteral("Select COM port"));

    RS485CheckBox = new QCheckBox(this);
    RS485CheckBox->setObjectName(QStringLiteral("RS485CheckBox"));
    m_captions.insert(RS485CheckBox, QStringLiteral("RS485 BUS"));

    ConnectButton = speedButton("ConnectButton");
    ConnectButton->setIcon(StyleGlyph(this, QStyle::SP_DialogApplyButton));
    m_hints.insert(ConnectButton, QStringLiteral("Connect instrument to port"));
    m_hints.insert(this, QStringLiteral("Connect instrument to port"));
    DisconnectButton = speedButton("DisconnectButton");
    DisconnectButton->setIcon(StyleGlyph(this, QStyle::SP_BrowserStop));
    m_hints.insert(DisconnectButton, QStringLiteral("Disconnect instrument from port"));

    CardReaderCheckBox = new QCheckBox(this);
    CardReaderCheckBox->setObjectName(QStringLiteral("CardReaderCheckBox"));
    m_captions.insert(CardReaderCheckBox, QStringLiteral("Card Reader"));
    m_hints.insert(CardReaderCheckBox, QStringLiteral("Enable high speed access (must be enabled on the instrument too)"));
    connect(CardReaderCheckBox, &QCheckBox::clicked, this, &TZemtDataMainWindow::CardReaderCheckBoxClick);

    DeviceMemo = new QPlainTextEdit(this);
    DeviceMemo->setObjectName(QStringLiteral("DeviceMemo"));
    DeviceMemo->setReadOnly(true);
    DeviceMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    DeviceMemo->setPlainText(QStringLiteral("No \nconnection"));

    StartButton = speedButton("StartButton");
    StartButton->setIcon(StyleGlyph(this, QStyle::SP_MediaPlay));
    m_hints.insert(StartButton, QStringLiteral("Start sampling"));
    StopButton = speedButton("StopButton");
    StopButton->setIcon(StyleGlyph(this, QStyle::SP_MediaStop));
    m_hints.insert(StopButton, QStringLiteral("Stop sampling"));
    ResultButton = speedButton("ResultButton");
    ResultButton->setIcon(MeterGlyph());
    m_hints.insert(ResultButton, QStringLiteral("Recent readings"));
    LoadButton = speedButton("LoadButton");
    LoadButton->setIcon(StyleGlyph(this, QStyle::SP_ArrowDown));
    m_hints.insert(LoadButton, QStringLiteral("Load data from memory card"));
    ClockButton = speedButton("ClockButton");
    ClockButton->setIcon(ClockGlyph());
    m_hints.insert(ClockButton, QStringLiteral("Set clock to PC time"));
    SetupButton = speedButton("SetupButton");
    SetupButton->setIcon(GearGlyph());
    m_hints.insert(SetupButton, QStringLiteral("Instrument setup"));
    ClearButton = speedButton("ClearButton");
    ClearButton->setIcon(MemoryCardGlyph(true));
    m_hints.insert(ClearButton, QStringLiteral("Clear memory card"));
    ResetButton = speedButton("ResetButton");
    ResetButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_captions.insert(ResetButton, QStringLiteral("RESET"));
    m_hints.insert(ResetButton, QStringLiteral("Reset memory card"));
    OpenButton = speedButton("OpenButton");
    OpenButton->setIcon(StyleGlyph(this, QStyle::SP_DialogOpenButton));
    m_hints.insert(OpenButton, QStringLiteral("Open data file"));
    LoadingButton = speedButton("LoadingButton");
    LoadingButton->setIcon(StyleGlyph(this, QStyle::SP_BrowserReload));
    LoadingButton->hide();
    SaveButton = speedButton("SaveButton");
    SaveButton->setIcon(StyleGlyph(this, QStyle::SP_DialogSaveButton));
    m_hints.insert(SaveButton, QStringLiteral("Save data file"));

    CultureBox1 = new QComboBox(this);
    CultureBox1->setObjectName(QStringLiteral("CultureBox1"));
    connect(CultureBox1, &QComboBox::activated, this, &TZemtDataMainWindow::CultureBox1Select);

    PlugIn(ConnectButton, [this] { ConnectInstrument(); });
    PlugIn(DisconnectButton, [this] { DisconnectInstrument(); });
    PlugIn(StartButton, [this] { StartSampling(); });
    PlugIn(StopButton, [this] { StopSampling(); });
    PlugIn(ClockButton, [this] { SetRealTimeClock(); });
    PlugIn(ClearButton, [this] { ClearData(); });
    PlugIn(ResetButton, [this] { ResetMMC(); });
    PlugIn(SetupButton, [this] { SetupButtonClick(); });
    PlugIn(ResultButton, [this] { GetResult(); });
    PlugIn(LoadButton, [this] { LoadDataFromCard(); });
    PlugIn(OpenButton, [this] { OpenDataFile(); });
    PlugIn(SaveButton, [this] { SaveDataFile(); });
    DataFileReader = LoadDataFile;
}

void TZemtDataMainWindow::layoutControls()
{
    const int comboHeight = ComPortComboBox->sizeHint().height();
    ComPortComboBox->setGeometry(Margin, Margin, ColumnWidth, comboHeight);
    int y = Margin + comboHeight + Margin;
    RS485CheckBox->setGeometry(Margin, y, ColumnWidth, RS485CheckBox->sizeHint().height());
    y += RS485CheckBox->height() + Margin;
    ConnectButton->move(Margin, y);
    DisconnectButton->move(Margin + ButtonSize + ButtonGap, y);
    y += ButtonSize + Margin;
    CardReaderCheckBox->setGeometry(Margin, y, ColumnWidth, CardReaderCheckBox->sizeHint().height());
    y += CardReaderCheckBox->height() + Margin;
    DeviceMemo->setGeometry(Margin, y, ColumnWidth, MemoHeight);
    y += MemoHeight + Margin;
    const std::pair<QToolButton*, QToolButton*> rows[] = {
        {StartButton, StopButton}, {ResultButton, LoadButton}, {ClockButton, SetupButton},
        {ClearButton, ResetButton}, {OpenButton, SaveButton}};
    bool first = true;
    for (auto [left, right] : rows) {
        if (!first)
            y += ButtonSize + ButtonGap;
        first = false;
        left->move(Margin, y);
        right->move(Margin + ButtonSize + ButtonGap, y);
    }
    LoadingButton->move(OpenButton->pos());
    const int openBottom = OpenButton->y() + ButtonSize;
    const int cultureHeight = CultureBox1->sizeHint().height();
    CultureBox1->setGeometry(Margin, openBottom + Margin, ColumnWidth, cultureHeight);
    setFixedSize(ColumnWidth + 2 * Margin, openBottom + cultureHeight - ComPortComboBox->y() + 15);
}

void TZemtDataMainWindow::retranslate()
{
    for (auto it = m_hints.cbegin(); it != m_hints.cend(); ++it)
        it.key()->setToolTip(Trans.translate(it.value()));
    for (auto it = m_captions.cbegin(); it != m_captions.cend(); ++it) {
        const QString text = Trans.translate(it.value());
        if (auto* check = qobject_cast<QCheckBox*>(it.key()))
            check->setText(text);
        else if (auto* button = qobject_cast<QToolButton*>(it.key()))
            button->setText(text);
    }
}

void TZemtDataMainWindow::fillCultureBox()
{
    CultureBox1->clear();
    if (Localizer* localizer = Localizer::shared()) {
        CultureBox1->addItems(localizer->cultures());
        CultureBox1->setCurrentIndex(localizer->currentCultureIndex());
    }
}

void TZemtDataMainWindow::CultureBox1Select(int Index)
{
    if (Localizer* localizer = Localizer::shared())
        localizer->setCurrentCultureIndex(Index);
    retranslate();
    setWindowTitle(Trans.translate(QStringLiteral("tGrafik v%0:s")).replace(QStringLiteral("%0:s"), GetSoftwareVersionText()));
}

// ---- buttons

void TZemtDataMainWindow::PlugIn(QToolButton* Button, std::function<void()> Handler)
{
    const bool first = !m_handlers.contains(Button);
    m_handlers.insert(Button, std::move(Handler));
    if (first)
        connect(Button, &QToolButton::clicked, this, [this, Button] {
            if (auto handler = m_handlers.value(Button))
                handler();
        });
    UpdateButtons();
}

bool TZemtDataMainWindow::IsPluggedIn(const QToolButton* Button) const { return m_handlers.contains(Button); }

void TZemtDataMainWindow::setButtonState(QToolButton* Button, bool Wanted)
{
    Button->setEnabled(Wanted && IsPluggedIn(Button));
}

bool TZemtDataMainWindow::Connected() const { return GetComPort().Bridge != 0; }

void TZemtDataMainWindow::UpdateButtons()
{
    if (!SaveButton)
        return; // still being built
    const bool connected = Connected();
    // The connect button goes off once connected; the focus it held would move on to the disconnect button
    // beside it, where a second Space (a key typed twice) would drop the connection just made. It goes to
    // the memo, which shows the connected module and does nothing on a key.
    if (connected && focusWidget() == ConnectButton)
        DeviceMemo->setFocus(Qt::OtherFocusReason);
    for (QToolButton* b : {StartButton, StopButton, ClockButton, SetupButton, ClearButton, ResetButton, ResultButton,
                           LoadButton, DisconnectButton})
        setButtonState(b, connected);
    // A window that does not exist leaves its button off.
    if (!StartSamplingDialog)
        StartButton->setEnabled(false);
    if (!ModuleSettingsDialog)
        SetupButton->setEnabled(false);
    if (!RecentResultsWindow)
        ResultButton->setEnabled(false);
    if (!PeriodSelectionForm)
        LoadButton->setEnabled(false);
    setButtonState(ConnectButton, !connected);
    ComPortComboBox->setEnabled(!connected);
    setButtonState(SaveButton, TempDataFileValid);
    setButtonState(OpenButton, true);
    setButtonState(LoadingButton, true);
    RS485CheckBox->setEnabled(true);
    CardReaderCheckBox->setEnabled(true);
    CultureBox1->setEnabled(true);
}

// ---- start-up and close

void TZemtDataMainWindow::InitMainWindow()
{
    TComPort port = GetComPort();
    InitComPortRecord(port);
    SetComPort(port);

    FillComPortList();
    ComPortComboBox->setCurrentIndex(-1);

    ProgramDirectory = QDir::currentPath();
    TempDataFileValid = false;
    PresetFileName.clear();
    TrackList = nullptr;

    setFileDialogFolder();

    fillCultureBox();
    try {
        readLanguage();
    } catch (const std::exception& e) {
        // Shown as the application shows failures; the window is set up all the same, in the
        // localizer's own culture.
        ShowException(e);
    }
    retranslate();

    layoutControls();
    UpdateButtons();
    setWindowTitle(Trans.translate(QStringLiteral("tGrafik v%0:s")).replace(QStringLiteral("%0:s"), GetSoftwareVersionText()));
}

void TZemtDataMainWindow::setFileDialogFolder()
{
    if (!DMStyleConfig)
        return;
    FileDialogFolder = DMStyleConfig->getGlobalSettings(QStringLiteral("exportdir-tgb"));
    if (!FileDialogFolder.isEmpty())
        return;
    // The folder "export" beside the configuration folder.
    const QString config = DMStyleConfig->GetConfigPath();
    if (config.isEmpty())
        return;
    const QString folder = config.left(config.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("export");
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
    FileDialogFolder = folder;
}

void TZemtDataMainWindow::readLanguage()
{
    if (m_start.ConfigDirectory.isEmpty())
        return;
    const std::optional<int> index = ReadLanguageFile(QDir(m_start.ConfigDirectory).filePath(QStringLiteral("lang")));
    if (!index)
        return;
    if (Localizer* localizer = Localizer::shared()) {
        localizer->setCurrentCultureIndex(*index);
        CultureBox1->setCurrentIndex(localizer->currentCultureIndex());
    }
    // The port of the instruments that come with the program.
    const QString first = Trans.translate(QStringLiteral("COM1"));
    ComPortComboBox->addItem(first);
    ComPortComboBox->setCurrentIndex(ComPortComboBox->findText(first));
}

void TZemtDataMainWindow::FormShow()
{
    const QStringList& p = m_start.Parameters;
    for (qsizetype i = 0; i + 1 < p.size(); ++i)
        if (p[i] == QLatin1String("--load"))
            LoadDataFileByName(p[i + 1]);
}

void TZemtDataMainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && !m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TZemtDataMainWindow::FormClose()
{
    if (m_start.ConfigDirectory.isEmpty() || !Localizer::shared())
        return;
    const QString path = QDir(m_start.ConfigDirectory).filePath(QStringLiteral("lang"));
    const TWholeFileResult written = WriteLanguageFile(path, Localizer::shared()->currentCultureIndex());
    if (!written)
        qCWarning(lcMainWindow) << "The language file could not be written:" << path << written.Reason;
}

void TZemtDataMainWindow::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
    EndProgram();
}

void TZemtDataMainWindow::EndProgram()
{
    // The other windows go first: a recent readings window on Auto stops its readings when it closes,
    // and no window is left to disconnect the instrument from.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
    // A close that came while an exchange let the message loop run (between its frames, or while it
    // waited for a reply) cancels the exchange, so that it ends at once, however long its line would stay
    // silent, and shows nothing more; the program's loop ends once the exchange's handler has returned.
    // The route is not pulled from under the exchange: the program closes it once the loop has ended
    // (TVisualisationProgram::Exec), with this window gone. Without a running loop (a test driving the
    // window) nothing ends.
    ProgramEnd::Request();
}

void TZemtDataMainWindow::ShowSoftwareVersion()
{
    ShowMessage(Trans.translate(QStringLiteral("tGRAFIK ")) + GetSoftwareVersionText());
}

void TZemtDataMainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && !childAt(event->position().toPoint()))
        ShowSoftwareVersion();
}

// ---- ports and connection

void TZemtDataMainWindow::GetComPortList() { FillComPortList(); }

void TZemtDataMainWindow::FillComPortList()
{
    const QString chosen = ComPortComboBox->currentText();
    ComPortComboBox->clear();
    list = CommonSerialFunctions::GetAvailableComPorts();
    for (const ComPortElement& element : list)
        ComPortComboBox->addItem(element.getDescription());
    // The entry chosen before stays chosen while the list still offers it.
    ComPortComboBox->setCurrentIndex(chosen.isEmpty() ? -1 : ComPortComboBox->findText(chosen));
}

void TZemtDataMainWindow::InitComPortRecord(TComPort& Port)
{
    Port.Handle = InvalidPortHandle;
    Port.ReadTotalTimeOut = InitialReadTimeOut;
    Port.Bridge = 0;
    Port.BaudRate = 9600;
}

TInstrumentRoute TZemtDataMainWindow::route()
{
    TInstrumentRoute r;
    r.TcpIpDialog = TcpIpDialog;
    r.ZigBeePanel = ZigBeePanel;
    r.ModemPanel = ModemConnectionPanel;
    r.ReadTimeOut = ClosedReadTimeOut;
    r.ForgetBusFirst = false; // a cancelled bus question keeps the bus settings the record has
    r.ProgramDirectory = ProgramDirectory;
    r.ModemSettleTime = ModemSettleTime;
    r.ModemTimings = ModemTimings;
    r.Texts.TcpIpLine = Trans.translate(QStringLiteral("TCP-IP")) + QStringLiteral("->");
    r.Texts.ModemLine = Trans.translate(QStringLiteral("MODEM")) + QStringLiteral("->");
    r.Texts.ZigBeeLine = Trans.translate(QStringLiteral("ZigBee")) + QStringLiteral("->");
    r.Texts.NoConnection = Trans.translate(QStringLiteral("No connection"));
    r.Texts.SerialNumberPrefix = Trans.translate(QStringLiteral("SN: "));
    r.Texts.BusCaption = Trans.translate(r.Texts.BusCaption);
    r.Texts.BusPrompt = Trans.translate(r.Texts.BusPrompt);
    r.Texts.UniversalKeyWarning = Trans.translate(r.Texts.UniversalKeyWarning);
    r.AddMemoLine = [this](const QString& Line) { addMemoLine(Line); };
    r.ClearMemo = [this] { DeviceMemo->clear(); };
    r.Repaint = [this] { repaint(); };
    return r;
}

void TZemtDataMainWindow::addMemoLine(const QString& Line) { DeviceMemo->appendPlainText(Line); }

uint8_t TZemtDataMainWindow::SelectBusAddress(bool UseBus, TComPort& Port) { return route().SelectBusAddress(UseBus, Port); }

void TZemtDataMainWindow::OpenInstrumentConnection(const QString& EntryText, TComPort& Port)
{
    // An entry that names no element (none chosen yet) is a port that does not open: the road reports
    // it and ends closed.
    const ComPortElement element = FindComPortElement(list, EntryText);
    TRouteEntry entry;
    entry.InstrumentServer = element.getType() == ET_TCPIP;
    entry.ComNumber = element.getType() == ET_COM ? ComNumberOfDevice(element.getElement()) : 0;
    entry.PortLine = element.getDescription() + QStringLiteral(" ->");
    ConnectedModuleID = TZEMT_ModuleID{};
    TZEMT_ModuleID identified;
    if (route().Open(entry, RS485CheckBox->isChecked(), Port, identified) == 0 && Port.Bridge != 0)
        ConnectedModuleID = identified;
}

void TZemtDataMainWindow::CloseInstrumentConnection(TComPort& Port)
{
    route().Close(Port);
    ConnectedModuleID = TZEMT_ModuleID{};
}

void TZemtDataMainWindow::ConnectInstrument()
{
    // The modem probe lets the message loop run: a second click must not start a second attempt.
    TExchangeBusy busy;
    if (!busy.Acquired())
        return;
    TComPort port = GetComPort();
    try {
        OpenInstrumentConnection(ComPortComboBox->currentText(), port);
    } catch (...) {
        // A lost instrument server ends the attempt with the route closed; the window must allow the next.
        ConnectedModuleID = TZEMT_ModuleID{};
        SetComPort(port);
        UpdateButtons();
        throw;
    }
    SetComPort(port);
    UpdateButtons();
}

void TZemtDataMainWindow::DisconnectInstrument()
{
    TExchangeBusy busy;
    if (!busy.Acquired())
        return;
    TComPort port = GetComPort();
    CloseInstrumentConnection(port);
    SetComPort(port);
    UpdateButtons();
}

void TZemtDataMainWindow::CardReaderCheckBoxClick()
{
    TComPort port = GetComPort();
    port.BaudRate = CardReaderCheckBox->isChecked() ? 115200 : 9600;
    SetComPort(port);
}

// ---- instrument commands

void TZemtDataMainWindow::command(const std::function<void()>& Exchange)
{
    TExchangeBusy busy;
    if (!busy.Acquired() || !Connected())
        return;
    Exchange();
}

void TZemtDataMainWindow::StartSampling()
{
    command([this] {
        if (!StartSamplingDialog)
            return;
        QString name;
        uint8_t code = 0;
        StartSamplingDialog->StartSampling(GetComPort(), name, code);
        ShowErrorMessage(code, Trans.translate(QStringLiteral("Cycle")) + QStringLiteral(" \"") + name
                                   + QStringLiteral("\" ") + Trans.translate(QStringLiteral("started")));
    });
}

void TZemtDataMainWindow::StopSampling()
{
    command([this] {
        uint8_t code = 0;
        CmdStopSampling(GetComPort(), code);
        ShowErrorMessage(code, Trans.translate(QStringLiteral("Cycle stopped")));
    });
}

void TZemtDataMainWindow::SetRealTimeClock()
{
    command([this] {
        const TDateTime now = Now();
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
        DecodeDate(now, year, month, day);
        DecodeTime(now, hour, minute, second, msec);
        // The module's own byte order: the year is a 16-bit word in it.
        const uint8_t code = CmdSetRealTimeClock(GetComPort(), ConnectedModuleID.ByteOrder, uint8_t(second),
                                                 uint8_t(minute), uint8_t(hour), uint8_t(day), uint8_t(month),
                                                 uint16_t(year));
        ShowErrorMessage(code, Trans.translate(QStringLiteral("Clock set to:")) + QLatin1Char(' ') + TimeToStr(now));
    });
}

void TZemtDataMainWindow::ClearData()
{
    command([this] {
        if (Prompts().messageBox(Trans.translate(QStringLiteral("Clear card memory")),
                                 Trans.translate(QStringLiteral("You really want to clear data?")), PromptKind::Warning,
                                 pbYes | pbNo | pbDefaultNo)
            != pbYes)
            return;
        uint8_t code = 0;
        CmdClearData(GetComPort(), code);
        ShowErrorMessage(code, Trans.translate(QStringLiteral("Card memory cleared!")));
    });
}

void TZemtDataMainWindow::ResetMMC()
{
    command([this] {
        if (Prompts().messageBox(Trans.translate(QStringLiteral("Reset MMC")),
                                 Trans.translate(QStringLiteral("You really want to reset MMC?")), PromptKind::Warning,
                                 pbYes | pbNo | pbDefaultNo)
            != pbYes)
            return;
        uint8_t code = 0;
        CmdResetMemoryCard(GetComPort(), code);
        ShowErrorMessage(code, Trans.translate(QStringLiteral("MMC reset done!")));
    });
}

void TZemtDataMainWindow::SetupButtonClick()
{
    command([this] {
        if (ModuleSettingsDialog)
            ModuleSettingsDialog->ChangeModuleSettings(GetComPort(), ConnectedModuleID.ByteOrder);
    });
}

void TZemtDataMainWindow::GetResult()
{
    command([this] {
        if (RecentResultsWindow)
            RecentResultsWindow->ShowRecentResultWindow(GetComPort());
    });
}

// ---- data files

QString TZemtDataMainWindow::DataFolder() const { return AppConfig ? AppConfig->DataDirectory() : QString(); }

uint8_t TZemtDataMainWindow::readDataFile(const QString& Folder, const QString& FileName,
                                          PComponentInformation Reference, TZEMT_Configuration& Configuration)
{
    // The reader releases the list shown now before it reads anything. The diagram (and the map it
    // draws) must hold nothing of that list by then; the new list reaches them once the reader returns.
    if (DiagramForm)
        DiagramForm->ForgetTrackList();
    return DataFileReader(Folder, FileName, Reference, Configuration, TrackList);
}

void TZemtDataMainWindow::LoadDataFromCard()
{
    // The download lets the message loop run: no second exchange may start meanwhile.
    TExchangeBusy busy;
    if (!busy.Acquired())
        return;
    RegisterApplyNewConfig();
    if (!Connected() || !PeriodSelectionForm)
        return;

    const QString folder = DataFolder();
    // What the temporary data file of the last read-out is offered as, for a download that leaves it.
    const bool shownValid = TempDataFileValid;
    const QString shownPreset = PresetFileName;
    TempDataFileValid = false;
    PresetFileName.clear();

    uint8_t selectedDataTransfer = TransferAllData;
    TRealTime start, stop;
    if (!PeriodSelectionForm->GetTimePeriod(selectedDataTransfer, start, stop))
        return;

    // A download that does not replace the temporary data file leaves it to the diagram that shows it,
    // under the name proposed for it, offered for saving as before.
    auto keepShownFile = [&] {
        TempDataFileValid = shownValid;
        PresetFileName = shownPreset;
        UpdateButtons();
    };
    uint8_t code = 0;
    uint8_t loaded = 0;
    try {
        // The temporary data file may be replaced from here on: until it holds a read-out's tracks again
        // it must not be offered for saving.
        UpdateButtons();
        // A data folder that was never used (a fresh configuration) is made.
        if (!folder.isEmpty())
            QDir().mkpath(folder);
        if (!QDir::setCurrent(folder))
            throw EInOutError(QStringLiteral("I/O error: cannot change to folder %1").arg(folder));
        loaded = CmdLoadDataFromCard(m_tempDataFile, folder, GetComPort(), selectedDataTransfer, start, stop, code);
    } catch (const EInOutError&) {
        // Shown by the application's handler, as every failure to write is.
        keepShownFile();
        throw;
    }
    if (code == ErrUnableToSave) {
        keepShownFile();
        const QString file =
            m_tempDataFile.Path().isEmpty() ? QDir(folder).filePath(TempDataFileName) : m_tempDataFile.Path();
        ShowFileErrorMessage(code, file, m_tempDataFile.Failure());
        return;
    }
    // A read-out cancelled because the program is ending shows nothing more: no diagram, no message. (One
    // stopped by the user, also by closing the communication window, shows what it read.)
    if (code == TransferCancelled || ProgramEnd::Requested())
        return;
    if (loaded == 1) {
        // A download that wrote a file the reader cannot read delivered nothing: the user is told that
        // rather than of a successful transfer.
        const uint8_t readCode =
            readDataFile(folder, QFileInfo(m_tempDataFile.Path()).fileName(), nullptr, ModuleConfiguration);
        if (code == 0)
            code = readCode;
        // The reader released the list shown before: the diagram's caption must not go on naming what
        // it no longer shows.
        if (!TrackList && DiagramForm)
            DiagramForm->setWindowTitle(QString());
        TDateTime first = 0, last = 0;
        if (TrackList && GetTracksTimeRange(TrackList, first, last)) {
            const TZEMT_ModuleInfo& info = ModuleConfiguration.ZEMT_ModuleInfo;
            const QString number = QString::number(ModuleConfiguration.ZEMT_ModuleID.DeviceNumber);
            PresetFileName = TDMStyleConfig::sanitizeFileName(
                info.ModuleName + QLatin1Char('_') + number + QLatin1Char('_') + info.ConfigurationName
                + QStringLiteral("__") + PeriodToFileNameText(first, last) + QLatin1Char('V') + GetSoftwareVersionText());
            if (DiagramForm)
                DiagramForm->setWindowTitle(info.ModuleName + Trans.translate(QStringLiteral(" SN:")) + number
                                            + QStringLiteral(", ") + info.ConfigurationName);
            TempDataFileValid = true;
            if (DiagramForm)
                DiagramForm->ShowGraphic(&ModuleConfiguration, TrackList);
        }
    }
    ShowErrorMessage(code, Trans.translate(QStringLiteral("Data transfer successful!")));
    if (TempDataFileValid) {
        UpdateButtons();
        if (DiagramForm)
            DiagramForm->ShowGraphic(&ModuleConfiguration, TrackList);
    }
}

void TZemtDataMainWindow::OpenDataFile()
{
    struct LoadingSign {
        TZemtDataMainWindow* w;
        explicit LoadingSign(TZemtDataMainWindow* w)
            : w(w)
        {
            w->OpenButton->hide();
            w->LoadingButton->show();
            w->repaint();
        }
        // Also when the reading fails on the way.
        ~LoadingSign()
        {
            w->OpenButton->show();
            w->LoadingButton->hide();
        }
    } sign(this);
    OpenDataFileDialog(nullptr);
}

void TZemtDataMainWindow::OpenDataFileDialog(PComponentInformation Reference)
{
    RegisterApplyNewConfig();
    const QString filter = Trans.translate(QStringLiteral("ZEMT data files")) + QStringLiteral("|*.tgb");
    QString folder = DMStyleConfig ? DMStyleConfig->getGlobalSettings(QStringLiteral("exportdir-tgb")) : QString();
    if (!AppConfig || AppConfig->DirectoryAutoUpdate() == 0 || folder.isEmpty())
        folder = DataFolder();
    const QString chosen = Prompts().openFileName(Trans.translate(QStringLiteral("Open")), folder, filter);
    if (chosen.isEmpty())
        return;
    LoadDataFileByName(chosen, Reference);
    if (DMStyleConfig)
        DMStyleConfig->setGlobalSettings(QStringLiteral("exportdir-tgb"), FolderWithDelimiter(chosen));
}

void TZemtDataMainWindow::RegisterApplyNewConfig()
{
    if (GammaCalibrationForm)
        GammaCalibrationForm->OnApplyNewConfigEvent = [this](const TComponentInformation& Component) {
            OpenDataFileForComponent(Component);
        };
}

void TZemtDataMainWindow::OpenDataFileForComponent(const TComponentInformation& Component)
{
    TComponentInformation reference = Component;
    OpenDataFileDialog(&reference);
}

void TZemtDataMainWindow::LoadDataFileByName(const QString& FileName, PComponentInformation Reference)
{
    if (!QFileInfo(FileName).isFile())
        return;
    if (ExtensionOf(FileName) != QLatin1String(".tgb"))
        return;
    TZEMT_Configuration configuration{};
    qCDebug(lcMainWindow).noquote() << QStringLiteral("Loading: ") + FileName;
    const uint8_t code = readDataFile(QString(), FileName, Reference, configuration);
    if (!TrackList) {
        // The diagram shows nothing of the file before any more. A file read whole that holds no values
        // is what it shows: the caption names it. A file that could not be read shows nothing at all,
        // and the user learns why rather than finding the diagram silently empty.
        if (code != 0) {
            if (DiagramForm)
                DiagramForm->setWindowTitle(QString());
            ShowErrorMessage(code, QString());
        } else if (DiagramForm) {
            DiagramForm->setWindowTitle(FileName);
        }
        return;
    }
    ModuleConfiguration = configuration;
    if (DiagramForm) {
        DiagramForm->setWindowTitle(ModuleConfiguration.ZEMT_ModuleInfo.ModuleName + QStringLiteral(", ")
                                    + ModuleConfiguration.ZEMT_ModuleInfo.ConfigurationName + QStringLiteral(" (")
                                    + FileName + QStringLiteral(")"));
        DiagramForm->ShowGraphic(&ModuleConfiguration, TrackList);
        DiagramForm->repaint();
    }
}

void TZemtDataMainWindow::SaveDataFile()
{
    QString folder = DMStyleConfig ? DMStyleConfig->getGlobalSettings(QStringLiteral("exportdir-tgb")) : QString();
    if (folder.isEmpty())
        folder = FileDialogFolder;
    // The dialog starts in the folder with the proposed name filled in.
    const QString start = PresetFileName.isEmpty() ? folder : QDir(folder).filePath(PresetFileName);
    // The window asks itself before it replaces a file. Another window's read-out is never replaced: the
    // user chooses another name.
    const QString chosen = ChooseFileBesideReadOuts(
        [&] {
            return Prompts().saveFileName(Trans.translate(QStringLiteral("Save")), start,
                                          Trans.translate(QStringLiteral("ZEMT data files (*.tgb)|*.tgb")),
                                          QStringLiteral(".tgb"), ReplaceQuestion::ByCaller);
        },
        &m_tempDataFile);
    if (chosen.isEmpty())
        return;
    if (DMStyleConfig)
        DMStyleConfig->setGlobalSettings(QStringLiteral("exportdir-tgb"), FolderWithDelimiter(chosen));

    const QString dataFolder = DataFolder();
    if (!QDir::setCurrent(dataFolder))
        throw EInOutError(QStringLiteral("I/O error: cannot change to folder %1").arg(dataFolder));
    // The window's own read-out: never a file another tGRAFIK_V3 on the same folder put in its place.
    const QString source = m_tempDataFile.Path();
    uint8_t code = 0;
    if (source.isEmpty() || m_tempDataFile.Lost() || !QFileInfo(source).isFile()) {
        const QString file = source.isEmpty() ? QDir(dataFolder).filePath(TempDataFileName) : source;
        ShowFileErrorMessage(ErrUnableToSave, file,
                             QFileInfo::exists(file) ? QStringLiteral("No longer the read-out of this window")
                                                     : qt_error_string(ENOENT));
        return;
    } else if (QFileInfo::exists(chosen)
               && Prompts().messageBox(Trans.translate(QStringLiteral("Save file")),
                                       Trans.translate(QStringLiteral("File already exists, overwrite?")),
                                       PromptKind::Warning, pbYes | pbNo | pbDefaultNo)
                      != pbYes) {
        code = SaveDeclined;
    } else if (m_tempDataFile.IsOwnFile(chosen)) {
        // Saved onto itself: the file is there whole already. A copy would put a new file in its place,
        // which this window no longer held.
    } else if (const TWholeFileResult copied = CopyFileWhole(source, chosen); !copied) {
        // The old file is still there: the copy never replaced it.
        ShowFileErrorMessage(ErrUnableToSave, chosen, copied.Reason);
        return;
    }
    ShowErrorMessage(code, Trans.translate(QStringLiteral("File saved as:")) + QLatin1Char(' ') + chosen);
}
