#pragma once
// The main window of tGRAFIK_V3: the narrow tool column the user works from. It chooses a port and
// connects an instrument over any route (serial line, RS485 bus, instrument server, ZigBee coordinator,
// modem), sends the control commands (start and stop sampling, set the clock, clear or reset the memory
// card, module settings, recent readings), and holds the read-out, opening and saving of data files,
// the language list and the "lang" file that keeps the language between runs.
//
// The window owns the program's one port record (GetComPort/SetComPort) while the program runs: connect,
// disconnect and the card-reader option are its only writers; every other window receives it by value.
//
// Buttons whose window or operation does not exist yet stay disabled whatever the connection state
// says, so the window never offers what it cannot do (see UpdateButtons).

#include "ExchangeBusy.h"
#include "InstrumentRoute.h"
#include "Localizer.h"
#include "TempDataFile.h"
#include "UTypes.h"
#include "ZEMT_Communication.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QComboBox>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QToolButton;
class TConnectionPanel;
class TDiagramForm;
class TGammaCalibrationForm;
class TModuleSettingsDialog;
class TPeriodSelectionForm;
class TRecentResultsWindow;
class TStartSamplingDialog;
class TTcpIpDialogForm;
class TZigBeeControlPanel;

// A combo box that tells before its list drops down.
class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

// How the window reads a data file: the data file reader's signature (LoadDataFile), giving the reader's
// code. The reader releases the list it handed out before, so the window lets the diagram go of that
// list before every call.
using TDataFileReader = std::function<uint8_t(const QString& Folder, const QString& FileName,
                                              PComponentInformation Reference, TZEMT_Configuration& Configuration,
                                              PTrack& TrackList)>;

struct TMainWindowStart {
    // The command-line parameters after the program name ("--load" pairs).
    QStringList Parameters;
    // The configuration folder: the "lang" file lives here.
    QString ConfigDirectory;
};

class TZemtDataMainWindow : public QWidget {
    Q_OBJECT
public:
    // Light yellow (6750207 as the form stores it: red 255, green 255, blue 102).
    static constexpr int BackgroundRed = 255, BackgroundGreen = 255, BackgroundBlue = 102;

    // Builds the controls and runs the window's creation steps (InitMainWindow).
    explicit TZemtDataMainWindow(const TMainWindowStart& Start, QWidget* parent = nullptr);
    ~TZemtDataMainWindow() override;

    TDropDownComboBox* ComPortComboBox = nullptr;
    QCheckBox* RS485CheckBox = nullptr;
    QToolButton* ConnectButton = nullptr;
    QToolButton* DisconnectButton = nullptr;
    QCheckBox* CardReaderCheckBox = nullptr;
    QPlainTextEdit* DeviceMemo = nullptr;
    QToolButton* StartButton = nullptr;
    QToolButton* StopButton = nullptr;
    QToolButton* ResultButton = nullptr;
    QToolButton* LoadButton = nullptr;
    QToolButton* ClockButton = nullptr;
    QToolButton* SetupButton = nullptr;
    QToolButton* ClearButton = nullptr;
    QToolButton* ResetButton = nullptr;
    QToolButton* OpenButton = nullptr;
    QToolButton* LoadingButton = nullptr; // in OpenButton's place while a file is being opened
    QToolButton* SaveButton = nullptr;
    QComboBox* CultureBox1 = nullptr;
    FormTranslator Trans{QStringLiteral("ZemtDataMainWindow")};

    // The current folder when the window was created; the modem files live here.
    QString ProgramDirectory;
    // True while the temporary data file of the last read-out holds tracks that may be saved.
    bool TempDataFileValid = false;
    // The file name proposed when saving.
    QString PresetFileName;
    // Filled by the data file reader whenever a read-out or an opened file delivers tracks.
    TZEMT_Configuration ModuleConfiguration{};
    // Root of the track list of the last read-out or opened file, borrowed from the reader.
    PTrack TrackList = nullptr;
    // The port elements behind the entries of ComPortComboBox.
    ComPortList list;
    // Where the open and save dialogs for data files start.
    QString FileDialogFolder;
    // The identification of the module the route leads to (all zero while not connected). The clock and
    // module settings commands take the module's byte order from here.
    TZEMT_ModuleID ConnectedModuleID{};

    // The windows the buttons open and the dialogs of the routes; created after this window, handed
    // over by the program. A missing one leaves its button disabled.
    TTcpIpDialogForm* TcpIpDialog = nullptr;
    TZigBeeControlPanel* ZigBeePanel = nullptr;
    TConnectionPanel* ModemConnectionPanel = nullptr;
    TStartSamplingDialog* StartSamplingDialog = nullptr;
    TModuleSettingsDialog* ModuleSettingsDialog = nullptr;
    TRecentResultsWindow* RecentResultsWindow = nullptr;
    TDiagramForm* DiagramForm = nullptr;
    TPeriodSelectionForm* PeriodSelectionForm = nullptr;
    TGammaCalibrationForm* GammaCalibrationForm = nullptr;

    // The data file reader every read-out and opened file goes through; tests wrap it to see what the
    // diagram holds at the moment the reader releases the old list.
    TDataFileReader DataFileReader;

    // Waits of the connection, in milliseconds. The defaults are what modules and modems need; tests
    // shorten them.
    int32_t InitialReadTimeOut = 800;   // the port record before the first connect
    int32_t ClosedReadTimeOut = 20000;  // every close, and ZigBee and modem routes
    unsigned ModemSettleTime = 3000;    // after the modem reported the connection
    TModemTimings ModemTimings;         // of the modem probe

    // Window events.
    void InitMainWindow();
    void FormShow();
    // Writes the "lang" file; the window's close then ends the program (EndProgram).
    void FormClose();
    // Closing the main window ends the program, whatever other windows are open and whatever exchange
    // is running: the windows are closed, a running exchange is cancelled (it sends nothing more, stops
    // waiting for a reply and shows nothing), the instrument route is closed (once the cancelled
    // exchange has ended: TVisualisationProgram::Exec), and the message loop is asked to end.
    void EndProgram();
    void ShowSoftwareVersion();

    // Port list and connection.
    void GetComPortList();
    void FillComPortList();
    void InitComPortRecord(TComPort& Port);
    uint8_t SelectBusAddress(bool UseBus, TComPort& Port);
    void OpenInstrumentConnection(const QString& EntryText, TComPort& Port);
    void CloseInstrumentConnection(TComPort& Port);
    void ConnectInstrument();
    void DisconnectInstrument();
    void CardReaderCheckBoxClick();
    bool Connected() const;

    // Instrument commands.
    void StartSampling();
    void StopSampling();
    void SetRealTimeClock();
    void ClearData();
    void ResetMMC();
    void SetupButtonClick();
    void GetResult();

    void UpdateButtons();

    // Data files. The read-out: the period dialog, the download into the temporary data file in the
    // data folder, and its tracks in the diagram.
    void LoadDataFromCard();
    // The open dialog, with the loading sign in OpenButton's place while it runs.
    void OpenDataFile();
    // The open dialog; the chosen file is read with Reference (a recalibrated component) when given.
    void OpenDataFileDialog(PComponentInformation Reference = nullptr);
    // What the gamma detector tools call with a recalibrated component: the open dialog with a copy of it.
    void OpenDataFileForComponent(const TComponentInformation& Component);
    // Makes the gamma tools' "apply to file" re-read a data file with the new component record.
    void RegisterApplyNewConfig();
    // Opens a ".tgb" file into the window and the diagram; any other name, or a file that does not
    // exist, does nothing. Reference: the component a recalibration hands over.
    void LoadDataFileByName(const QString& FileName, PComponentInformation Reference = nullptr);
    // Copies the temporary data file of the last read-out to a file the user chooses.
    void SaveDataFile();
    // The folder of the temporary data file: the application configuration's data folder (empty without
    // one).
    QString DataFolder() const;

    // Makes Button run Handler from now on and lets it follow the window's state. A button nothing is
    // plugged into stays disabled.
    void PlugIn(QToolButton* Button, std::function<void()> Handler);
    bool IsPluggedIn(const QToolButton* Button) const;

    // The language list's culture changed: the localizer follows and the window's texts are translated
    // anew.
    void CultureBox1Select(int Index);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildControls();
    QToolButton* speedButton(const char* name);
    void layoutControls();
    void retranslate();
    void fillCultureBox();
    void readLanguage();
    void setFileDialogFolder();
    void setButtonState(QToolButton* Button, bool Wanted);
    void addMemoLine(const QString& Line);
    TInstrumentRoute route();
    // Runs an instrument command unless another exchange is running, and only while connected.
    void command(const std::function<void()>& Exchange);
    // The diagram (and through it the map) lets go of the shown list, then the reader replaces it; the
    // reader's code.
    uint8_t readDataFile(const QString& Folder, const QString& FileName, PComponentInformation Reference,
                         TZEMT_Configuration& Configuration);

    TMainWindowStart m_start;
    // The file the read-outs go to, held for this window from its first read-out until it ends.
    TTempDataFile m_tempDataFile;
    // The program's exchanges let the message loop run while they wait for a reply: a close of this
    // window is seen at once, also on a silent line. The user's other input is refused meanwhile, but for
    // the communication window's stop: a click would start a second exchange in the middle of the first.
    TExchangeWaits m_exchangeWaits;
    bool m_shownOnce = false;
    QHash<const QToolButton*, std::function<void()>> m_handlers;
    // English hint and caption texts, translated whenever the language changes.
    QHash<QWidget*, QString> m_hints;
    QHash<QWidget*, QString> m_captions;
};
