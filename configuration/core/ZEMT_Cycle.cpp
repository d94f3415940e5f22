/*
 * Builds and parses the little-endian header and step forms in which whole cycles travel to
 * modules and into files, and drives the exchanges that read, write and clear cycles. The read and
 * write commands first fetch the module identification: its Language sets the code page of names,
 * and its ComponentCount sets how many step values travel. Each cycle request runs through an
 * Exchange, whose reply lands in the same buffer; the reply's type byte decides success, and for
 * read steps the reply's flag does too. ReadCycles and WriteCycles chain the commands over several
 * indexes and stop at the first failure. DeleteCycle combines read, clear and write-back, and
 * records the stage that failed.
 */
#include "ZEMT_Cycle.h"

#include "BlockingWait.h"
#include "ZEMT_Access.h"
#include "ZEMT_Tools.h"

#include <algorithm>

namespace {

// Byte-order argument for PutLongWord and GetLongWord; whole cycles use this order whatever the
// module's own order is.
constexpr uint8_t LittleEndian = 1;
// Result for a reply of the wrong type or shape; the sequences also use it for an index outside
// 0..255 that cannot be sent as a byte.
constexpr uint8_t ErrUnexpectedReply = 5;

// Step fields, at the same offsets in step frames, step replies and (after the reserved word) in files.
constexpr uint16_t StepTimeStampAt = 0;
// Step frames carry no reserved word, so the mask follows the time stamp directly at 4.
constexpr uint16_t StepMaskAt = 4;
// Value j sits at 8 + 4j; for example, value 29 sits at 124..127.
constexpr uint16_t StepValuesAt = 8;

// One exchange. Requests carry the flag; the frames of a step carry it clear. The bytes behind a reply
// are zeroed, so nothing of the request can be mistaken for reply content.
struct Exchange {
    // Holds the request payload before run and the reply payload after it.
    TMessageBuffer Buffer{};
    // CmdReadCycle reads this after run as the flag of the reply frame; a step reply must carry 0.
    uint8_t Flag = 1;
    // Filled by Transfer with the reply's payload length; the zeroing in run starts at this
    // offset.
    uint8_t ReplyLength = 0;

    // Sends the first Length bytes of Buffer and returns Transfer's code, 0 on success;
    // RequestFlag is 1 for requests and 0 for the step frames of a cycle write.
    uint8_t run(const TComPort& Port, uint8_t Length, uint8_t RequestFlag = 1)
    {
        Flag = RequestFlag;
        const uint8_t result = Transfer(Port, Flag, Length, ReplyLength, Buffer);
        // Only after a successful transfer is the tail zeroed; after a failure the buffer stays as
        // Transfer left it.
        if (result == 0)
            std::fill(Buffer.begin() + ReplyLength, Buffer.end(), uint8_t(0));
        return result;
    }
    // The first payload byte is the reply's message type, for example msgAccepted or
    // msgStepAccepted.
    uint8_t type() const { return Buffer[0]; }
};

} // namespace

// In the file form the reserved word at 4 pushes the mask to 8 and value j to 12 + 4j, so value 29
// ends at byte 131, the last of 132. All 30 values are written, whatever the module's value count.
void EncodeSystemStatus(const TSystemStatus& Step, TMutableByteSpan Data)
{
    PutLongWord(uint32_t(Step.TimeStamp), Data, 0, LittleEndian);
    PutLongWord(uint32_t(Step.Reserved), Data, 4, LittleEndian);
    PutLongWord(Step.SwitchMask, Data, 8, LittleEndian);
    for (int j = 0; j < MaxStepValues; ++j)
        PutLongWord(uint32_t(Step.Values[size_t(j)]), Data, uint16_t(12 + 4 * j), LittleEndian);
}

// Mirrors EncodeSystemStatus, offset for offset; Data must hold 132 bytes as there.
TSystemStatus DecodeSystemStatus(TByteSpan Data)
{
    TSystemStatus s;
    s.TimeStamp = int32_t(GetLongWord(Data, 0, LittleEndian));
    s.Reserved = int32_t(GetLongWord(Data, 4, LittleEndian));
    s.SwitchMask = GetLongWord(Data, 8, LittleEndian);
    for (int j = 0; j < MaxStepValues; ++j)
        s.Values[size_t(j)] = int32_t(GetLongWord(Data, uint16_t(12 + 4 * j), LittleEndian));
    return s;
}

uint8_t ClampStepCount(unsigned NumberOfSteps)
{
    // For example, 200 from a file or a module becomes 64; the result always fits a byte.
    return uint8_t(std::min<unsigned>(NumberOfSteps, MaxCycleSteps));
}

int ValueComponentCount(uint8_t ComponentCount)
{
    // Example: ComponentCount 40 gives 8 values, while 20 gives 0, and so does any count above
    // MaxComponents; then no values travel at all.
    if (ComponentCount >= FirstValueComponent && ComponentCount <= MaxComponents)
        return ComponentCount - FirstValueComponent;
    return 0;
}

void EncodeCycleHeaderWrite(const TCycleInformation& Header, uint8_t CycleIndex, uint8_t CodePage,
                            TMessageBuffer& Buffer)
{
    // Zeroing all 29 bytes first leaves the name terminator and unused name bytes at 0, so only
    // the present characters need copying.
    std::fill(Buffer.begin(), Buffer.begin() + CycleHeaderWriteLength, uint8_t(0));
    Buffer[0] = msgWriteCycleHeader;
    Buffer[1] = Header.Valid;
    // Name field 2..18: at most 16 bytes, then the zero byte already there.
    const QByteArray name = TextToCodePageString(CodePage, Header.Name.left(MaxWrittenCycleNameLength));
    // The name is cut twice, to 16 characters before the code-page conversion and to 16 bytes
    // after it, which keeps byte 18 zero.
    for (int i = 0; i < name.size() && i < MaxWrittenCycleNameLength; ++i)
        Buffer[size_t(2 + i)] = uint8_t(name[i]);
    // Interval at 19..22, step count at 23, repetitions at 24..27, and the cycle index at 28, the
    // last of the 29 bytes.
    PutLongWord(uint32_t(Header.CycleInterval), Buffer, 19, LittleEndian);
    Buffer[23] = ClampStepCount(Header.NumberOfSteps);
    PutLongWord(uint32_t(Header.NumberOfRepeatations), Buffer, 24, LittleEndian);
    Buffer[28] = CycleIndex;
}

TCycleInformation DecodeCycleHeaderReply(const TMessageBuffer& Buffer, uint8_t CodePage)
{
    TCycleInformation h;
    h.Valid = Buffer[1];
    h.Name = BytesToText(CodePage, Buffer, 2, 17);
    h.CycleInterval = int32_t(GetLongWord(Buffer, 19, LittleEndian));
    // Clamped so that CmdReadCycle's step loop never runs past the 64 steps of the record.
    h.NumberOfSteps = ClampStepCount(Buffer[23]);
    h.NumberOfRepeatations = int32_t(GetLongWord(Buffer, 24, LittleEndian));
    return h;
}

int StepReplyLength(int ValueCount)
{
    // Example: n = 3 gives 8 + 12 = 20; because n is clamped, the result lies from 8 to 128.
    return StepValuesAt + 4 * std::clamp(ValueCount, 0, MaxStepValues);
}

uint8_t EncodeStepFrame(const TSystemStatus& Step, int ValueCount, TMessageBuffer& Buffer)
{
    const int n = std::clamp(ValueCount, 0, MaxStepValues);
    PutLongWord(uint32_t(Step.TimeStamp), Buffer, StepTimeStampAt, LittleEndian);
    PutLongWord(Step.SwitchMask, Buffer, StepMaskAt, LittleEndian);
    for (int j = 0; j < n; ++j)
        PutLongWord(uint32_t(Step.Values[size_t(j)]), Buffer, uint16_t(StepValuesAt + 4 * j), LittleEndian);
    const int fields = StepReplyLength(n);
    // With n = 30 the fields reach 128 bytes, all a frame carries by the header, so no trailing
    // byte is added.
    if (fields >= MaxPayloadSize)
        return uint8_t(fields);
    Buffer[size_t(fields)] = 0; // the byte behind the fields carries nothing
    // Example: n = 3 gives 20 field bytes, the zero byte at 20, and a length of 21.
    return uint8_t(fields + 1);
}

bool DecodeStepReply(const TMessageBuffer& Buffer, uint8_t ReplyLength, int ValueCount, TSystemStatus& Step)
{
    const int n = std::clamp(ValueCount, 0, MaxStepValues);
    // The length is checked before Step is touched, so a short reply leaves Step as it was.
    if (ReplyLength < StepReplyLength(n))
        return false;
    Step.TimeStamp = int32_t(GetLongWord(Buffer, StepTimeStampAt, LittleEndian));
    Step.SwitchMask = GetLongWord(Buffer, StepMaskAt, LittleEndian);
    for (int j = 0; j < n; ++j)
        Step.Values[size_t(j)] = int32_t(GetLongWord(Buffer, uint16_t(StepValuesAt + 4 * j), LittleEndian));
    return true;
}

void CmdReadCycle(TComPort Port, uint8_t CycleIndex, TZEMT_Cycle& Cycle, uint8_t& Result)
{
    TZEMT_ModuleID id;
    CmdGetModuleID(true, Port, id, Result);
    if (Result != 0)
        return;

    // The header request is the type plus the index; a msgAccepted reply carries the header
    // fields.
    Exchange header;
    header.Buffer[0] = msgReadCycleHeader;
    header.Buffer[1] = CycleIndex;
    Result = header.run(Port, 2);
    if (Result != 0)
        return;
    if (header.type() != msgAccepted) {
        Result = ErrUnexpectedReply;
        return;
    }
    // The header is stored before any step is read, so a later failure still leaves the new header
    // in Cycle.
    Cycle.CycleInformation = DecodeCycleHeaderReply(header.Buffer, id.Language);

    const int n = ValueComponentCount(id.ComponentCount);
    // The steps are fetched by msgReadNextStep without an index, one per exchange, in order;
    // Result == 0 also ends the loop once a bad reply set it to 5.
    for (int s = 0; s < Cycle.CycleInformation.NumberOfSteps && s < MaxCycleSteps && Result == 0; ++s) {
        Exchange step;
        step.Buffer[0] = msgReadNextStep;
        Result = step.run(Port, 1);
        if (Result != 0)
            break;
        // A step arrives as an intermediate frame; anything else (a refusal, say) is no step.
        if (step.Flag != 0 || !DecodeStepReply(step.Buffer, step.ReplyLength, n, Cycle.ActualSystemStatus[size_t(s)]))
            Result = ErrUnexpectedReply;
    }
}

void CmdWriteCycle(TComPort Port, uint8_t CycleIndex, const TZEMT_Cycle& Cycle, uint8_t& Result)
{
    TZEMT_ModuleID id;
    CmdGetModuleID(true, Port, id, Result);
    if (Result != 0)
        return;

    Exchange header;
    EncodeCycleHeaderWrite(Cycle.CycleInformation, CycleIndex, id.Language, header.Buffer);
    Result = header.run(Port, CycleHeaderWriteLength);
    if (Result != 0)
        return;
    if (header.type() != msgAccepted) {
        Result = ErrUnexpectedReply;
        return;
    }

    const int n = ValueComponentCount(id.ComponentCount);
    // The same clamp the header frame used, so the module receives exactly as many step frames as
    // the header announced.
    const int steps = ClampStepCount(Cycle.CycleInformation.NumberOfSteps);
    for (int s = 0; s < steps && Result == 0; ++s) {
        Exchange step;
        const uint8_t length = EncodeStepFrame(Cycle.ActualSystemStatus[size_t(s)], n, step.Buffer);
        // Step frames go out with flag 0, and each one must be answered by msgStepAccepted.
        Result = step.run(Port, length, 0);
        if (Result == 0 && step.type() != msgStepAccepted)
            Result = ErrUnexpectedReply;
    }
    if (Result != 0)
        return;

    Exchange end;
    end.Buffer[0] = msgEndOfCycleWrite;
    end.Buffer[1] = CycleIndex;
    Result = end.run(Port, 2);
    if (Result == 0 && end.type() != msgAccepted)
        Result = ErrUnexpectedReply;
}

void CmdClearCycles(TComPort Port, uint8_t& Result)
{
    // No identification is read and the reply type is not checked; Result is only the transfer's
    // code.
    Exchange x;
    x.Buffer[0] = msgClearCycles;
    Result = x.run(Port, 1);
}

TCycleSequenceResult ReadCycles(TComPort Port, const std::vector<int>& Indexes, TCycleDictionary& Cycles)
{
    // Result stays 0 for an empty Indexes.
    TCycleSequenceResult r;
    for (int index : Indexes) {
        if (index < 0 || index > 255) {
            r = {ErrUnexpectedReply, index};
            break;
        }
        // A fresh record for each index, stored only after success, so Cycles never holds a partly
        // read cycle; cycles read before a failure stay in it.
        TZEMT_Cycle cycle;
        CmdReadCycle(Port, uint8_t(index), cycle, r.Result);
        if (r.Result != 0) {
            r.FailedIndex = index;
            break;
        }
        Cycles[index] = cycle;
    }
    return r;
}

TCycleSequenceResult WriteCycles(TComPort Port, const TCycleDictionary& Cycles, const TCycleWriteNotice& Notice)
{
    TCycleSequenceResult r;
    for (const auto& [key, cycle] : Cycles) {
        // Notice is called before the range check, so it also hears about a key that is then
        // refused.
        if (Notice)
            Notice(key);
        if (key < 0 || key > 255) {
            r = {ErrUnexpectedReply, key};
            break;
        }
        CmdWriteCycle(Port, uint8_t(key), cycle, r.Result);
        if (r.Result != 0) {
            r.FailedIndex = key;
            break;
        }
    }
    return r;
}

TCycleDictionary TCycleDeletion::NotWrittenBack() const
{
    TCycleDictionary pending;
    // Kept is a std::map, so the write-back ran in ascending key order, and keys from FailedIndex
    // on were either failed or never reached. Example: Kept holds 1, 4 and 7, and FailedIndex 4
    // yields 4 and 7.
    if (FailedStage == Clearing || FailedStage == Writing)
        for (const auto& [key, cycle] : Kept)
            if (FailedStage == Clearing || key >= FailedIndex)
                pending[key] = cycle;
    return pending;
}

TCycleDeletion DeleteCycle(TComPort Port, const std::vector<int>& AssignedIndexes, int Index)
{
    TCycleDeletion d;
    std::vector<int> others;
    // Every occurrence of Index is dropped, duplicates included.
    for (int i : AssignedIndexes)
        if (i != Index)
            others.push_back(i);

    // With no other index Kept stays empty, and the clear alone deletes Index.
    const TCycleSequenceResult read = ReadCycles(Port, others, d.Kept);
    if (read.Result != 0) {
        d.FailedStage = TCycleDeletion::Reading;
        d.Result = read.Result;
        d.FailedIndex = read.FailedIndex;
        return d;
    }
    // The program is ending: the module is left as it is, its cycles untouched.
    if (BlockingWait::CancelRequested()) {
        d.FailedStage = TCycleDeletion::Reading;
        d.Result = TransferCancelled;
        return d;
    }

    // The clear's result goes straight into d.Result; on success it stays 0 into the write stage.
    CmdClearCycles(Port, d.Result);
    if (d.Result != 0) {
        d.FailedStage = TCycleDeletion::Clearing;
        return d;
    }

    // No Notice is passed, so the write-back reports no progress.
    const TCycleSequenceResult written = WriteCycles(Port, d.Kept);
    if (written.Result != 0) {
        d.FailedStage = TCycleDeletion::Writing;
        d.Result = written.Result;
        d.FailedIndex = written.FailedIndex;
    }
    return d;
}
