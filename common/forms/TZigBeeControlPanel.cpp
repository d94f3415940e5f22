/*
 * Shows the instruments a ZigBee coordinator reports in a combo box and switches the coordinator's
 * channel to the one the user picks. ZigBeeSelectChannel fetches the list into m_list, fills the
 * box, runs the dialog modally and selects the chosen entry's short address; ZigBeeCloseChannel
 * selects address zero.
 */
#include "TZigBeeControlPanel.h"

#include "ProgramEnd.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TZigBeeControlPanel::TZigBeeControlPanel(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ZigBeeControlPanel"));
    setWindowTitle(QStringLiteral("ZigBeeControlPanel"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102)); // 6750207 as 0x00BBGGRR
    setPalette(pal);
    // This is needed for the palette's window colour to fill the dialog's background.
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(Translator1.translate(QStringLiteral("Select instrument")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ChannelSelectionComboBox = new QComboBox(this);
    ChannelSelectionComboBox->setObjectName(QStringLiteral("ChannelSelectionComboBox"));
    OKButton = new QPushButton(Translator1.translate(QStringLiteral("OK")), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // Return on the list chooses the instrument it shows.
    OKButton->setDefault(true);
    CancelButton = new QPushButton(Translator1.translate(QStringLiteral("CANCEL")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(Label1);
    layout->addWidget(ChannelSelectionComboBox);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString TZigBeeControlPanel::ChannelText(const TZigBeeChannelInfo& Info)
{
    // E.g. "ZEMT V2.0, SN: 12345, SV: 7": the module version text, the serial number and the
    // software version, with the labels translated.
    return GetModuleVersionText(Info.DeviceType) + QStringLiteral(", ") + Translate(QStringLiteral("SN"))
        + QStringLiteral(": ") + QString::number(Info.SerialNumber) + QStringLiteral(", ")
        + Translate(QStringLiteral("SV")) + QStringLiteral(": ") + QString::number(Info.SoftwareVersion);
}

uint8_t TZigBeeControlPanel::ZigBeeSelectChannel(TComPort ComPort, TZigBeeChannelInfo& ChannelInfo)
{
    // Any nonzero result of the list request is returned as is, before any dialog shows.
    const uint8_t listed = ZigBeeGetChannelList(ComPort, m_list);
    if (listed != 0)
        return listed;
    // Not to a program that was closed meanwhile: no channel is chosen then.
    if (!ProgramEnd::MayAskUser())
        return TransferCancelled;

    ChannelSelectionComboBox->clear();
    // The loop is bounded by both the reported count and the array size.
    for (int i = 0; i < m_list.Count && i < MaxZigBeeChannels; ++i)
        ChannelSelectionComboBox->addItem(ChannelText(m_list.Channel[size_t(i)]));
    ChannelSelectionComboBox->setCurrentIndex(0);

    if (exec() != QDialog::Accepted)
        return 0;
    const int chosen = ChannelSelectionComboBox->currentIndex();
    // This guards against an empty box (index -1) and an index beyond the list.
    if (chosen < 0 || chosen >= m_list.Count || chosen >= MaxZigBeeChannels)
        return 0;
    // ChannelInfo is copied before the version check, so a later-version refusal still overwrites
    // it without selecting a channel.
    ChannelInfo = m_list.Channel[size_t(chosen)];
    // The test is strictly greater, so an instrument requesting exactly this version is accepted.
    if (ChannelInfo.RequestedSoftwareVersion > ProtocolVersionValue)
        return ErrZigBeeLaterVersion;
    return ZigBeeSetChannel(ComPort, ChannelInfo.ShortAddress);
}

uint8_t TZigBeeControlPanel::ZigBeeCloseChannel(TComPort ComPort) { return ZigBeeSetChannel(ComPort, 0); }
