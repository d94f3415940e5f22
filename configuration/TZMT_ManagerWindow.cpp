/*
 * Builds and runs the configuration program's main window. buildControls places the port,
 * configuration and cycle groups and three module-data panels at fixed design coordinates, and
 * records each button's English tool tip and each control's English caption so that retranslate
 * can apply them again whenever the language changes. FormCreate, run from the constructor, loads
 * the translation catalog, picks the culture and sets quiet mode from files, stored settings and
 * parameters. Buttons run through a handler table: PlugIn connects a button once, SetButtonEnabled
 * stores the wanted state, and a button is enabled only when it is both wanted and plugged in.
 * Connecting and disconnecting go through route() under a TExchangeBusy guard, reading the port
 * record with GetComPort and storing it back with SetComPort.
 */
#include "TZMT_ManagerWindow.h"

#include "Application.h"
#include "ComponentTable.h"
#include "Exceptions.h"
#include "LanguageFile.h"
#include "TConnectionPanel.h"
#include "PortListNames.h"
#include "ProgramEnd.h"
#include "Prompt.h"
#include "SerialPort.h"
#include "SpecialFolders.h"
#include "SpeedButtonGlyphs.h"
#include "ZEMT_Access.h"
#include "ZEMT_Errors.h"
#include "ZEMT_TcpIpDialog.h"
#include "TZigBeeControlPanel.h"
#include "styleconfig.h"
#include "tGRAFIK_Config.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>

namespace {

// Pixel layout of the design size. The groups sit side by side at GroupTop, GroupSpacing apart:
// the configuration group starts at 10 + 185 + 30 = 215 and the cycle group at 215 + 140 + 30 =
// 385, which ends at 730, inside DesignWidth 765.
constexpr int ButtonSize = 40;
constexpr int ButtonGap = 5;
// Leaves room above the groups for the top row at TopRow, which holds the language list and the
// status line.
constexpr int GroupTop = 36;
constexpr int GroupHeight = 95;
constexpr int GroupSpacing = 30;
constexpr int PortGroupLeft = 10;
constexpr int PortGroupWidth = 185;
constexpr int ConfigurationGroupWidth = 140;
constexpr int CycleGroupWidth = 345;
// The port list and the RS485 check box share this width; fitPlaceholder and fitWidth shrink their
// fonts until their texts fit it.
constexpr int PortListWidth = 85;
constexpr int MemoSize = 85;
constexpr int CycleListWidth = 200;
constexpr int CycleListHeight = 85;
constexpr int PanelGap = 5;
// The info and configuration panels have fixed heights; the component panel takes whatever height
// the window has left (layoutPanels).
constexpr int InfoPanelHeight = 50;
constexpr int ConfigurationPanelHeight = 50;
constexpr int TopRow = 8;

// Always the last entry of the port list; OpenInstrumentConnection compares the chosen text with
// it to choose the instrument-server route instead of a numbered port.
const QString TcpIpEntry = QStringLiteral("TCP-IP");

// The same values as the class's BackgroundRed, BackgroundGreen and BackgroundBlue constants.
QColor background() { return QColor(255, 255, 102); }

void paintBackground(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, background());
    w->setPalette(pal);
    // Without auto-fill, a child frame would not paint its palette's Window colour, so the panels
    // would not show the background.
    w->setAutoFillBackground(true);
}

// Takes the icon from the widget's own style, so the glyphs follow the platform's theme.
QIcon glyph(QWidget* w, QStyle::StandardPixmap pixmap) { return w->style()->standardIcon(pixmap, nullptr, w); }

// A control of fixed width whose text must show whole: its font shrinks until the text fits.
void fitWidth(QWidget* w, int width)
{
    QFont font = w->font();
    // Shrinks in half-point steps: a text that needs a 9-point font to drop to 8 takes two passes.
    // At 6 points it stops, whether or not the text fits.
    while (w->sizeHint().width() > width && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        w->setFont(font);
    }
}

// The width a list needs to show each of its entries and its placeholder whole, beside its arrow and frame.
int listWidthForTexts(const QComboBox* combo)
{
    // The placeholder counts as well, so a list with no entries is still wide enough for its
    // placeholder.
    QStringList texts{combo->placeholderText()};
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    const QFontMetrics metrics(combo->font());
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    // A few pixels of air, as the list's own size hint keeps.
    const QSize contents(widest + 4, metrics.height());
    // The style adds its arrow, frame and margins to the text size, so the result is the list's
    // full width.
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width();
}

// The component type list: at least as wide as the design has it, wider for a text that needs it.
int componentListWidth(const QComboBox* combo) { return std::max(240, listWidthForTexts(combo)); }

// The same for a narrow list's placeholder, beside the list's arrow and frame.
void fitPlaceholder(QComboBox* combo, int width)
{
    // The arrow and frame are reckoned as the style's scroll-bar extent plus 14 pixels.
    const int arrowAndFrame = combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo) + 14;
    // Each call starts again from the parent's font, so a change to a shorter translation lets the
    // font grow back instead of keeping the last shrunken size.
    QFont font = combo->parentWidget() ? combo->parentWidget()->font() : combo->font();
    combo->setFont(font);
    while (QFontMetrics(font).horizontalAdvance(combo->placeholderText()) + arrowAndFrame > width
           && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        combo->setFont(font);
    }
}

} // namespace

void TPortListComboBox::showPopup()
{
    // In this window OnDropDown rescans the ports (GetComPortList); it runs before
    // QComboBox::showPopup so that the popup opens on the fresh entries.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

TZMT_ManagerWindow::TZMT_ManagerWindow(const TManagerWindowStart& Start, QWidget* parent)
    : QWidget(parent), m_start(Start)
{
    // The program starts.
    ProgramEnd::Reset();
    setObjectName(QStringLiteral("ZMT_ManagerWindow"));
    setWindowTitle(QStringLiteral("t.SETUPS"));
    paintBackground(this);
    buildControls();
    // FormResize keeps the window at least this size as well.
    setMinimumSize(DesignWidth, DesignHeight);
    resize(DesignWidth, DesignHeight);
    // Needs the hint and caption tables that buildControls has just filled.
    retranslate();

    // Enabled when the window is created: all but these.
    for (QToolButton* b : {SetConfigurationButton, GetConfigurationButton, ResetComponentsButton, SetTimeButton,
                           CutButton})
        SetButtonEnabled(b, false);

    // A failure in FormCreate skips its remaining steps, but the window is still built and usable.
    try {
        FormCreate();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

TZMT_ManagerWindow::~TZMT_ManagerWindow() = default;

QToolButton* TZMT_ManagerWindow::speedButton(QWidget* parent, const char* name, int x, int y)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, ButtonSize, ButtonSize);
    b->setIconSize(QSize(28, 28));
    b->setAutoRaise(false);
    // The wanted state starts as true, so plugging in a handler enables the button unless
    // SetButtonEnabled has asked otherwise.
    m_wanted.insert(b, true);
    b->setEnabled(false); // until something is plugged in
    return b;
}

void TZMT_ManagerWindow::buildControls()
{
    const int row1 = ButtonGap;
    // The second button row: 5 + 40 + 5 = 50, one button and two gaps below the top of the group.
    const int row2 = 50;
    // The frames are children of the window; layoutGroups places them.
    auto bevel = [this](const char* name) {
        auto* f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::Box);
        f->setFrameShadow(QFrame::Sunken);
        return f;
    };

    // Port group.
    ComPortBevel = bevel("ComPortBevel");
    ComPortComboBox = new TPortListComboBox(ComPortBevel);
    ComPortComboBox->setObjectName(QStringLiteral("ComPortComboBox"));
    ComPortComboBox->setPlaceholderText(QStringLiteral("Select COM"));
    ComPortComboBox->setGeometry(ButtonGap, row1, PortListWidth, ComPortComboBox->sizeHint().height());
    ComPortComboBox->OnDropDown = [this] { GetComPortList(); };
    // The English text is kept here; retranslate sets the placeholder to its translation.
    m_captions.insert(ComPortComboBox, QStringLiteral("Select COM"));
    RS485CheckBox = new QCheckBox(ComPortBevel);
    RS485CheckBox->setObjectName(QStringLiteral("RS485CheckBox"));
    // bottom() is the list's last pixel row, so the check box starts 2 pixels below the list.
    RS485CheckBox->setGeometry(ButtonGap, ComPortComboBox->geometry().bottom() + 1 + 2, PortListWidth,
                               RS485CheckBox->sizeHint().height());
    m_captions.insert(RS485CheckBox, QStringLiteral("RS485 BUS"));
    ConnectButton = speedButton(ComPortBevel, "ConnectButton", ButtonGap, row2);
    ConnectButton->setIcon(glyph(this, QStyle::SP_DialogApplyButton));
    m_hints.insert(ConnectButton, QStringLiteral("Connect instrument to port"));
    CutButton = speedButton(ComPortBevel, "CutButton", 2 * ButtonGap + ButtonSize, row2);
    CutButton->setIcon(glyph(this, QStyle::SP_BrowserStop));
    m_hints.insert(CutButton, QStringLiteral("Disconnect instrument from port"));
    DeviceMemo = new QPlainTextEdit(ComPortBevel);
    DeviceMemo->setObjectName(QStringLiteral("DeviceMemo"));
    DeviceMemo->setReadOnly(true);
    DeviceMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // At x = 2 × 5 + 85 = 95, an 85-pixel square ends at 180, inside the port group's 185 pixels.
    DeviceMemo->setGeometry(2 * ButtonGap + PortListWidth, row1, MemoSize, MemoSize);
    {
        // The memo's text is set to 85 % of its font's size.
        QFont small = DeviceMemo->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        DeviceMemo->setFont(small);
    }
    DeviceMemo->setPlainText(QStringLiteral("No \nconnection"));

    // Configuration group.
    ComponentsBevel = bevel("ComponentsBevel");
    // Button columns at 5, 50 and 95: 40-pixel buttons with 5-pixel gaps; the third ends at 135,
    // inside the 140-pixel configuration group.
    const int col1 = ButtonGap, col2 = 2 * ButtonGap + ButtonSize, col3 = 3 * ButtonGap + 2 * ButtonSize;
    FileOpenButton = speedButton(ComponentsBevel, "FileOpenButton", col1, row1);
    FileOpenButton->setIcon(glyph(this, QStyle::SP_DialogOpenButton));
    m_hints.insert(FileOpenButton, QStringLiteral("Open module configuration file"));
    FileSaveButton = speedButton(ComponentsBevel, "FileSaveButton", col2, row1);
    FileSaveButton->setIcon(glyph(this, QStyle::SP_DialogSaveButton));
    m_hints.insert(FileSaveButton, QStringLiteral("Save module configuration file"));
    SetTimeButton = speedButton(ComponentsBevel, "SetTimeButton", col3, row1);
    SetTimeButton->setIcon(ClockGlyph());
    m_hints.insert(SetTimeButton, QStringLiteral("Set modul  real time clock"));
    GetConfigurationButton = speedButton(ComponentsBevel, "GetConfigurationButton", col1, row2);
    GetConfigurationButton->setIcon(glyph(this, QStyle::SP_ArrowDown));
    m_hints.insert(GetConfigurationButton, QStringLiteral("Read module configuration from module"));
    SetConfigurationButton = speedButton(ComponentsBevel, "SetConfigurationButton", col2, row2);
    SetConfigurationButton->setIcon(glyph(this, QStyle::SP_ArrowUp));
    m_hints.insert(SetConfigurationButton, QStringLiteral("Load configuration to module"));
    ResetComponentsButton = speedButton(ComponentsBevel, "ResetComponentsButton", col3, row2);
    ResetComponentsButton->setIcon(glyph(this, QStyle::SP_DialogResetButton));
    m_hints.insert(ResetComponentsButton, QStringLiteral("Reset module configuraton"));

    // Cycle group.
    CycleBevel = bevel("CycleBevel");
    OpenCycleButton = speedButton(CycleBevel, "OpenCycleButton", col1, row1);
    OpenCycleButton->setIcon(glyph(this, QStyle::SP_DirOpenIcon));
    m_hints.insert(OpenCycleButton, QStringLiteral("Open cycle file"));
    NewCycleButton = speedButton(CycleBevel, "NewCycleButton", col2, row1);
    NewCycleButton->setIcon(glyph(this, QStyle::SP_FileIcon));
    m_hints.insert(NewCycleButton, QStringLiteral("Create a new cycle"));
    LoadCyclesButton = speedButton(CycleBevel, "LoadCyclesButton", col1, row2);
    LoadCyclesButton->setIcon(glyph(this, QStyle::SP_FileDialogDetailedView));
    m_hints.insert(LoadCyclesButton, QStringLiteral("Read cycle from module"));
    ClearCyclesButton = speedButton(CycleBevel, "ClearCyclesButton", col2, row2);
    ClearCyclesButton->setIcon(glyph(this, QStyle::SP_TrashIcon));
    m_hints.insert(ClearCyclesButton, QStringLiteral("Clear all cycles stored in the module"));
    CyclesListBox = new QListWidget(CycleBevel);
    CyclesListBox->setObjectName(QStringLiteral("CyclesListBox"));
    // The list takes the third column at 95 and is 200 pixels wide, so the save and delete buttons
    // land at 95 + 200 + 5 = 300 and end at 340, inside the 345-pixel cycle group.
    CyclesListBox->setGeometry(col3, row1, CycleListWidth, CycleListHeight);
    SaveCycleButton = speedButton(CycleBevel, "SaveCycleButton", col3 + CycleListWidth + ButtonGap, row1);
    SaveCycleButton->setIcon(glyph(this, QStyle::SP_DialogSaveButton));
    m_hints.insert(SaveCycleButton, QStringLiteral("Save Cycle List"));
    DeleteSingleCycleButton = speedButton(CycleBevel, "DeleteSingleCycleButton", col3 + CycleListWidth + ButtonGap, row2);
    DeleteSingleCycleButton->setIcon(glyph(this, QStyle::SP_DialogDiscardButton));

    // Module data panels: a caption above each field.
    auto panel = [this](const char* name) {
        auto* f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::StyledPanel);
        f->setFrameShadow(QFrame::Raised);
        paintBackground(f);
        return f;
    };
    // Each pair gives an edit's object name and the member to fill. The captions are taken in the
    // same order, one per pair, so the captions list needs as many entries as the pairs list. Each
    // field gets one grid column, with its caption in row 0 above its edit in row 1.
    auto fields = [this](QFrame* owner, std::initializer_list<std::pair<const char*, QLineEdit**>> list,
                         std::initializer_list<const char*> captions, bool readOnly) {
        auto* grid = new QGridLayout(owner);
        grid->setContentsMargins(6, 2, 6, 4);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(1);
        int column = 0;
        auto caption = captions.begin();
        for (const auto& [name, edit] : list) {
            auto* label = new QLabel(owner);
            // The label gets its text from retranslate, through the caption table.
            m_captions.insert(label, QString::fromLatin1(*caption++));
            *edit = new QLineEdit(owner);
            (*edit)->setObjectName(QString::fromLatin1(name));
            (*edit)->setReadOnly(readOnly);
            // The buddy lets the label's mnemonic move the focus to its edit.
            label->setBuddy(*edit);
            grid->addWidget(label, 0, column);
            grid->addWidget(*edit, 1, column);
            ++column;
        }
    };
    InfoPanel = panel("InfoPanel");
    fields(InfoPanel,
           {{"TypeEdit", &TypeEdit}, {"SerialNumberEdit", &SerialNumberEdit}, {"SoftwareVersionEdit", &SoftwareVersionEdit},
            {"LastSoftwareUpdateEdit", &LastSoftwareUpdateEdit},
            {"LastConfigurationChangeEdit", &LastConfigurationChangeEdit}},
           {"Module type", "Serial Number", "Software version", "Last update", "Configured at"}, true);
    ConfigurationPanel = panel("ConfigurationPanel");
    fields(ConfigurationPanel,
           {{"AddressEdit", &AddressEdit}, {"ModuleNameEdit", &ModuleNameEdit},
            {"ConfigurationNameEdit", &ConfigurationNameEdit}},
           {"Address", "Module name", "Configuration name"}, false);
    // The layout is the QGridLayout that fields has just installed on this panel. The 1:3:3
    // stretch gives the address a narrow column beside the two names.
    auto* configurationGrid = static_cast<QGridLayout*>(ConfigurationPanel->layout());
    configurationGrid->setColumnStretch(0, 1);
    configurationGrid->setColumnStretch(1, 3);
    configurationGrid->setColumnStretch(2, 3);

    ComponentPanel = panel("ComponentPanel");
    ComponentSelectionComboBox = new QComboBox(ComponentPanel);
    ComponentSelectionComboBox->setObjectName(QStringLiteral("ComponentSelectionComboBox"));
    // Sized by the window (layoutPanels) to its texts, placeholder included; the list's own adjusting to
    // its entries would shrink it to a width that cuts the placeholder.
    ComponentSelectionComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_captions.insert(ComponentSelectionComboBox, QStringLiteral("Select Components"));
    // Starts with two rows and two columns, with no headers, and the cells cannot be edited.
    ComponentTable = new QTableWidget(2, 2, ComponentPanel);
    ComponentTable->setObjectName(QStringLiteral("ComponentTable"));
    ComponentTable->horizontalHeader()->hide();
    ComponentTable->verticalHeader()->hide();
    // The minimum first: the default row height is bounded by it, which otherwise follows the font.
    ComponentTable->verticalHeader()->setMinimumSectionSize(1);
    ComponentTable->verticalHeader()->setDefaultSectionSize(20);
    ComponentTable->setShowGrid(true);
    ComponentTable->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Top row: the language list over the port group, the status line over the configuration group.
    CultureBox1 = new QComboBox(this);
    CultureBox1->setObjectName(QStringLiteral("CultureBox1"));
    CultureBox1->setGeometry(PortGroupLeft, TopRow, PortGroupWidth, CultureBox1->sizeHint().height());
    // activated fires only on the user's own choice, not on setCurrentIndex, so fillCultureBox and
    // applyLanguage do not call CultureBox1Select again.
    connect(CultureBox1, &QComboBox::activated, this, &TZMT_ManagerWindow::CultureBox1Select);
    ComLabel = new QLabel(this);
    ComLabel->setObjectName(QStringLiteral("ComLabel"));
    // It names the components being read or written as the module names them.
    ComLabel->setTextFormat(Qt::PlainText);

    QuietMode = new QCheckBox(this);
    QuietMode->setObjectName(QStringLiteral("QuietMode"));
    m_captions.insert(QuietMode, QStringLiteral("Quiet"));
    // Explicitly hidden, so isHidden() is true from here on; FormCreate relies on that to turn
    // quiet mode on.
    QuietMode->setVisible(false);
    // toggled also fires when setQuiet changes the state, so each such change in FormCreate is
    // stored through QuietModeClick as well.
    connect(QuietMode, &QCheckBox::toggled, this, &TZMT_ManagerWindow::QuietModeClick);

    // Only connecting and disconnecting are plugged in here; every other button stays disabled
    // until PlugIn gives it a handler.
    PlugIn(ConnectButton, [this] { ConnectInstrument(); });
    PlugIn(CutButton, [this] { DisconnectInstrument(); });
    // Both layouts run again from InitConfigurationManager when the window is shown, and
    // layoutPanels runs again on every resize.
    layoutGroups();
    layoutPanels();
}

void TZMT_ManagerWindow::retranslate()
{
    for (auto it = m_hints.cbegin(); it != m_hints.cend(); ++it)
        it.key()->setToolTip(Translator1.translate(it.value()));
    for (auto it = m_captions.cbegin(); it != m_captions.cend(); ++it) {
        const QString text = Translator1.translate(it.value());
        // The control's type decides where the text goes: a label's text, a check box's text or a
        // list's placeholder.
        if (auto* label = qobject_cast<QLabel*>(it.key()))
            label->setText(text);
        else if (auto* check = qobject_cast<QCheckBox*>(it.key())) {
            check->setText(text);
            if (check == RS485CheckBox) {
                // Resetting to the window's font first lets a shorter translation take a larger
                // font again before fitWidth shrinks it.
                check->setFont(font());
                fitWidth(check, PortListWidth);
            }
        }
        else if (auto* combo = qobject_cast<QComboBox*>(it.key())) {
            combo->setPlaceholderText(text);
            if (combo == ComPortComboBox)
                fitPlaceholder(combo, PortListWidth);
            else if (combo == ComponentSelectionComboBox)
                combo->resize(componentListWidth(combo), combo->height());
        }
    }
}

void TZMT_ManagerWindow::fillCultureBox()
{
    CultureBox1->clear();
    // Without a shared localizer the list stays empty.
    if (Localizer* localizer = Localizer::shared()) {
        CultureBox1->addItems(localizer->cultures());
        CultureBox1->setCurrentIndex(localizer->currentCultureIndex());
    }
}

void TZMT_ManagerWindow::CultureBox1Select(int Index)
{
    if (Localizer* localizer = Localizer::shared())
        localizer->setCurrentCultureIndex(Index);
    retranslate();
}

void TZMT_ManagerWindow::applyLanguage()
{
    // Brings the list's selection into line with the localizer before the texts are translated.
    if (Localizer* localizer = Localizer::shared())
        CultureBox1->setCurrentIndex(localizer->currentCultureIndex());
    retranslate();
}

// ---- start-up and close

void TZMT_ManagerWindow::FormCreate()
{
    const QString appData = GetEnvironmentVariable(QStringLiteral("APPDATA"));
    // The style configuration's path is set only when APPDATA is set and a style configuration
    // exists.
    if (!appData.isEmpty() && DMStyleConfig)
        DMStyleConfig->SetConfigPath(QDir(appData).filePath(StandardBaseDirectory + QLatin1Char('/') + StandardConfigDirectory));

    // A Valid of 0 marks the cycle as invalid.
    InvalidCycle.CycleInformation.Valid = 0;
    // The port record is reset to the closed state and stored, so the program starts with no open
    // handle.
    TComPort port = GetComPort();
    InitComPort(port);
    SetComPort(port);
    // Read once, here; later changes of the current folder do not move it.
    ProgramDirectory = QDir::currentPath();

    const QDir programFolder(m_start.ProgramFolder);
    // Created before fillCultureBox, which reads the shared localizer.
    Localizer& localizer = Localizer::createShared();
    localizer.load(programFolder.filePath(TDMStyleConfig::CatalogFileName));
    fillCultureBox();

    const QString langFile = programFolder.filePath(QStringLiteral("lang"));
    // The "lang" file wins. Otherwise a stored CultureIndex is used, trimmed first: " 2 " gives 2,
    // and text that is not a number gives 0. With neither, the index stays as the catalog set it.
    if (const std::optional<int> index = ReadLanguageFile(langFile)) {
        localizer.setCurrentCultureIndex(*index);
    } else if (DMStyleConfig) {
        const QString stored = DMStyleConfig->getGlobalSettings(QStringLiteral("CultureIndex"));
        if (!stored.isEmpty())
            localizer.setCurrentCultureIndex(stored.trimmed().toInt()); // not a number: 0
    }
    applyLanguage();

    // Quiet mode: on by default, off only with "--verbose", and "--quiet" wins over it.
    if (QFileInfo::exists(programFolder.filePath(QStringLiteral("quiet"))))
        setQuiet(true);
    if (DMStyleConfig && DMStyleConfig->getGlobalSettings(QStringLiteral("QuietMode")) == QLatin1String("TRUE"))
        setQuiet(true);
    // The check box was hidden in buildControls, so this always turns quiet mode on; that makes it
    // the default, and only the parameters below change it.
    if (QuietMode->isHidden())
        setQuiet(true);
    for (const QString& p : m_start.Parameters)
        if (p == QLatin1String("--verbose"))
            setQuiet(false);
    // The "--quiet" loop runs after the "--verbose" loop, so "--verbose --quiet" in either order
    // ends quiet.
    for (const QString& p : m_start.Parameters)
        if (p == QLatin1String("--quiet"))
            setQuiet(true);

    // The translated title's "%0:s" is replaced by the software version text.
    setWindowTitle(Translator1.translate(QStringLiteral("tSetups v%0:s"))
                       .replace(QStringLiteral("%0:s"), GetSoftwareVersionText()));
}

// setChecked emits toggled only when the state changes, and that stores the setting through
// QuietModeClick.
void TZMT_ManagerWindow::setQuiet(bool Quiet) { QuietMode->setChecked(Quiet); }

bool TZMT_ManagerWindow::IsQuiet() const { return QuietMode->isChecked(); }

void TZMT_ManagerWindow::QuietModeClick()
{
    if (DMStyleConfig)
        DMStyleConfig->setGlobalSettings(QStringLiteral("QuietMode"),
                                         QuietMode->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void TZMT_ManagerWindow::ShowOperationResult(uint8_t Code, const QString& SuccessText, bool HiddenWhenQuiet)
{
    // Only a success (code 0) can be hidden; a non-zero code is always shown.
    if (Code == 0 && HiddenWhenQuiet && IsQuiet())
        return;
    ShowErrorMessage(Code, SuccessText);
}

void TZMT_ManagerWindow::FormClose()
{
    // Stores the culture so that the next start can use it when there is no "lang" file.
    if (DMStyleConfig && Localizer::shared())
        DMStyleConfig->setGlobalSettings(QStringLiteral("CultureIndex"),
                                         QString::number(Localizer::shared()->currentCultureIndex()));
}

void TZMT_ManagerWindow::closeEvent(QCloseEvent* event)
{
    // Settings are saved before the base handler, and the program end is requested only after it.
    FormClose();
    QWidget::closeEvent(event);
    EndProgram();
}

void TZMT_ManagerWindow::EndProgram()
{
    // Every other visible top-level window is closed; this one is already closing.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
    // A close that came while an exchange let the message loop run (between its frames, or while it
    // waited for a reply) cancels the exchange, so that it ends at once, however long its line would stay
    // silent, and shows nothing more but what keeps the user's data; the program's loop ends once the
    // exchange's handler has returned. The route is not pulled from under the exchange: the program
    // closes it once the loop has ended (TConfigurationProgram::Exec). Without a running loop (a test
    // driving the window) nothing ends.
    ProgramEnd::Request();
}

void TZMT_ManagerWindow::ShowSoftwareVersion() { ShowMessage(QStringLiteral("tSETUPS ") + GetSoftwareVersionText()); }

void TZMT_ManagerWindow::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // Only a left click released inside the window on its bare background, with no child under the
    // pointer, shows the version.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && !childAt(event->position().toPoint()))
        ShowSoftwareVersion();
}

// ---- layout

void TZMT_ManagerWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when the window is restored; only the
    // application's own show resets size, port and buttons.
    if (!event->spontaneous())
        InitConfigurationManager();
}

void TZMT_ManagerWindow::InitConfigurationManager()
{
    // Each such show returns the window to the design size, centred on the screen.
    resize(DesignWidth, DesignHeight);
    PlaceCentredOnScreen(this);
    layoutGroups();
    layoutPanels();

    // The port record goes back to the closed state, and the cycle and file-save buttons are
    // marked unwanted until something enables them again.
    TComPort port = GetComPort();
    InitComPort(port);
    SetComPort(port);
    for (QToolButton* b : {OpenCycleButton, NewCycleButton, LoadCyclesButton, SaveCycleButton, DeleteSingleCycleButton,
                           ClearCyclesButton, FileSaveButton})
        SetButtonEnabled(b, false);
}

void TZMT_ManagerWindow::layoutGroups()
{
    const int configurationLeft = PortGroupLeft + PortGroupWidth + GroupSpacing;
    const int cycleLeft = configurationLeft + ConfigurationGroupWidth + GroupSpacing;
    ComPortBevel->setGeometry(PortGroupLeft, GroupTop, PortGroupWidth, GroupHeight);
    ComponentsBevel->setGeometry(configurationLeft, GroupTop, ConfigurationGroupWidth, GroupHeight);
    CycleBevel->setGeometry(cycleLeft, GroupTop, CycleGroupWidth, GroupHeight);
    // The status line runs from 215 to the cycle group's right edge at 730, 515 pixels wide and as
    // tall as the language list.
    ComLabel->setGeometry(configurationLeft, TopRow, cycleLeft + CycleGroupWidth - configurationLeft,
                          CultureBox1->height());
}

void TZMT_ManagerWindow::layoutPanels()
{
    // Both side margins are taken off: a 765-pixel window gives 745.
    const int width = this->width() - 2 * PortGroupLeft;
    const int infoTop = GroupTop + GroupHeight + PanelGap;
    InfoPanel->setGeometry(PortGroupLeft, infoTop, width, InfoPanelHeight);
    const int configurationTop = infoTop + InfoPanelHeight + PanelGap;
    ConfigurationPanel->setGeometry(PortGroupLeft, configurationTop, width, ConfigurationPanelHeight);
    const int componentTop = configurationTop + ConfigurationPanelHeight + PanelGap;
    // At the design size the panels start at 136, 191 and 246, so the component panel is 500 − 246
    // − 10 = 244 pixels high. std::max keeps the height from going negative.
    ComponentPanel->setGeometry(PortGroupLeft, componentTop, width, std::max(0, height() - componentTop - 10));

    const int comboHeight = ComponentSelectionComboBox->sizeHint().height();
    // At least as wide as its longest type name and its placeholder, which it shows whole.
    ComponentSelectionComboBox->setGeometry(10, 5, componentListWidth(ComponentSelectionComboBox), comboHeight);
    // The table starts 5 pixels below the list, which itself sits 5 pixels below the panel's top.
    const int tableTop = 5 + comboHeight + 5;
    ComponentTable->setGeometry(10, tableTop, std::max(0, ComponentPanel->width() - 20),
                                std::max(0, ComponentPanel->height() - tableTop - 5));
    // Runs after the table has its new width, so the columns are fitted to that width.
    FitComponentTableColumns(ComponentTable);
}

void TZMT_ManagerWindow::FormResize()
{
    // A window of 700 × 600 is resized to 765 × 600; that resize comes back through resizeEvent,
    // which then lays out the panels.
    if (width() < DesignWidth || height() < DesignHeight) {
        resize(std::max(width(), DesignWidth), std::max(height(), DesignHeight));
        return; // the resize comes back here
    }
    layoutPanels();
}

void TZMT_ManagerWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

// ---- buttons

void TZMT_ManagerWindow::PlugIn(QToolButton* Button, std::function<void()> Handler)
{
    // Each button is connected only once. Plugging it in again only replaces the handler in the
    // table, and the single connection looks the handler up on each click, so one click never runs
    // two handlers.
    const bool first = !m_handlers.contains(Button);
    m_handlers.insert(Button, std::move(Handler));
    if (first)
        connect(Button, &QToolButton::clicked, this, [this, Button] {
            // An empty handler tests false, so a click on such a button does nothing.
            if (auto handler = m_handlers.value(Button))
                handler();
        });
    // Applies the last wanted state, or true if none was ever stored.
    Button->setEnabled(m_wanted.value(Button, true));
}

bool TZMT_ManagerWindow::IsPluggedIn(const QToolButton* Button) const { return m_handlers.contains(Button); }

void TZMT_ManagerWindow::SetButtonEnabled(QToolButton* Button, bool Enabled)
{
    // The wanted state is kept even for a button that is not plugged in, so a later PlugIn applies
    // it.
    m_wanted.insert(Button, Enabled);
    Button->setEnabled(Enabled && IsPluggedIn(Button));
}

// ---- ports and connection

void TZMT_ManagerWindow::GetComPortList() { GetAvailableComPorts(); }

void TZMT_ManagerWindow::GetAvailableComPorts()
{
    ComPortComboBox->clear();
    // Each port number is probed by opening and closing it; only ports that open are listed, and
    // TCP-IP always comes last.
    for (int n = FirstListedPort; n <= LastListedPort; ++n) {
        const TPortHandle handle = OpenComPort(n);
        if (handle == InvalidPortHandle)
            continue;
        CloseComPort(handle);
        ComPortComboBox->addItem(PortListEntry(n));
    }
    ComPortComboBox->addItem(TcpIpEntry);
    // The list is narrow; its drop-down shows the long names of ports from 10 on whole.
    int widest = 0;
    for (int i = 0; i < ComPortComboBox->count(); ++i)
        widest = std::max(widest, ComPortComboBox->fontMetrics().horizontalAdvance(ComPortComboBox->itemText(i)));
    // The drop-down is made as wide as the widest entry plus 24 pixels, while the closed list
    // keeps its width.
    ComPortComboBox->view()->setMinimumWidth(widest + 24);
}

void TZMT_ManagerWindow::InitComPort(TComPort& Port)
{
    Port.Handle = InvalidPortHandle;
    Port.ReadTotalTimeOut = ClosedReadTimeOut;
    Port.BaudRate = 9600;
    Port.Bridge = 0;
}

// Built again on each call, so the dialogs and waits set on the window after it was created are
// the ones used.
TInstrumentRoute TZMT_ManagerWindow::route()
{
    TInstrumentRoute r;
    r.TcpIpDialog = TcpIpDialog;
    r.ZigBeePanel = ZigBeePanel;
    r.ModemPanel = ModemConnectionPanel;
    r.ReadTimeOut = ClosedReadTimeOut;
    r.ForgetBusFirst = true;
    r.ProgramDirectory = ProgramDirectory;
    r.ModemSettleTime = ModemSettleTime;
    r.ModemTimings = ModemTimings;
    // The TCP-IP line is not translated; the modem, ZigBee and no-connection texts are.
    r.Texts.TcpIpLine = QStringLiteral("TCP-IP ->");
    r.Texts.ModemLine = Translator1.translate(QStringLiteral("MODEM ->"));
    r.Texts.ZigBeeLine = Translator1.translate(QStringLiteral("ZigBee ->"));
    r.Texts.NoConnection = Translator1.translate(QStringLiteral("No connection"));
    // The callbacks capture this window, so the route must not outlive it; each caller uses it
    // only within the call.
    r.AddMemoLine = [this](const QString& Line) { addMemoLine(Line); };
    r.ClearMemo = [this] { DeviceMemo->clear(); };
    r.Repaint = [this] { repaint(); };
    return r;
}

uint8_t TZMT_ManagerWindow::SelectBusAddress(bool UseBus, TComPort& Port) { return route().SelectBusAddress(UseBus, Port); }

void TZMT_ManagerWindow::addMemoLine(const QString& Line) { DeviceMemo->appendPlainText(Line); }

void TZMT_ManagerWindow::OpenInstrumentConnection(const QString& PortName, TComPort& Port)
{
    TZEMT_ModuleID id;
    // "TCP-IP" gives a true first field and the line "TCP-IP ->"; any other entry gives its port
    // number and its name followed by " ->".
    route().Open({PortName == TcpIpEntry, PortListEntryNumber(PortName), PortName + QStringLiteral(" ->")},
                 RS485CheckBox->isChecked(), Port, id);
}

void TZMT_ManagerWindow::CloseInstrumentConnection(TComPort& Port) { route().Close(Port); }

void TZMT_ManagerWindow::showConnectionState(bool Connected)
{
    // Connected enables the cut, transfer, reset and clock buttons and disables connect. The
    // clear-cycles button is always disabled here, and the port list is locked while connected.
    for (QToolButton* b : {CutButton, GetConfigurationButton, SetConfigurationButton, ResetComponentsButton, SetTimeButton})
        SetButtonEnabled(b, Connected);
    SetButtonEnabled(ConnectButton, !Connected);
    SetButtonEnabled(ClearCyclesButton, false);
    ComPortComboBox->setEnabled(!Connected);
}

void TZMT_ManagerWindow::ConnectInstrument()
{
    // The road's reply waits and its modem probe let the message loop run: no second exchange may start,
    // and a close cancels the road.
    const TExchangeBusy busy;
    // Another exchange is already running: the click is ignored.
    if (!busy.Acquired())
        return;
    // Locked for the attempt, so a second click cannot start a second connection.
    SetButtonEnabled(ConnectButton, false);
    SetButtonEnabled(CutButton, false);
    ComPortComboBox->setEnabled(false);
    // Whatever answers now may be another module.
    emit ModuleChanged();

    TComPort port = GetComPort();
    try {
        OpenInstrumentConnection(ComPortComboBox->currentText(), port);
    } catch (...) {
        // A failure of the instrument server's connection ends the attempt (the road has closed the
        // route); the user must be able to try again.
        SetComPort(port);
        showConnectionState(false);
        throw;
    }
    SetComPort(port);
    // A non-zero Bridge means the route was opened and the module answered.
    showConnectionState(port.Bridge != 0);
}

void TZMT_ManagerWindow::DisconnectInstrument()
{
    // A modem's hang-up and a ZigBee channel's close are exchanges too.
    const TExchangeBusy busy;
    if (!busy.Acquired())
        return;
    TComPort port = GetComPort();
    // The closed record is stored before the controls show the disconnected state.
    CloseInstrumentConnection(port);
    SetComPort(port);
    showConnectionState(false);
    SetButtonEnabled(DeleteSingleCycleButton, false);
    // Sent after the close, so that listeners see the window without a module.
    emit ModuleChanged();
}
