// Drives the memory card download with replies taken from the input, one after the other:
//   outcome byte: bit 7 = the reply's flag; bits 0-1: 0 or 1 a reply, 2 no reply, 3 a frame error
//   for a reply: one length byte (length - 1 in bits 0-6), then the payload (short input reads as zeros).
// When the input is used up the module stays silent. The download must end, ask only for components the
// module can have, keep only records of the data file's types, and report data exactly when it kept some.
#include "ZEMT_Access.h"

#include <algorithm>
#include <cstdlib>

namespace {

class CountingSink : public TCardDownloadSink {
public:
    bool dataPhase = false;
    int records = 0;
    int dataRecords = 0;

    void WriteRecord(const TDataFileRecord& Record) override
    {
        switch (Record[0]) {
        case recModuleID:
        case recModuleInformation:
        case recDataInfo:
        case recConfigurationBlock:
        case recExtConfigurationBlock:
        case recDataHeader:
        case recDataBlockStart:
        case recDataBlockContinuation:
            break;
        default:
            std::abort();
        }
        ++records;
        if (dataPhase)
            ++dataRecords;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    CountingSink sink;
    int exchanges = 0;
    const TExchange exchange = [&](TComPort, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength,
                                   TMessageBuffer& Buffer) -> uint8_t {
        if (++exchanges > 1'000'000 || Length == 0 || Length > MessageBufferSize)
            std::abort();
        const uint8_t type = Buffer[0];
        if ((type == msgCardComponentInformation || type == msgCardComponentConfiguration
             || type == msgCardExtComponentConfiguration)
            && (Length != 2 || Buffer[1] >= MaxComponents))
            std::abort();
        if (type == msgCardLoadAllData || type == msgCardLoadPeriod)
            sink.dataPhase = false;
        if (type == msgCardNextData)
            sink.dataPhase = true;
        if (at >= size)
            return TransferNoReply;
        const uint8_t outcome = next();
        if ((outcome & 3) == 2)
            return TransferNoReply;
        if ((outcome & 3) == 3)
            return TransferFrameError;
        ReplyLength = uint8_t((next() & 0x7F) + 1);
        Flag = outcome >> 7;
        for (int i = 0; i < ReplyLength; ++i)
            Buffer[size_t(i)] = next();
        return TransferSuccess;
    };

    uint8_t errorCode = 0;
    TComPort port;
    const uint8_t mode = size > 0 ? data[0] & 1 : 0;
    if (size > 0)
        ++at;
    const uint8_t result = LoadDataFromCard(exchange, sink, port, mode, TRealTime{}, TRealTime{}, errorCode);
    if ((result == 1) != (sink.dataRecords > 0))
        std::abort();
    switch (errorCode) {
    case 0: case 3: case 4: case 5: case 20: case 23: case 24:
        break;
    default:
        std::abort();
    }
    return 0;
}
