/*
 * Turns the phone book into the bytes of the "Connections" file and back, and loads and saves that
 * file. Each entry is one 512-byte record: the location as a short text at offset 0, then the dial
 * number at offset 256. Loading reads a bounded number of bytes and decodes only whole records.
 * Saving encodes the book, replaces the file through WriteWholeFile and empties the caller's list.
 */
#include "ModemConnections.h"

#include "WholeFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

const QString ConnectionsFileName = QStringLiteral("Connections");
constexpr size_t OffsetLocation = 0;
constexpr size_t OffsetDialNumber = 256;

} // namespace

int DialRetries(int32_t ConnectionTimeOut)
{
    // The time-out may come from a file that was never typed in: the bound of the typed value holds
    // for it too, so dialling always ends.
    return ConnectionTimeOut > MaxModemTimeOut ? DefaultModemTimeOut : ConnectionTimeOut;
}

QByteArray EncodePhoneBook(const TPhoneBook& Book)
{
    QByteArray bytes(qsizetype(Book.size() * PhoneBookRecordSize), '\0');
    const TMutableByteSpan all(reinterpret_cast<uint8_t*>(bytes.data()), size_t(bytes.size()));
    for (size_t i = 0; i < Book.size(); ++i) {
        const TMutableByteSpan record = all.subspan(i * PhoneBookRecordSize, PhoneBookRecordSize);
        EncodeShortText(Book[i].Location, record.subspan(OffsetLocation, ShortTextFieldSize));
        EncodeShortText(Book[i].DialNumber, record.subspan(OffsetDialNumber, ShortTextFieldSize));
    }
    return bytes;
}

TPhoneBook DecodePhoneBook(TByteSpan Bytes)
{
    TPhoneBook book;
    // For example, 1324 bytes give 2 records and the 300 bytes behind them are left out.
    const size_t records = std::min(Bytes.size() / PhoneBookRecordSize, MaxPhoneBookEntries);
    book.reserve(records);
    for (size_t i = 0; i < records; ++i) {
        const TByteSpan record = Bytes.subspan(i * PhoneBookRecordSize, PhoneBookRecordSize);
        book.push_back({DecodeShortText(record.subspan(OffsetLocation, ShortTextFieldSize)),
                        DecodeShortText(record.subspan(OffsetDialNumber, ShortTextFieldSize))});
    }
    return book;
}

TPhoneBook LoadConnections(const QString& Folder)
{
    QFile f(QDir(Folder).filePath(ConnectionsFileName));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 65536 × 512 bytes (32 MiB) are read, so a larger file is never taken into memory
    // whole.
    const QByteArray bytes = f.read(qint64(MaxPhoneBookEntries * PhoneBookRecordSize));
    return DecodePhoneBook(TByteSpan(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
}

void SaveConnections(const QString& Folder, TPhoneBook& Book)
{
    QDir::setCurrent(Folder);
    const QByteArray bytes = EncodePhoneBook(Book);
    WriteWholeFile(QDir(Folder).filePath(ConnectionsFileName), bytes);
    // The list is emptied whatever the write's outcome, even when Folder does not exist.
    Book.clear();
}
