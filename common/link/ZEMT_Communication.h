#pragma once
// The instrument frame and the serial exchange: one request frame out, one reply frame back.
//
// Frame (both directions):
//   plain: 'B' control ~control payload[N] sumLow sumHigh 'E'          (N + 6 bytes)
//   bus:   'b' address control ~control payload[N] sumLow sumHigh 'E'  (N + 7 bytes)
// control = N - 1 in bits 0..6, bit 7 = the flag; N = 1..128; the checksum is the payload's byte sum
// modulo 65536, low byte first.

#include "SerialPort.h"
#include "ZEMT_GlobalDefinitions.h"

#include <array>
#include <cstdint>
#include <functional>

// Route flags of TComPort::Bridge; several may be set together (a modem or ZigBee route is also serial).
constexpr uint8_t BridgeSerial = 1;
constexpr uint8_t BridgeInstrumentServer = 2;
constexpr uint8_t BridgeZigBee = 4;
constexpr uint8_t BridgeModem = 8;

// Result codes of an exchange.
constexpr uint8_t TransferSuccess = 0;
constexpr uint8_t TransferNoPort = 1;
constexpr uint8_t TransferBadLength = 2;
constexpr uint8_t TransferNoReply = 3;
constexpr uint8_t TransferFrameError = 4;
// The exchange was given up because a cancel was requested (BlockingWait.h; the program is ending): at
// once before anything is sent, or where it waited for the reply. Like every cancel, it passes silently.
constexpr uint8_t TransferCancelled = 15;
constexpr uint8_t TransferServerNotConnected = 32;
// The route was busy: another exchange on it awaited its reply (one started from the message loop that
// this one lets run). Nothing was sent; like a cancel, it passes silently.
constexpr uint8_t TransferRouteBusy = 33;

constexpr uint8_t FrameStartPlain = 0x42; // 'B'
constexpr uint8_t FrameStartBus = 0x62;   // 'b'
constexpr uint8_t FrameEnd = 0x45;        // 'E'
constexpr uint8_t ProtocolBus = 1;
constexpr uint8_t BusAddressAny = 251;
constexpr int MaxPayloadSize = MessageBufferSize;
constexpr int MaxFrameSize = MaxPayloadSize + 7;

// The route to one module; passed by value.
struct TComPort {
    TPortHandle Handle = InvalidPortHandle;
    int32_t ReadTotalTimeOut = 0; // ms, the wait of each read of an exchange
    uint8_t Bridge = 0;
    int32_t BaudRate = 0;         // 9600 selects 9600 baud, anything else 256000
    uint8_t Protocol = 0;         // 1 = addressed bus frames
    uint8_t BusAddress = 0;       // 1..250; 251 accepts a reply from any address
};

// The program's current route. Only the main window changes it.
TComPort GetComPort();
void SetComPort(const TComPort& Port);

struct TFrame {
    std::array<uint8_t, MaxFrameSize> Bytes{};
    size_t Size = 0;
};

uint16_t PayloadChecksum(const uint8_t* Payload, size_t Length);
uint8_t ControlByte(uint8_t Length, uint8_t Flag);
// The request frame for Payload[0 .. Length-1]; Length must be 1..128 (else an empty frame).
TFrame BuildFrame(const TComPort& Port, uint8_t Flag, const uint8_t* Payload, uint8_t Length);

// Header checks of a reply: Got bytes of the asked 3 (plain) or 4 (bus) in Header.
// AnyAddress: a bus address of 251 accepts a reply from any address (serial lines only; the instrument
// server route has no such wildcard).
bool CheckReplyHeader(const uint8_t* Header, size_t Got, const TComPort& Port, bool AnyAddress = true);
// Trailer checks: Got bytes of the asked 3 (checksum low, high, end byte) against the payload's sum.
bool CheckReplyTrailer(const uint8_t* Trailer, size_t Got, uint16_t Sum);

// Reads up to Count bytes into Data in one call, returning how many arrived.
using TReplyReader = std::function<size_t(uint8_t* Data, size_t Count)>;

// Receives and checks one reply frame through Read (one call for the header, one for the payload, one
// for the trailer) and returns 0, 3 or 4. Flag and ReplyLength are written once the header is good;
// Buffer receives the payload (at most 128 bytes, never more).
uint8_t ReceiveReply(const TReplyReader& Read, const TComPort& Port, uint8_t& Flag, uint8_t& ReplyLength,
                     TMessageBuffer& Buffer, bool AnyAddress = true);

// Applies speed, frame settings and time-outs to the port and empties its queues.
void ConfigurePort(const TComPort& Port);

// One frame exchange on a serial route. On entry Buffer[0 .. Length-1] is the request and Flag = 1 asks
// for the flag bit; on 0 Buffer[0 .. ReplyLength-1] is the reply and Flag the reply's flag.
// The port's lock is held for the whole exchange, so threads sharing a port take turns. While a cancel is
// requested the exchange sends nothing and gives 15; a reply wait it breaks off gives 15 as well.
uint8_t SerialTransfer(TComPort Port, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength, TMessageBuffer& Buffer);
