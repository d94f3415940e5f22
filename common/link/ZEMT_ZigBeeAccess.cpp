#include "ZEMT_ZigBeeAccess.h"

#include "ZEMT_Access.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

uint8_t byteAt(TByteSpan b, size_t i) { return i < b.size() ? b[i] : 0; }

// One request to the coordinator. Bytes behind a reply are cleared so a short reply reads as zeros.
struct CoordinatorExchange {
    TMessageBuffer Buffer{};
    uint8_t ReplyLength = 0;

    uint8_t run(const TComPort& Port, uint8_t Length)
    {
        uint8_t flag = 1;
        const uint8_t result = Transfer(Port, flag, Length, ReplyLength, Buffer);
        if (result == 0)
            std::fill(Buffer.begin() + ReplyLength, Buffer.end(), uint8_t(0));
        return result;
    }
    TByteSpan reply() const { return TByteSpan(Buffer.data(), ReplyLength); }
};

} // namespace

TZigBeeChannelInfo DecodeZigBeeChannelInfo(TByteSpan Payload)
{
    TZigBeeChannelInfo info;
    info.ShortAddress = uint16_t(byteAt(Payload, 1) | (byteAt(Payload, 2) << 8));
    info.DeviceType = byteAt(Payload, 3);
    info.SoftwareVersion = byteAt(Payload, 4);
    info.SerialNumber = uint16_t((byteAt(Payload, 5) << 8) | byteAt(Payload, 6));
    info.DeviceFamily = byteAt(Payload, 7);
    info.RequestedSoftwareVersion =
        int32_t((uint32_t(byteAt(Payload, 8)) << 16) | (uint32_t(byteAt(Payload, 9)) << 8) | byteAt(Payload, 10));
    return info;
}

uint8_t ZigBeeGetChannelList(TComPort Port, TZigBeeChannelList& List)
{
    int n = 0;
    int unexpected = 0;
    bool failed = false;
    // The list has room for 256 entries: a coordinator offering more is simply not asked further.
    while (n < MaxZigBeeChannels) {
        CoordinatorExchange x;
        x.Buffer[0] = n == 0 ? zbListFirst : zbListNext;
        if (x.run(Port, 1) != 0) {
            failed = true;
            break;
        }
        const uint8_t type = x.Buffer[0];
        if (type == zbEndOfList)
            break;
        if (type == zbListEntry) {
            List.Channel[size_t(n)] = DecodeZigBeeChannelInfo(x.reply());
            ++n;
            continue;
        }
        if (++unexpected > MaxUnexpectedZigBeeReplies) {
            failed = true;
            break;
        }
    }
    List.Count = n;
    if (n == 0)
        return ErrZigBeeNoInstruments;
    return failed ? ErrZigBeeAccess : 0;
}

uint8_t ZigBeeSetChannel(TComPort Port, uint16_t ShortAddress)
{
    CoordinatorExchange x;
    x.Buffer[0] = zbSelectChannel;
    x.Buffer[1] = uint8_t(ShortAddress & 0xFF);
    x.Buffer[2] = uint8_t(ShortAddress >> 8);
    if (x.run(Port, 3) != 0)
        return ErrZigBeeAccess;
    return x.Buffer[0] == zbChannelSelected ? 0 : ErrZigBeeSelection;
}

TZigBeeControlPanel::TZigBeeControlPanel(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ZigBeeControlPanel"));
    setWindowTitle(QStringLiteral("ZigBeeControlPanel"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102)); // 6750207 as 0x00BBGGRR
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(Translator1.translate(QStringLiteral("Select instrument")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ChannelSelectionComboBox = new QComboBox(this);
    ChannelSelectionComboBox->setObjectName(QStringLiteral("ChannelSelectionComboBox"));
    OKButton = new QPushButton(Translator1.translate(QStringLiteral("OK")), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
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
    return GetModuleVersionText(Info.DeviceType) + QStringLiteral(", ") + Translate(QStringLiteral("SN"))
        + QStringLiteral(": ") + QString::number(Info.SerialNumber) + QStringLiteral(", ")
        + Translate(QStringLiteral("SV")) + QStringLiteral(": ") + QString::number(Info.SoftwareVersion);
}

uint8_t TZigBeeControlPanel::ZigBeeSelectChannel(TComPort ComPort, TZigBeeChannelInfo& ChannelInfo)
{
    const uint8_t listed = ZigBeeGetChannelList(ComPort, m_list);
    if (listed != 0)
        return listed;

    ChannelSelectionComboBox->clear();
    for (int i = 0; i < m_list.Count && i < MaxZigBeeChannels; ++i)
        ChannelSelectionComboBox->addItem(ChannelText(m_list.Channel[size_t(i)]));
    ChannelSelectionComboBox->setCurrentIndex(0);

    if (exec() != QDialog::Accepted)
        return 0;
    const int chosen = ChannelSelectionComboBox->currentIndex();
    if (chosen < 0 || chosen >= m_list.Count || chosen >= MaxZigBeeChannels)
        return 0;
    ChannelInfo = m_list.Channel[size_t(chosen)];
    if (ChannelInfo.RequestedSoftwareVersion > ProtocolVersionValue)
        return ErrZigBeeLaterVersion;
    return ZigBeeSetChannel(ComPort, ChannelInfo.ShortAddress);
}

uint8_t TZigBeeControlPanel::ZigBeeCloseChannel(TComPort ComPort) { return ZigBeeSetChannel(ComPort, 0); }
