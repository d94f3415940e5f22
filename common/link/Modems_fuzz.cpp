// The modem file record decoder over arbitrary file contents: whatever it reads must encode back to a
// record that decodes to the same parameters.
#include "Modems.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const auto modem = DecodeModem(TByteSpan(Data, Size));
    if (!modem)
        return 0;
    for (const QByteArray* text : {&modem->Name, &modem->SetupSequence, &modem->DialInSequence, &modem->HangUpSequence})
        if (text->size() > ShortTextMaxLength)
            __builtin_trap();
    const TModemRecord again = EncodeModem(*modem);
    if (!(DecodeModem(again) == modem))
        __builtin_trap();
    return 0;
}
