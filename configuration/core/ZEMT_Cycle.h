#pragma once
// A measurement cycle as the configuration program holds it (header and 64 steps), the wire forms in
// which whole cycles travel, and the commands that read one cycle, write one cycle and clear all cycles
// of a module, plus the few sequences of those commands that the cycle list needs (reading several,
// writing several, deleting one).
//
// All 32-bit values of whole cycles travel little-endian, whatever the module's byte order; names are
// in the module's code page (its Language). Only the first n step values travel, n being the number of
// value components of the module (ValueComponentCount).

#include "ZEMT_Communication.h"
#include "ZEMT_GlobalDefinitions.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

constexpr int MaxCycleSteps = 64;
constexpr int MaxStepValues = 30;
// Components 0..31 are switched by a bit of the step's mask, components from 32 on receive a value.
constexpr int FirstValueComponent = 32;
// At most 16 name characters reach a module or a cycle file.
constexpr int MaxWrittenCycleNameLength = 16;

// One step of a cycle; 132 bytes in cycle files.
struct TSystemStatus {
    int32_t TimeStamp = 0;  // seconds after the cycle start
    int32_t Reserved = 0;   // carried by cycle files only
    uint32_t SwitchMask = 0; // bit i: component i (0..31) switched on
    std::array<int32_t, MaxStepValues> Values{}; // element j: the value of component 32 + j

    bool operator==(const TSystemStatus&) const = default;
};

constexpr int SystemStatusSize = 132;

struct TZEMT_Cycle {
    TCycleInformation CycleInformation;
    std::array<TSystemStatus, MaxCycleSteps> ActualSystemStatus{};

    bool operator==(const TZEMT_Cycle&) const = default;
};

// Cycles handled as a set, by cycle index.
using TCycleDictionary = std::map<int, TZEMT_Cycle>;

// The step's fields at Data[0 .. 131]: time stamp, reserved word, mask, 30 values, each little-endian.
// Data must hold 132 bytes.
void EncodeSystemStatus(const TSystemStatus& Step, TMutableByteSpan Data);
TSystemStatus DecodeSystemStatus(TByteSpan Data);

// A step count from a module, a file or the editor: the record has room for 64 steps.
uint8_t ClampStepCount(unsigned NumberOfSteps);

// n: ComponentCount - 32 when ComponentCount lies from 32 to 62, else 0.
int ValueComponentCount(uint8_t ComponentCount);

// ---- Wire forms (frame payloads)

// Message 8: 29 bytes. The name is cut to 16 characters in the code page, a zero byte follows, the rest
// of its field is zero. The step count is clamped to 64.
constexpr uint8_t CycleHeaderWriteLength = 29;
void EncodeCycleHeaderWrite(const TCycleInformation& Header, uint8_t CycleIndex, uint8_t CodePage,
                            TMessageBuffer& Buffer);

// The reply to message 6 (type 10): valid byte, name (up to 17 bytes, to the first zero byte), interval,
// step count (clamped to 64), repetitions.
TCycleInformation DecodeCycleHeaderReply(const TMessageBuffer& Buffer, uint8_t CodePage);

// The frame of one step written to a module: time stamp, mask, the first n values and one byte behind
// them that carries no field (sent as 0). With n = 30 that trailing byte would make 129 bytes, one more
// than a frame carries, so the frame then ends with the last value: 128 bytes. Returns the length.
uint8_t EncodeStepFrame(const TSystemStatus& Step, int ValueCount, TMessageBuffer& Buffer);

// Length of the fields of a step reply: 8 + 4n.
int StepReplyLength(int ValueCount);
// The reply to message 7: time stamp, mask and values 0..n-1 go into Step; the reserved word and the
// values from n on keep what Step held. False (Step untouched) when the reply is shorter than its
// fields.
bool DecodeStepReply(const TMessageBuffer& Buffer, uint8_t ReplyLength, int ValueCount, TSystemStatus& Step);

// ---- Commands (result codes as for the command set: 0 success, 1..4 the exchange's, 5 an unexpected
// reply). Each reads the module identification first to learn the module's Language and ComponentCount.

// Message types of whole cycles.
enum : uint8_t {
    msgReadCycleHeader = 6,
    msgReadNextStep = 7,
    msgWriteCycleHeader = 8,
    msgEndOfCycleWrite = 9,
    msgClearCycles = 10,
    msgStepAccepted = 20,
};

// Reads one cycle. The record is not cleared first: on a failure it holds the header and the steps read
// so far; the reserved words, the values above n and the steps from NumberOfSteps on keep what it held.
void CmdReadCycle(TComPort Port, uint8_t CycleIndex, TZEMT_Cycle& Cycle, uint8_t& Result);

// Writes one cycle under the index: header, one frame per step (at most 64), then the end message.
// The first failure ends the command and is its result; after a failed step no end message is sent, so
// the module does not take an incomplete cycle as written.
void CmdWriteCycle(TComPort Port, uint8_t CycleIndex, const TZEMT_Cycle& Cycle, uint8_t& Result);

// Deletes all cycles of the module.
void CmdClearCycles(TComPort Port, uint8_t& Result);

// ---- Sequences used by the cycle list

struct TCycleSequenceResult {
    uint8_t Result = 0;
    int FailedIndex = -1; // the cycle index whose read or write failed
};

// Reads the cycles at Indexes, in that order, into Cycles (under their index); the first failure stops.
TCycleSequenceResult ReadCycles(TComPort Port, const std::vector<int>& Indexes, TCycleDictionary& Cycles);

// Called before each cycle is written, with its key.
using TCycleWriteNotice = std::function<void(int Key)>;

// Writes every cycle of the dictionary under its key, in key order; the first failure stops. A key
// outside 0..255 is no cycle index: nothing is written and the result is 5 with that key.
TCycleSequenceResult WriteCycles(TComPort Port, const TCycleDictionary& Cycles, const TCycleWriteNotice& Notice = {});

// Deleting one cycle: the module has no command for it, so the other cycles are read and kept, all are
// cleared and the kept ones are written back.
struct TCycleDeletion {
    enum Stage { Done, Reading, Clearing, Writing };
    Stage FailedStage = Done;
    uint8_t Result = 0;
    int FailedIndex = -1;
    // The cycles read before the clearing. After a failed clear or write the module may have lost them:
    // they stay here so the user can write them again.
    TCycleDictionary Kept;

    // Of Kept, those the module may no longer hold: all after a failed (or cancelled) clear, those from
    // FailedIndex on after a failed write; none when the deletion ended before the clearing.
    TCycleDictionary NotWrittenBack() const;
};

// AssignedIndexes: the indexes that hold cycles on the module. Index itself is not read back. A cancel
// (the program ending) before the clearing leaves the module untouched.
TCycleDeletion DeleteCycle(TComPort Port, const std::vector<int>& AssignedIndexes, int Index);
