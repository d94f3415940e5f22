#pragma once
// The ZigBee panel: lists the instruments of a ZigBee coordinator and lets the user choose the one the
// serial route then reaches.

#include "Localizer.h"
#include "ZEMT_ZigBeeAccess.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TZigBeeControlPanel : public QDialog {
    Q_OBJECT
public:
    explicit TZigBeeControlPanel(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QComboBox* ChannelSelectionComboBox = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    FormTranslator Translator1{QStringLiteral("ZigBeeControlPanel")};

    // Lists the coordinator's instruments and lets the user choose one. Cancel returns 0 and leaves
    // ChannelInfo as it was; OK selects the chosen channel (or gives 34 when the instrument requires a
    // later program). A wait for the coordinator cancelled because the program is ending gives 15.
    uint8_t ZigBeeSelectChannel(TComPort ComPort, TZigBeeChannelInfo& ChannelInfo);
    uint8_t ZigBeeCloseChannel(TComPort ComPort);

    // The combo box line of one entry.
    static QString ChannelText(const TZigBeeChannelInfo& Info);

private:
    TZigBeeChannelList m_list;
};
