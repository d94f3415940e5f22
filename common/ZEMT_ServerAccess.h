#pragma once
// The client side of the instrument server route: one TCP connection carries the instrument frames
// unchanged, plus a few server messages by which the client lists the server's ports with the
// instruments found on them and chooses one.

#include "ZEMT_GlobalDefinitions.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

struct TComPort;

// Server messages (first payload byte).
enum : uint8_t {
    smProbeFirst = 0xE0,
    smNext = 0xE1,
    smSelectPort = 0xE2,
    smConnectionEntry = 0xE3,
    smEndOfList = 0xE4,
    smPortOpened = 0xE5,
    smPortNotOpened = 0xE6,
    smMalformedReply = 0xE7,
    smNoReply = 0xE8,
};

constexpr int MaxServerConnections = 30;
constexpr int ConnectionEntryPayloadSize = 39;
constexpr int ConnectionNameSize = 32;

struct TConnectionEntry {
    uint8_t Port = 0;
    uint8_t DeviceType = 0;
    uint8_t SoftwareVersion = 0;
    uint8_t Reserved = 0;
    uint16_t SerialNumber = 0;
    uint8_t DeviceFamily = 0;
    QByteArray Name; // short 8-bit text, at most 32 bytes
};

struct TConnectionList {
    int32_t NumberOfConnections = 0;
    std::array<TConnectionEntry, MaxServerConnections> Connection{};
};

// The 39-byte payload of message 0xE3 (the name's bytes, then a zero byte when shorter than 32).
QByteArray EncodeConnectionEntry(const TConnectionEntry& Entry);
// Reads an 0xE3 payload of Length bytes; the name ends at the first zero byte, at 32 bytes or at the
// end of the payload.
TConnectionEntry DecodeConnectionEntry(TByteSpan Payload, int Length);

// Connects the communication window's client; raises the client's failure when the connection cannot
// be made.
bool ConnectServer(const QString& Host, uint16_t Port);
void DisconnectServer();
bool ServerConnected();

// The TCP route of Transfer, same contract. Not connected or a bad length: 32. A read that times out or
// a connection closed by the server is raised (ETcpClientError).
uint8_t TcpTransfer(const TComPort& Port, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength,
                    TMessageBuffer& Buffer);

uint8_t GetServerConnectionList(TConnectionList& List);
uint8_t SelectServerConnection(uint8_t PortNumber);
