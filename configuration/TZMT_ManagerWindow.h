#pragma once
// The main window of the configuration program, the only window the user works from: the port list and
// the connection to a module over any route (serial line, RS485 bus, instrument server, ZigBee
// coordinator, modem), the module's identification and configuration, the configuration and cycle
// files, the cycle list and the component table, the language and the quiet mode.
//
// This unit holds the window's own start-up, layout and connection handling. The transfer, file, clock,
// cycle and component-table handlers are plugged into their buttons with PlugIn; a button nobody has
// plugged in stays disabled whatever its state would be, so the window never offers what it cannot do.
//
// Route: the program's one port record (GetComPort/SetComPort) is changed only here.

#include "ExchangeBusy.h"
#include "InstrumentRoute.h"
#include "Localizer.h"
#include "TModemParameterPanel.h"
#include "ZEMT_Communication.h"
#include "ZEMT_ConfigurationTransfer.h"
#include "ZEMT_Cycle.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QComboBox>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;
class TConnectionPanel;
class TTcpIpDialogForm;
class TTimeChartWindow;
class TZigBeeControlPanel;

// A combo box that tells before its list drops down.
class TPortListComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

struct TManagerWindowStart {
    // Where "lang", "quiet" and the translation catalog are looked for (the program file's folder).
    QString ProgramFolder;
    // The command-line parameters after the program name.
    QStringList Parameters;
};

class TZMT_ManagerWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 765;
    static constexpr int DesignHeight = 500;
    // Light yellow, as the window and its three panels have always been.
    static constexpr int BackgroundRed = 255, BackgroundGreen = 255, BackgroundBlue = 102;

    // Builds the controls and runs the window's creation steps (FormCreate). A failure of those steps
    // (a "lang" file that holds no number) is shown as the application's handler shows failures, and
    // the steps after it are skipped.
    explicit TZMT_ManagerWindow(const TManagerWindowStart& Start, QWidget* parent = nullptr);
    ~TZMT_ManagerWindow() override;

    // Port group
    QFrame* ComPortBevel = nullptr;
    TPortListComboBox* ComPortComboBox = nullptr;
    QCheckBox* RS485CheckBox = nullptr;
    QToolButton* ConnectButton = nullptr;
    QToolButton* CutButton = nullptr;
    QPlainTextEdit* DeviceMemo = nullptr;
    // Configuration group
    QFrame* ComponentsBevel = nullptr;
    QToolButton* FileOpenButton = nullptr;
    QToolButton* FileSaveButton = nullptr;
    QToolButton* SetTimeButton = nullptr;
    QToolButton* GetConfigurationButton = nullptr;
    QToolButton* SetConfigurationButton = nullptr;
    QToolButton* ResetComponentsButton = nullptr;
    // Cycle group
    QFrame* CycleBevel = nullptr;
    QToolButton* OpenCycleButton = nullptr;
    QToolButton* NewCycleButton = nullptr;
    QToolButton* LoadCyclesButton = nullptr;
    QToolButton* ClearCyclesButton = nullptr;
    QListWidget* CyclesListBox = nullptr;
    QToolButton* SaveCycleButton = nullptr;
    QToolButton* DeleteSingleCycleButton = nullptr;
    // Module data
    QFrame* InfoPanel = nullptr;
    QLineEdit* TypeEdit = nullptr;
    QLineEdit* SerialNumberEdit = nullptr;
    QLineEdit* SoftwareVersionEdit = nullptr;
    QLineEdit* LastSoftwareUpdateEdit = nullptr;
    QLineEdit* LastConfigurationChangeEdit = nullptr;
    QFrame* ConfigurationPanel = nullptr;
    QLineEdit* AddressEdit = nullptr;
    QLineEdit* ModuleNameEdit = nullptr;
    QLineEdit* ConfigurationNameEdit = nullptr;
    QFrame* ComponentPanel = nullptr;
    QComboBox* ComponentSelectionComboBox = nullptr;
    QTableWidget* ComponentTable = nullptr;
    // Status line of long transfers, language list, quiet mode (never visible)
    QLabel* ComLabel = nullptr;
    QComboBox* CultureBox1 = nullptr;
    QCheckBox* QuietMode = nullptr;
    FormTranslator Translator1{QStringLiteral("ZMT_ManagerWindow")};

    // The process's current folder when the window was created; the modem files live there.
    QString ProgramDirectory;
    bool ZMTConfigurationValid = false;
    // The module configuration being edited; dialogs and transfers change it in place.
    TZEMT_Configuration ZMTConfiguration;
    // The components whose blocks came from the module, or that a loaded file holds as a module's
    // (BlocksHeldInFile); only those are offered for editing and written to a module.
    TComponentBlocksRead ComponentBlocksRead;
    // Whether the record's identification and information came from a module or a file; only those are
    // shown, offered for editing and written to a module.
    TModuleDataHeld ModuleDataHeld;
    // Component index -> display name.
    QMap<int, QString> DisplayNames;
    // A cycle marked invalid at creation.
    TZEMT_Cycle InvalidCycle;

    // The dialogs of the routes; created after this window, handed over by the program.
    TTcpIpDialogForm* TcpIpDialog = nullptr;
    TZigBeeControlPanel* ZigBeePanel = nullptr;
    TConnectionPanel* ModemConnectionPanel = nullptr;
    // The cycle editor the cycle commands open; created after this window, handed over by the program.
    TTimeChartWindow* TimeChartWindow = nullptr;

    // Waits of the connection, in milliseconds. The defaults are what modules and modems need; tests
    // shorten them.
    int32_t ClosedReadTimeOut = 5111; // each read of an exchange on the route
    unsigned ModemSettleTime = 3000;  // after the modem reported the connection
    TModemTimings ModemTimings;       // of the modem probe

    // Window events.
    void FormCreate();
    void InitConfigurationManager();
    void FormResize();
    void FormClose();
    // Closing the window ends the program, whatever other windows are open and whatever exchange is
    // running: the other windows are closed, a running exchange is cancelled (it sends nothing more, stops
    // waiting for a reply and shows nothing), and the message loop is asked to end; the route is closed
    // once the loop has ended (TConfigurationProgram::Exec).
    void EndProgram();
    void ShowSoftwareVersion();
    void QuietModeClick();

    void GetComPortList();
    void GetAvailableComPorts();
    // The closed state: no handle, the closed read time-out, 9600 baud, no route flags. Protocol and bus
    // address stay.
    void InitComPort(TComPort& Port);
    // 0, or 35 for an invalid address; without a bus (or when the question is cancelled) 0 too.
    uint8_t SelectBusAddress(bool UseBus, TComPort& Port);
    // Opens the route the list entry names and identifies the module; on failure the route is closed
    // again and the failure shown. Port.Bridge tells whether it worked (non-zero).
    void OpenInstrumentConnection(const QString& PortName, TComPort& Port);
    void CloseInstrumentConnection(TComPort& Port);
    void ConnectInstrument();
    void DisconnectInstrument();

    // Quiet mode hides the success texts of some operations; errors are always shown.
    bool IsQuiet() const;
    // The outcome of an operation through the error message routine: the code's message, or for 0 the
    // success text, unless HiddenWhenQuiet and quiet mode is on.
    void ShowOperationResult(uint8_t Code, const QString& SuccessText, bool HiddenWhenQuiet);

    // Makes Button run Handler and lets it be enabled from now on.
    void PlugIn(QToolButton* Button, std::function<void()> Handler);
    bool IsPluggedIn(const QToolButton* Button) const;
    // Enables or disables a button; a button nothing is plugged into stays disabled.
    void SetButtonEnabled(QToolButton* Button, bool Enabled);

signals:
    // The window turns from the module it worked with: a connection is opened or closed, or a module's
    // configuration is about to be read. What the window showed of that module's cycles is no longer
    // that of the module the commands reach.
    void ModuleChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildControls();
    QToolButton* speedButton(QWidget* parent, const char* name, int x, int y);
    void layoutGroups();
    void layoutPanels();
    void retranslate();
    void fillCultureBox();
    void CultureBox1Select(int Index);
    void setQuiet(bool Quiet);
    void applyLanguage();
    void addMemoLine(const QString& Line);
    // The shared connect road, set up with this window's waits, dialogs and texts.
    TInstrumentRoute route();
    void showConnectionState(bool Connected);

    TManagerWindowStart m_start;
    // The exchanges let the message loop run while they wait for a reply, so that a close of this window
    // is seen at once, also on a silent line. The user's other input is refused meanwhile: the windows edit
    // the record an exchange may be filling.
    TExchangeWaits m_exchangeWaits;
    QHash<const QToolButton*, std::function<void()>> m_handlers;
    QHash<const QToolButton*, bool> m_wanted;
    // English hint and caption texts, translated whenever the language changes.
    QHash<QWidget*, QString> m_hints;
    QHash<QWidget*, QString> m_captions;
};
