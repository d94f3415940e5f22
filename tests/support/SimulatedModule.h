#pragma once
// A simulated instrument module at the far end of a pseudo-terminal line. It runs its own thread,
// reads request frames from the pty's primary side and answers each with one reply frame, as a plain
// module or as a module at an address of the RS485 bus.
//
// Message handling is a table from message type to handler. The standard table answers the module
// identification, information, settings, component, cycle header, memory card reset, clear, clock,
// start/stop sampling and recent readings messages; installStandardHandlers() is the place to add more
// (a memory card, say), and a test may replace any entry with setHandler().
//
// Faults are injected into the reply frames (silence, a truncated header, a wrong checksum, ...) for a
// number of replies or until cleared. Every request payload received is recorded.
//
// The frame code here is written independently of the code under test on purpose.

#include "ZEMT_GlobalDefinitions.h"

#include <QByteArray>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

struct SimulatedReply {
    std::vector<uint8_t> Payload;
    bool Flag = true; // final and status replies carry the flag
};

enum class ModuleFault {
    None,
    Silence,         // no reply at all
    TruncatedHeader, // only the first two bytes of the frame
    ShortPayload,    // the header and half the payload, then nothing
    WrongChecksum,
    WrongEndByte,
    WrongBusAddress, // a bus reply carrying another address
    TrailingGarbage, // a good frame followed by a stray byte
    SplitReply,      // the frame in several writes with pauses in between
    LateReply,       // the whole frame, but only after a delay
};

class SimulatedModule {
public:
    struct Content {
        // Addressing: a plain module answers plain frames; a bus module answers bus frames for its
        // address (and for 251, the address of a lone module) and ignores every other frame.
        bool Bus = false;
        uint8_t Address = 1;

        TZEMT_ModuleID ModuleID;
        uint8_t IdentificationByteOrderFlag = 0; // byte 29 of the identification reply
        bool RequireLaterVersion = false;        // answer the identification with 27
        TZEMT_ModuleInfo ModuleInfo;
        TModuleSettings Settings;
        std::array<TComponentInformation, MaxComponents> Components{};
        std::vector<TCycleInformation> Cycles; // slots beyond these answer 24
        // Message type -> refusal sub-code: that message is answered with 11 and the sub-code.
        std::map<uint8_t, uint8_t> Refusals;
        // (message type, component index) -> refusal sub-code: the block (5) or extended block (30) of
        // that one component is refused so, those of the others are taken.
        std::map<std::pair<uint8_t, uint8_t>, uint8_t> ComponentRefusals;
        // The readings reply: value count, five 17-byte texts and the 41-byte position text, as bytes.
        uint8_t ReadingsValueCount = 0;
        std::array<QByteArray, 5> ReadingsTexts;
        QByteArray ReadingsPosition;

        // What the module was told.
        std::vector<uint8_t> Clock; // the 7 bytes of the last clock message
        std::optional<uint8_t> StartedCycle;
        bool Sampling = false;
        int CardResets = 0;
        int DataClears = 0;

        uint8_t byteOrder() const { return ModuleID.DeviceType == 4 ? 1 : 0; }
    };

    // Handler of one message type, called on the module's thread with the content locked;
    // no value = stay silent.
    using Handler = std::function<std::optional<SimulatedReply>(const std::vector<uint8_t>& Request, Content& Content)>;

    // Listens on the primary side of a pty (the caller keeps the pty alive longer than the module).
    explicit SimulatedModule(int PrimaryFd);
    ~SimulatedModule();
    SimulatedModule(const SimulatedModule&) = delete;
    SimulatedModule& operator=(const SimulatedModule&) = delete;

    // A typical module: device type 3, a few components, two cycles.
    static Content typicalContent();

    void configure(const std::function<void(Content&)>& Change);
    Content content() const;
    void setHandler(uint8_t MessageType, Handler H);
    // The handler of a message type now (empty when none), so that a replacement can hand on the
    // requests it leaves alone.
    Handler handler(uint8_t MessageType) const;
    // Frames that arrive with the flag clear (the continuation frames of a multi-frame write, whose
    // first byte is data, not a message type) go to this handler instead of the table, once one is set.
    void setIntermediateHandler(Handler H);

    // Applies Fault to the next Count replies (-1: until cleared).
    void setFault(ModuleFault Fault, int Count = -1);
    void clearFault() { setFault(ModuleFault::None); }
    void setSplitPause(std::chrono::milliseconds Pause);
    void setLateDelay(std::chrono::milliseconds Delay);

    std::vector<std::vector<uint8_t>> requests() const;
    std::vector<uint8_t> requestTypes() const;
    // The flag of each request, in the order of requests().
    std::vector<bool> requestFlags() const;
    void clearRequests();
    // Waits until at least Count requests are recorded (since the last clearRequests); a request is
    // recorded, and the fault to apply to its reply decided, before any reply is written.
    bool waitForRequests(size_t Count, std::chrono::milliseconds Timeout) const;
    // Replies fully written (late ones included) since the start.
    int repliesWritten() const { return m_replies; }
    bool waitForReplies(int Count, std::chrono::milliseconds Timeout) const;

protected:
    void installStandardHandlers();

private:
    void run();
    void takeFrames(std::vector<uint8_t>& Rx);
    void answer(const std::vector<uint8_t>& Request, bool Flag);
    std::vector<uint8_t> buildFrame(const SimulatedReply& Reply, bool Bus, uint8_t Address) const;
    void send(std::vector<uint8_t> Frame, ModuleFault Fault, size_t PayloadSize, bool Bus);
    void writeAll(const uint8_t* Data, size_t Size);
    void countReply();

    int m_fd;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_replied;
    Content m_content;
    std::map<uint8_t, Handler> m_handlers;
    Handler m_intermediateHandler;
    std::vector<std::vector<uint8_t>> m_requests;
    std::vector<bool> m_requestFlags;
    ModuleFault m_fault = ModuleFault::None;
    int m_faultCount = -1;
    std::chrono::milliseconds m_splitPause{20};
    std::chrono::milliseconds m_lateDelay{300};
    std::atomic<int> m_replies{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
