#pragma once
// The frames of the instrument server's client connections: reading a client's frame out of the bytes
// received so far, telling the server's own commands from frames for the instrument, the server's reply
// frames, and the relay of one frame to the active serial port.
//
// Everything here works on caller-supplied buffers and never reads or writes outside them; the longest
// frame in either direction is ServerFrameBufferSize bytes.

#include "ZEMT_Access.h"
#include "ZEMT_Communication.h"

#include <cstddef>
#include <cstdint>

constexpr size_t ServerFrameBufferSize = 135; // "b", address, control, complement, 128 bytes, sum, "E"

enum class TClientFrameStatus {
    Incomplete, // more bytes are needed before anything can be decided
    Discard,    // the first Consumed bytes are no valid frame (or no frame start); they get no reply
    Frame,      // the first Consumed bytes are one well-formed frame
};

struct TClientFrame {
    TClientFrameStatus Status = TClientFrameStatus::Incomplete;
    size_t Consumed = 0; // Discard and Frame: bytes taken from the start of the data
    bool Bus = false;
    uint8_t BusAddress = 0;
    uint8_t Control = 0;
    size_t PayloadOffset = 0; // Frame: the payload's position in the data
    size_t PayloadLength = 0; // Frame: 1..128
    bool flag() const { return (Control & 0x80) != 0; }
};

// Looks at the bytes received from a client, Data[0 .. Size-1], as the server reads a stream: a byte
// that is no start byte is dropped on its own; a header whose complement does not match is dropped as a
// header (its payload is then looked at for start bytes); a frame whose checksum or end byte is wrong is
// dropped whole.
TClientFrame ReadClientFrame(const uint8_t* Data, size_t Size);

enum class TClientFrameAction { NoReply, ServerCommand, Relay };

// What the server does with a read frame: a server command is a plain frame with its flag set whose
// payload is 0xE0 or 0xE1 alone, or 0xE2 and a port number, exactly as the clients send them. Every
// other well-formed frame is relayed (frames of the configuration program may begin with these bytes);
// a discarded or incomplete one gets no reply.
TClientFrameAction ClientFrameAction(const TClientFrame& Frame, const uint8_t* Data);

// A reply frame of the server into Buffer (at least ServerFrameBufferSize bytes): 0xE3 with Entry (plain
// only), 0xE4 to 0xE8 with their one-byte payload, as a bus frame to BusAddress when Bus is set. Returns
// the frame length, 0 for an unknown code or an 0xE3 without an entry.
size_t BuildServerReply(bool Bus, uint8_t BusAddress, uint8_t Code, const TConnectionEntry* Entry, uint8_t* Buffer);

// Reads one module reply through Read (one call for the start byte, one for the rest of the header, one
// for payload, checksum and end byte) into Reply (at least ServerFrameBufferSize bytes). Returns 0 with
// ReplySize set for a reply to pass on unchanged (its checksum is not judged), smNoReply when not a byte
// came, smMalformedReply for a broken or incomplete frame.
uint8_t ReceiveModuleReply(const TReplyReader& Read, uint8_t* Reply, size_t& ReplySize);

// One relayed exchange on an open port: what is still waiting in its input is dropped (it can only be
// a late reply to an earlier request), the client's frame is written whole and the module's reply read.
// Reply receives what goes back to the client: the module's frame, or the server's 0xE7 or 0xE8 in the
// form of the request. Returns the reply's length (never 0). The port's lock is held throughout.
size_t RelayFrame(const TComPort& Port, const uint8_t* Frame, const TClientFrame& Read, uint8_t* Reply);
