#pragma once
// A simulated Hayes-style modem at the far end of a pseudo-terminal line, on its own thread.
//
// Command mode: characters are echoed while echo is on (ATE1, the factory setting); a carriage return
// ends a command line, which is taken from its first "AT" on (anything before it is ignored, as line
// noise). The commands E, Q, V, Z, &F, H, D, O, S registers and the other letters with a number are
// understood; result codes are "\r\n<text>\r\n" (verbose) or "<digit>\r" (ATV0), none with ATQ1.
// The echo and the result of a line leave in one write.
// Dialling (ATD, ATDT, ATDP + number) answers after a delay with CONNECT (then data mode), NO CARRIER,
// BUSY or nothing, as set. In data mode bytes are kept as data; "+++" returns to command mode with OK
// after the escape delay.
//
// Test modes: silent (never sends a byte) and echo-only (echoes, never answers).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class SimulatedModem {
public:
    enum class DialOutcome { Connect, NoCarrier, Busy, Silent };

    explicit SimulatedModem(int PrimaryFd);
    ~SimulatedModem();
    SimulatedModem(const SimulatedModem&) = delete;
    SimulatedModem& operator=(const SimulatedModem&) = delete;

    void setSilent(bool Silent);
    void setEchoOnly(bool EchoOnly);
    void setEcho(bool Echo);
    void setDialOutcome(DialOutcome Outcome, std::chrono::milliseconds Delay = std::chrono::milliseconds(50),
                        std::string ConnectText = "CONNECT 9600");
    void setEscapeDelay(std::chrono::milliseconds Delay);
    // The far end of the telephone line (a raw descriptor, -1: none): in data mode the bytes from the
    // computer go there, and what arrives from there goes to the computer.
    void setRemoteLine(int Fd);

    // Every command line received (without its carriage return) and every escape sequence ("+++").
    std::vector<std::string> commands() const;
    bool waitForCommands(size_t Count, std::chrono::milliseconds Timeout) const;
    std::string dialledNumber() const;
    bool online() const;     // connected, in data mode or online command mode
    bool dataMode() const;
    std::string data() const; // bytes received in data mode
    bool echo() const;

private:
    void run();
    void take(const uint8_t* Data, size_t Size, std::string& Out);
    void commandLine(const std::string& Line, std::string& Out);
    std::string result(int Code, const std::string& Text) const;
    void writeAll(const std::string& Bytes);
    void passFromRemote();

    int m_fd;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_silent = false;
    bool m_echoOnly = false;
    bool m_echo = true;
    bool m_quiet = false;
    bool m_verbose = true;
    DialOutcome m_outcome = DialOutcome::Connect;
    std::chrono::milliseconds m_dialDelay{50};
    std::string m_connectText = "CONNECT 9600";
    std::chrono::milliseconds m_escapeDelay{0};
    int m_remote = -1;
    std::string m_line;
    int m_plusCount = 0;
    bool m_online = false;
    bool m_dataMode = false;
    std::string m_data;
    std::string m_dialled;
    std::vector<std::string> m_commands;
    // A result that leaves later (dialling, escape), with the state it brings.
    struct Pending {
        std::chrono::steady_clock::time_point When;
        std::string Bytes;
        bool Connect = false;
    };
    std::optional<Pending> m_pending;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
