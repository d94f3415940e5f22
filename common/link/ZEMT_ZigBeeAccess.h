#pragma once
// Instruments behind a ZigBee coordinator on a serial port. The coordinator answers the module
// identification with device type 200 and keeps a list of the instruments associated with it; once a
// channel (an instrument's short address) is selected, the same serial route reaches that instrument.
// Closing a route marked with the ZigBee bridge flag first closes the channel (address 0).

#include "Localizer.h"
#include "ZEMT_Communication.h"
#include "ZEMT_Tools.h"

#include <array>
#include <cstdint>

// Coordinator messages (first payload byte); requests carry the flag.
enum : uint8_t {
    zbListFirst = 0xC0,
    zbListNext = 0xC1,
    zbSelectChannel = 0xC2,
    zbListEntry = 0xD0,
    zbEndOfList = 0xD1,
    zbChannelSelected = 0xD2,
};

// Result codes of the coordinator operations.
constexpr uint8_t ErrZigBeeAccess = 27;
constexpr uint8_t ErrZigBeeNoInstruments = 28;
constexpr uint8_t ErrZigBeeSelection = 29;
constexpr uint8_t ErrZigBeeLaterVersion = 34;

constexpr int MaxZigBeeChannels = 256;
// A coordinator that keeps answering a list request with something other than an entry or the end of
// the list is asked again, but no more than this many times in one listing; past it the listing counts
// as a failed exchange.
constexpr int MaxUnexpectedZigBeeReplies = 16;

struct TZigBeeChannelInfo {
    uint16_t ShortAddress = 0;
    uint8_t DeviceFamily = 0;
    uint8_t DeviceType = 0;
    uint8_t SoftwareVersion = 0;
    uint16_t SerialNumber = 0;
    int32_t RequestedSoftwareVersion = 0; // major * 65536 + minor * 256 + build

    bool operator==(const TZigBeeChannelInfo&) const = default;
};

struct TZigBeeChannelList {
    int32_t Count = 0;
    std::array<TZigBeeChannelInfo, MaxZigBeeChannels> Channel{};

    bool operator==(const TZigBeeChannelList&) const = default;
};

// An entry from the payload of a 0xD0 reply (byte 0 is the message type). Bytes the payload does not
// have read as zero.
TZigBeeChannelInfo DecodeZigBeeChannelInfo(TByteSpan Payload);

// 0, 27 (an exchange failed after at least one entry) or 28 (no entry at all). A reply wait cancelled
// because the program is ending (BlockingWait.h) gives 15, as the exchange does, which passes silently.
uint8_t ZigBeeGetChannelList(TComPort Port, TZigBeeChannelList& List);
// 0, 27 (the exchange failed) or 29 (the coordinator did not confirm); 15 when the wait for the
// confirmation was cancelled. Address 0 closes the channel.
uint8_t ZigBeeSetChannel(TComPort Port, uint16_t ShortAddress);
