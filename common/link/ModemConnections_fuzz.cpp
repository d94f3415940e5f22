// The phone book decoder over arbitrary file contents.
#include "ModemConnections.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const TPhoneBook book = DecodePhoneBook(TByteSpan(Data, Size));
    // Every whole record yields one entry: 1300 bytes give 2.
    if (book.size() != Size / PhoneBookRecordSize)
        __builtin_trap();
    const QByteArray again = EncodePhoneBook(book);
    // Decoded texts hold at most 255 bytes, which encoding keeps uncut, so a second decode must
    // match the first.
    if (DecodePhoneBook(TByteSpan(reinterpret_cast<const uint8_t*>(again.constData()), size_t(again.size()))) != book)
        __builtin_trap();
    return 0;
}
