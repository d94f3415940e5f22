#pragma once
// A simulated module behind a line of its own, for peers that pass instrument frames on: an instrument
// server relaying its client's frames, or a modem's far end. The module listens on a pty; the relay
// writes a request frame to the line and reads the module's reply frame back.
//
// ModuleInstrumentServer: an instrument server on 127.0.0.1 with this module on one of its ports. It
// lists its ports (0xE0 first entry, 0xE1 next, 0xE4 at the end), opens a listed port on 0xE2 (0xE5,
// else 0xE6), relays every other frame, bus frames included, to the module and returns its reply
// unchanged (0xE8 when none comes).

#include "PtyPair.h"
#include "ScriptedInstrumentServer.h"
#include "SimulatedModule.h"

#include <QByteArray>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

class ModuleRelay {
public:
    ModuleRelay(); // the module starts with SimulatedModule::typicalContent()
    ~ModuleRelay();
    ModuleRelay(const ModuleRelay&) = delete;
    ModuleRelay& operator=(const ModuleRelay&) = delete;

    // The near end of the module's line (raw); whoever relays reads and writes here.
    int lineFd() const { return m_fd; }
    // Writes a whole frame and returns the reply frame, empty when none arrives within the time-out.
    QByteArray exchange(const QByteArray& Frame, std::chrono::milliseconds Timeout = std::chrono::milliseconds(500));

    PtyPair pty;
    SimulatedModule module{pty.primary()};

private:
    int m_fd = -1;
    std::mutex m_mutex;
};

// One port of the server's connection list; the defaults describe the typical module on COM3.
struct InstrumentServerEntry {
    uint8_t Port = 3;
    uint8_t DeviceType = 3;
    uint8_t SoftwareVersion = 42;
    uint16_t SerialNumber = 1234;
    uint8_t DeviceFamily = 2;
    QByteArray Name;
};

class ModuleInstrumentServer {
public:
    using Entry = InstrumentServerEntry;

    // Entries: the server's connection list, in order.
    explicit ModuleInstrumentServer(std::vector<Entry> Entries = std::vector<Entry>(1));

    quint16 port() const { return m_server->port(); }
    std::vector<ScriptedInstrumentServer::Request> requests() const { return m_server->requests(); }
    // The 39-byte 0xE3 payload of an entry, written out byte by byte.
    static QByteArray entryPayload(const Entry& E);

    ModuleRelay relay;

private:
    ServerAction answer(const ScriptedInstrumentServer::Request& R);

    std::vector<Entry> m_entries;
    size_t m_next = 0;
    std::unique_ptr<ScriptedInstrumentServer> m_server;
};
