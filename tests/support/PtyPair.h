#pragma once
// A pseudo-terminal pair standing in for a serial line: the secondary side's path is what a test maps
// a COM port to (the code under test opens it as a serial device); the primary side's descriptor is the
// far end of the line (a simulated module, or the test itself). Both ends are raw.
//
// The pair keeps its own descriptor of the secondary side open for its whole life, so the primary side
// never sees a hang-up when the code under test closes and reopens the port.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int primary() const { return m_primary; }
    const std::string& secondaryPath() const { return m_path; }

    // Writes all bytes to the far end's side of the line (they arrive at the secondary side).
    void write(const std::vector<uint8_t>& bytes);
    // Reads from the primary side what the code under test sent, until Count bytes or the time-out.
    std::vector<uint8_t> read(size_t count, std::chrono::milliseconds timeout);
    // Everything that arrives within the time-out after the last byte.
    std::vector<uint8_t> drain(std::chrono::milliseconds quiet);
    // Bytes written by the far end reach the secondary side a little later (the kernel passes them on
    // in its own time). Waits until at least Count bytes are queued there, unread by the code under
    // test; false when they are not by the (generous) limit.
    bool waitForQueued(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

private:
    int m_primary = -1;
    int m_secondary = -1;
    std::string m_path;
};
