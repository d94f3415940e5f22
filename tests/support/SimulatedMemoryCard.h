#pragma once
// The memory card of a simulated module: it answers the download messages - module identification (17),
// module information (27), data info (20), component information (19), configuration blocks (18, 31),
// the request of all data (14) or of a period (28), and the data frames one by one (15) - from a
// description of the card: the module, its components and the stored data as a sequence of data headers
// and data blocks.
//
// The card installs its handlers on a SimulatedModule (serial route) and answers the same messages for a
// test instrument server (serverAction(), TCP route). Data blocks are built from their time stamp and a
// seed only when they are sent, so a long card costs little memory.
//
// Module side choices: every reply of the download carries the flag clear except the end of the data
// (25, flag set) and refusals (11, flag set); a data block travels as one 0x55 frame and as many 0xAA
// frames as it needs, each with at most 127 block bytes, the last one only as long as what is left.
// A period is answered with the data header in force for its first block, then its blocks, with each
// later header that applies to one of them in front of it.

#include "ScriptedInstrumentServer.h"
#include "SimulatedModule.h"
#include "ZEMT_GlobalDefinitions.h"
#include "ZEMT_Tools.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class SimulatedMemoryCard {
public:
    struct Item {
        bool Header = false;
        // A data header: it applies to the blocks after it.
        uint16_t HeaderCount = 0;
        uint32_t Availability0to31 = 0;
        uint32_t Availability32to61 = 0;
        uint8_t HeaderFlags = 0;
        // A data block.
        TRealTime Time;
        uint32_t Seed = 0;
    };

    struct Description {
        TZEMT_ModuleID ModuleID; // ByteOrder follows DeviceType
        TZEMT_ModuleInfo ModuleInfo;
        std::array<TComponentInformation, MaxComponents> Components{};
        uint32_t InfoWord1 = 0;
        uint16_t InfoWord2 = 0;
        uint32_t Availability0to31 = 0; // of the data info
        uint32_t Availability32to61 = 0;
        std::optional<uint32_t> StoredValues; // the number of blocks when not given
        std::vector<Item> Items;

        // Faults. A message type answered with this reply instead:
        std::map<uint8_t, SimulatedReply> Overrides;
        // Before the k-th answer to message 15 (from 0) the card stays silent n times.
        std::map<size_t, int> SilenceBeforeDataReply;
        // The k-th answer to message 15 is this reply; the data do not advance.
        std::map<size_t, SimulatedReply> ReplaceDataReply;

        void addHeader(uint32_t Availability0to31, uint32_t Availability32to61, uint8_t Flags = 0);
        void addBlock(const TRealTime& Time, uint32_t Seed);
        size_t blockCount() const;
    };

    // Device type 3 with 41 component slots: components 0 (6-byte records), 3 (126, extended block),
    // 35 (300, extended block) and 40 (10) in the data info; 5 on the module but not in the data info;
    // bit 45 set beyond the component count. Six blocks in June 2023 under three headers, of 159 bytes
    // (2 records), 43 (1) and 343 (3).
    static Description typicalCard();

    explicit SimulatedMemoryCard(Description Card = typicalCard());

    void install(SimulatedModule& Module) const;
    // The card's answer to one request; no value: the card stays silent.
    std::optional<SimulatedReply> reply(const std::vector<uint8_t>& Request) const;
    // The reply frame a test instrument server sends; when the card stays silent, the server's own
    // "no reply" message (0xE8, flag set).
    ServerAction serverAction(const ScriptedInstrumentServer::Request& Request) const;

    // Called on the replying thread with each request, before it is answered.
    void setOnRequest(std::function<void(const std::vector<uint8_t>&)> Callback) const;

    const Description& description() const;
    // The payload of the reply to 17, 27, 20, 19 or 18 or 31 with an index, as the card builds it
    // (without overrides).
    std::vector<uint8_t> payloadFor(const std::vector<uint8_t>& Request) const;
    std::vector<uint8_t> headerPayload(size_t ItemIndex) const;
    // The bytes of the block at ItemIndex under the header in force.
    std::vector<uint8_t> blockBytes(size_t ItemIndex) const;
    // Block size under a header by the component record sizes.
    size_t blockSize(const Item& Header) const;

    // Answers to message 15 so far (silences not counted).
    size_t dataReplies() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

bool operator<(const TRealTime& A, const TRealTime& B);
