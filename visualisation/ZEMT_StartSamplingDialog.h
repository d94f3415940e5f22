#pragma once
// The start sampling dialog: lists the valid measurement cycles stored in the connected module, lets the
// user pick one (or type its name) and starts it. The dialog runs its exchanges itself and hands back
// the command's result code; the caller shows it.

#include "Localizer.h"
#include "ZEMT_Access.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

// The result code of a start that the user cancelled; it has no message.
constexpr uint8_t StartSamplingCancelled = 15;
// The result code of a confirmed choice that names no cycle of the module (a typed name no slot
// carries, or an empty list): nothing was started, and the message says that the cycle is invalid.
constexpr uint8_t StartSamplingNoSuchCycle = 16;

// The read time-out (ms) of the start command: a module may take a while to set up its cycle.
constexpr int32_t StartSamplingReadTimeOut = 5111;

// The names the dialog offers: the Name of every slot whose Valid is 1, in slot order.
QStringList ValidCycleNames(const TZEMT_CycleInformationList& List);

// The slot a chosen name starts: the first valid slot of that name, else the first slot of that name
// valid or not (a name typed in). An empty name, or one that no slot carries, starts nothing.
std::optional<uint8_t> CycleSlotForName(const TZEMT_CycleInformationList& List, const QString& Name);

class TStartSamplingDialog : public QDialog {
    Q_OBJECT
public:
    explicit TStartSamplingDialog(QWidget* parent = nullptr);

    // Reads the cycle list, shows the dialog and starts the chosen cycle. Error: the read's code when
    // reading failed (the dialog is not shown), StartSamplingCancelled when the user did not confirm,
    // StartSamplingNoSuchCycle when the chosen name matched no cycle (nothing is sent then), the start
    // command's code otherwise: 0 only when a cycle was started. NameOfStartedCycle gets the chosen name
    // only then.
    void StartSampling(TComPort SelectedComPort, QString& NameOfStartedCycle, uint8_t& Error);

    // The port of the last call (a copy).
    TComPort ComPort;

    QLabel* SelectCycleLabel = nullptr;
    QComboBox* CycleSelectionComboBox = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    FormTranslator Trans{QStringLiteral("StartSamplingDialog")};
};
