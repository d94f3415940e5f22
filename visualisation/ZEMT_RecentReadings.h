#pragma once
// The recent readings window: the current reading of one result of one component of the connected
// instrument (the recent value, or the average, minimum or maximum of the running cycle) with its name,
// time and, where the instrument has one, its GPS position. Readings are taken on UPDATE or on a timer;
// each can be placed on the map window, and each is forwarded as six text lines to a second serial port
// so that a data logger or display can follow the instrument.
//
// Forwarding stream of one reading (one byte per character, the low 8 bits of its code):
//   date LF time LF gps LF name LF value LF result LF CR
// A failed reading forwards six empty lines. Write failures are ignored: a forwarding port that
// vanished never stops the readings.

#include "Localizer.h"
#include "MapUnit.h"
#include "SerialPort.h"
#include "ZEMT_Access.h"

#include <QByteArray>
#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class TExchangeWindow;

// The texts of one reading, in the order the readings command returns them.
struct TResultStrings {
    QString NameString;
    QString ValueString;
    QString ResultString;
    QString TimeString;
    QString DateString;
    QString GpsString; // the degree sign already in place
};

// Result items of a reading request.
enum : uint8_t { riRecent = 0, riAverage = 1, riMinimum = 2, riMaximum = 3 };

// The text without its leading blanks.
QString TrimLeadingBlanks(const QString& Text);

// Reads the instrument's GPS text, e.g. "45.25000°N 9.50000°E 123.4m 5.0m": latitude, degree sign and
// hemisphere, blank, longitude, degree sign and hemisphere, blank, altitude and unit letter, blank,
// deviation and unit letter. Leading blanks are skipped. A text that does not then begin with a digit is
// no position (GPS_Status 0, everything else 0). Otherwise GPS_Status is 1 and each field is read as far
// as it is there: a number that is missing or malformed is 0, a missing hemisphere counts as N or E, a
// missing unit letter is 0. Numbers take the regional decimal separator (the first "." stands for it).
TGlobalPosition ParseGpsText(const QString& GpsText);

// One byte per character (the low 8 bits of its code), then LineEnd.
QByteArray StringToPortBytes(const QString& Text, const QByteArray& LineEnd);
// The whole stream one reading forwards.
QByteArray ReadingsStreamBytes(const TResultStrings& Strings);
// The six writes of one reading when OutputPort is valid; write results are ignored.
void WriteReadingsToPort(TPortHandle OutputPort, const TResultStrings& Strings);
// 8N1 at BaudRate, no flow control, DTR and RTS on, applied over the port's current state; then both
// queues are emptied. No time-outs are set. False when a step failed.
bool ConfigureOutputPort(TPortHandle Port, int BaudRate);

// The name label of a reading: the name alone for Recent, else "<name> (<date>, <time>)".
QString ReadingNameText(const TResultStrings& Strings, uint8_t ResultItem);

// The names of the forwarding ports that can be opened now: "COM1" to "COM9", "//./COM10" to
// "//./COM30"; each is opened and closed again at once, so a port open anywhere is not listed.
QStringList AvailableOutputPortNames();
// The COM number of a port name ("COM7", "//./COM12"), 0 when it names none of COM1 to COM30.
int OutputPortNumber(const QString& Name);

// The port list of the window: it is filled each time it drops down.
class TPortComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void dropDown();
};

class TRecentResultsWindow : public QWidget {
    Q_OBJECT
public:
    // MapForm: the map window the readings are placed on (not owned; nullptr: no map).
    explicit TRecentResultsWindow(TGoogleMapsForm* MapForm = nullptr, QWidget* parent = nullptr);
    ~TRecentResultsWindow() override;

    // Shows the window (without blocking) for AccessedPort and loads its component list.
    void ShowRecentResultWindow(TComPort AccessedPort);
    // One reading: labels, map, forwarding.
    void GetRecentReadings();

    // Handlers
    void SelectComponent(int Index);
    void SelectResultIndex(int Index);
    void UpdateRecentReadings();
    void AutoCheckBoxClick();
    void IntervalTimerTimer();
    void ComPortComboBoxDropDown();
    void ConnectButtonClick();
    void GetAvailableComPorts();

    TComPort ComPort;
    TPortHandle OutputPort = InvalidPortHandle;
    TZEMT_ModuleID ModuleID;
    std::array<uint8_t, MaxComponents + 1> ComponentIndexList{};
    uint8_t ComponentCount = 0;
    uint8_t SelectedComponent = 0;
    uint8_t SelectedResultIndex = 0;
    uint8_t SelectedResultItem = 0;

    // The timer interval (ms) of each entry of the interval list; tests shorten them.
    std::array<int, 6> IntervalMilliseconds{1000, 5000, 10000, 30000, 60000, 900000};

    TGoogleMapsForm* GoogleMapsForm = nullptr;

    QComboBox* ComponentIndexComboBox = nullptr;
    QComboBox* ResultItemComboBox = nullptr;
    QComboBox* ResultIndexComboBox = nullptr;
    QPushButton* ReadResultButton = nullptr;
    QCheckBox* AutoCheckBox = nullptr;
    QComboBox* IntervalComboBox = nullptr;
    QTimer* IntervalTimer = nullptr;
    QCheckBox* ViewMapCheckBox = nullptr;
    QFrame* ResultFrame = nullptr;
    QLabel* NameLabel = nullptr;
    QLabel* GpsLabel = nullptr;
    QLabel* ValueLabel = nullptr;
    QLabel* ResultLabel = nullptr;
    TPortComboBox* ComPortComboBox = nullptr;
    QPushButton* ConnectButton = nullptr;
    FormTranslator Trans{QStringLiteral("RecentResultsWindow")};

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void stopAuto();
    // Whether Target belongs to "Auto" or its interval list (the list's pop-up included), or is this
    // window's own window in the window system, which the window system's input reaches first.
    bool isAutoControl(const QObject* Target) const;

    bool m_scanning = false; // the component scan holds the line
    TExchangeWindow* m_reading = nullptr; // while a reading runs
};
