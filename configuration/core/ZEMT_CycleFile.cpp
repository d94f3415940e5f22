/*
 * Converts cycles to and from a fixed-size cycle file form, and packs several of them as
 * "<index>.cyc" entries into a ZIP archive held in a QByteArray, with minizip reading and writing
 * through callbacks over that array. When reading an archive, each entry is checked in turn for
 * its name, key, duplicates, encryption, size and CRC. A failing entry adds a refusal with its
 * reason and the loop goes on, so one bad entry does not cost the others. ReadCycleFiles picks
 * single file or list by suffix, and saving goes through WriteWholeFile. The whole archive size is
 * bounded when reading and writing, and the entry size when reading.
 */
#include "ZEMT_CycleFile.h"

#include "WholeFile.h"
#include "ZEMT_Tools.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Byte-order argument for PutLongWord and GetLongWord.
constexpr uint8_t LittleEndian = 1;

// Offsets of a cycle file.
constexpr size_t CyValidAt = 0;
// Byte 1 holds the name's byte count, and up to 16 name bytes follow at 2..17.
constexpr size_t CyNameAt = 1;
// Interval at 18..21, repetitions at 22..25, step count at 26, then 64 steps of 132 bytes from 27,
// ending at 27 + 8448 = 8475.
constexpr uint16_t CyIntervalAt = 18;
constexpr uint16_t CyRepetitionsAt = 22;
constexpr size_t CyStepCountAt = 26;
constexpr size_t CyStepsAt = 27;

// Codes of TCycleFileResult and TCycleFilesContents; 0 is success.
constexpr uint8_t ResultDone = 0;
constexpr uint8_t ResultNotACycleFile = 2;
constexpr uint8_t ResultCannotOpen = 3;
constexpr uint8_t ResultFailed = 4;

// Used by entryKey; CycleFileKindOf tests the same suffix as a literal.
const QString CycleSuffix = QStringLiteral(".cyc");

// ---- minizip over a byte array: archives never touch the file system in between.

struct MemoryStream {
    // Data is the whole archive; Position is the offset shared by read, write, tell and seek.
    QByteArray Data;
    qint64 Position = 0;
};

// The file name is ignored; the stream handle is the opaque pointer set in memoryFunctions, so
// every later callback receives the MemoryStream.
voidpf ZCALLBACK memoryOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* s = static_cast<MemoryStream*>(stream);
    // From Position at or past the end nothing is copied and 0 is returned, which ends the data
    // for minizip.
    const qint64 available = std::max<qint64>(0, s->Data.size() - s->Position);
    const qint64 n = std::min<qint64>(available, qint64(size));
    if (n > 0)
        std::memcpy(buf, s->Data.constData() + s->Position, size_t(n));
    s->Position += n;
    return uLong(n);
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf stream, const void* buf, uLong size)
{
    auto* s = static_cast<MemoryStream*>(stream);
    const qint64 end = s->Position + qint64(size);
    // A write that would carry the archive past MaxCycleArchiveSize reports 0 bytes written.
    if (end > MaxCycleArchiveSize)
        return 0;
    if (end > s->Data.size()) {
        // Capacity at least doubles, capped at the limit, so many small writes do not each
        // reallocate.
        if (end > s->Data.capacity())
            s->Data.reserve(std::min<qint64>(std::max<qint64>(end, 2 * s->Data.capacity()), MaxCycleArchiveSize));
        s->Data.resize(end);
    }
    // A write inside the existing data overwrites it in place.
    std::memcpy(s->Data.data() + s->Position, buf, size);
    s->Position = end;
    return size;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<MemoryStream*>(stream)->Position); }

long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<MemoryStream*>(stream);
    qint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->Position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->Data.size(); break;
    default: return -1;
    }
    // The offset is unsigned, so no seek moves back from its base; checking it against the limit
    // first keeps base + offset from overflowing.
    if (offset > ZPOS64_T(MaxCycleArchiveSize))
        return -1;
    const qint64 target = base + qint64(offset);
    // Targets past the end of the data are refused, so reading never starts beyond it.
    if (target < 0 || target > s->Data.size())
        return -1;
    s->Position = target;
    return 0;
}

// Nothing to release or report: the data lives in the caller's MemoryStream.
int ZCALLBACK memoryClose(voidpf, voidpf) { return 0; }
int ZCALLBACK memoryError(voidpf, voidpf) { return 0; }

// Stream must outlive the zip handle, since opaque points at it.
zlib_filefunc64_def memoryFunctions(MemoryStream& Stream)
{
    zlib_filefunc64_def f{};
    f.zopen64_file = memoryOpen;
    f.zread_file = memoryRead;
    f.zwrite_file = memoryWrite;
    f.ztell64_file = memoryTell;
    f.zseek64_file = memorySeek;
    f.zclose_file = memoryClose;
    f.zerror_file = memoryError;
    f.opaque = &Stream;
    return f;
}

// The key of an entry name "<digits>.cyc" with at most three digits; the reason otherwise.
bool entryKey(const QByteArray& Name, int& Key, TCycleArchiveRefusal::Reason& Why)
{
    // Latin-1 maps every byte to one character; path separators and drive colons make a name
    // something other than a plain entry name.
    const QString name = QString::fromLatin1(Name);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')) || !name.endsWith(CycleSuffix)) {
        Why = TCycleArchiveRefusal::NotPlainName;
        return false;
    }
    const QString stem = name.left(name.size() - CycleSuffix.size());
    const bool digits = !stem.isEmpty() && std::all_of(stem.begin(), stem.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!digits) {
        Why = TCycleArchiveRefusal::NoNumericKey;
        return false;
    }
    bool ok = false;
    // Stems over 9 digits are not parsed, which keeps toLongLong far from overflow, and all of
    // them exceed 255 anyway. Leading zeros pass: "0007.cyc" gives 7, and "256.cyc" is refused.
    const qlonglong key = stem.size() <= 9 ? stem.toLongLong(&ok) : -1;
    if (!ok || key > 255) {
        Why = TCycleArchiveRefusal::KeyOutOfRange;
        return false;
    }
    Key = int(key);
    return true;
}

// An archive without entries: nothing but the end record (and its comment), which says so. minizip takes
// an end record at the very start of the data for none found, and so would refuse such an archive,
// which the program itself writes for a list of no cycles.
bool isEmptyArchive(const QByteArray& Archive)
{
    // A 4-byte signature, eight 16-bit words at 4..19, and the comment length at 20..21.
    constexpr qsizetype EndRecordSize = 22;
    if (Archive.size() < EndRecordSize || !Archive.startsWith(QByteArrayView("PK\x05\x06", 4)))
        return false;
    const auto word = [&Archive](qsizetype At) { return uint8_t(Archive[At]) | uint8_t(Archive[At + 1]) << 8; };
    // This disk, the disk of the directory, the entries on this disk and in all, the directory's size and
    // offset: all 0; then the comment, which ends the data.
    for (qsizetype at = 4; at < 20; at += 2)
        if (word(at) != 0)
            return false;
    // Example: 22 bytes with comment length 0 match; any byte more or less than the comment
    // accounts for rejects the form.
    return EndRecordSize + word(20) == Archive.size();
}

TCycleFileResult writeWhole(const QString& FileName, const QByteArray& Data)
{
    // Result stays at ResultDone, and Reason stays empty, on success.
    TCycleFileResult r;
    const TWholeFileResult written = WriteWholeFile(FileName, Data);
    if (!written) {
        r.Result = ResultFailed;
        r.Reason = QStringLiteral("The file %1 could not be written: %2").arg(FileName, written.Reason);
    }
    return r;
}

} // namespace

QByteArray EncodeCycleFile(const TZEMT_Cycle& Cycle, uint8_t Language)
{
    // The buffer starts zeroed, so unused name bytes and anything after the steps are 0; the name
    // is stored with its length byte, not a terminator.
    QByteArray file(CycleFileSize, '\0');
    const TMutableByteSpan d(reinterpret_cast<uint8_t*>(file.data()), size_t(file.size()));
    const TCycleInformation& h = Cycle.CycleInformation;
    d[CyValidAt] = h.Valid;
    const QByteArray name = TextToCodePageString(Language, h.Name.left(MaxWrittenCycleNameLength));
    const int length = std::min<int>(int(name.size()), MaxWrittenCycleNameLength);
    d[CyNameAt] = uint8_t(length);
    for (int i = 0; i < length; ++i)
        d[CyNameAt + 1 + size_t(i)] = uint8_t(name[i]);
    PutLongWord(uint32_t(h.CycleInterval), d, CyIntervalAt, LittleEndian);
    PutLongWord(uint32_t(h.NumberOfRepeatations), d, CyRepetitionsAt, LittleEndian);
    d[CyStepCountAt] = ClampStepCount(h.NumberOfSteps);
    // All 64 steps are stored, including those from NumberOfSteps on.
    for (size_t s = 0; s < MaxCycleSteps; ++s)
        EncodeSystemStatus(Cycle.ActualSystemStatus[s], d.subspan(CyStepsAt + s * SystemStatusSize, SystemStatusSize));
    return file;
}

bool DecodeCycleFile(TByteSpan Data, uint8_t Language, TZEMT_Cycle& Cycle)
{
    // Only a minimum size is checked, and extra bytes are ignored; Cycle is assigned only on
    // success, so short input leaves it unchanged.
    if (Data.size() < size_t(CycleFileSize))
        return false;
    TZEMT_Cycle c;
    TCycleInformation& h = c.CycleInformation;
    h.Valid = Data[CyValidAt];
    // A length byte above 16 is cut to 16, so the name never reads past its field.
    const int length = std::min<int>(Data[CyNameAt], MaxWrittenCycleNameLength);
    h.Name = CodePageStringToText(Language, QByteArray(reinterpret_cast<const char*>(Data.data()) + CyNameAt + 1, length));
    h.CycleInterval = int32_t(GetLongWord(Data, CyIntervalAt, LittleEndian));
    h.NumberOfRepeatations = int32_t(GetLongWord(Data, CyRepetitionsAt, LittleEndian));
    h.NumberOfSteps = ClampStepCount(Data[CyStepCountAt]);
    for (size_t s = 0; s < MaxCycleSteps; ++s)
        c.ActualSystemStatus[s] = DecodeSystemStatus(Data.subspan(CyStepsAt + s * SystemStatusSize, SystemStatusSize));
    Cycle = std::move(c);
    return true;
}

TCycleFileKind CycleFileKindOf(const QString& FileName)
{
    const QString name = QFileInfo(FileName).fileName();
    // Case-sensitive: "A.CYC" is None.
    if (name.endsWith(QStringLiteral(".cyc"), Qt::CaseSensitive))
        return TCycleFileKind::Cycle;
    if (name.endsWith(QStringLiteral(".cyl"), Qt::CaseSensitive))
        return TCycleFileKind::CycleList;
    return TCycleFileKind::None;
}

int CycleKeyFromFileName(const QString& FileName)
{
    // completeBaseName drops the last suffix only; "12.cyc" gives 12 and "a.cyc" gives -1. Numbers
    // outside 0..255 are returned unchecked.
    const QString stem = QFileInfo(FileName).completeBaseName();
    bool ok = false;
    const int key = stem.toInt(&ok);
    return ok ? key : -1;
}

TCycleFileResult ReadCycleFile(const QString& FileName, TZEMT_Cycle& Cycle, uint8_t Language)
{
    TCycleFileResult r;
    QFile file(FileName);
    // A failed open gives code 3 and leaves Reason empty.
    if (!file.open(QIODevice::ReadOnly)) {
        r.Result = ResultCannotOpen;
        return r;
    }
    // At most CycleFileSize bytes are read, so a longer file decodes from its start.
    const QByteArray data = file.read(CycleFileSize);
    if (!DecodeCycleFile(TByteSpan(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())), Language,
                         Cycle)) {
        r.Result = ResultFailed;
        r.Reason = QStringLiteral("The file %1 is too short for a cycle (%2 bytes).").arg(FileName).arg(data.size());
    }
    return r;
}

TCycleFileResult SaveCycleFile(const QString& FileName, const TZEMT_Cycle& Cycle, uint8_t Language)
{
    return writeWhole(FileName, EncodeCycleFile(Cycle, Language));
}

QString CycleArchiveRefusalText(TCycleArchiveRefusal::Reason Why)
{
    // A value outside the enum falls through to the empty string.
    switch (Why) {
    case TCycleArchiveRefusal::NotPlainName: return QStringLiteral("not a cycle file name of the form <index>.cyc");
    case TCycleArchiveRefusal::NoNumericKey: return QStringLiteral("the name is no cycle index");
    case TCycleArchiveRefusal::KeyOutOfRange: return QStringLiteral("the cycle index lies above 255");
    case TCycleArchiveRefusal::DuplicateKey: return QStringLiteral("a cycle with this index was already read");
    case TCycleArchiveRefusal::Encrypted: return QStringLiteral("the entry is encrypted");
    case TCycleArchiveRefusal::TooLarge: return QStringLiteral("the entry is too large for a cycle");
    case TCycleArchiveRefusal::TooShort: return QStringLiteral("the entry is too short for a cycle");
    case TCycleArchiveRefusal::Damaged: return QStringLiteral("the entry is damaged");
    case TCycleArchiveRefusal::TooManyEntries: return QStringLiteral("the archive holds too many entries");
    }
    return {};
}

TCycleArchiveContents DecodeCycleArchive(const QByteArray& Archive, uint8_t Language)
{
    // Opened tells that the data was a ZIP at all; Reason is set only when it was not, or when it
    // was too large.
    TCycleArchiveContents contents;
    if (Archive.size() > MaxCycleArchiveSize) {
        contents.Reason = QStringLiteral("the file is too large for a cycle list");
        return contents;
    }
    if (isEmptyArchive(Archive)) {
        contents.Opened = true;
        return contents;
    }
    // Shares Archive's data through Qt's implicit sharing, and this path only reads it.
    MemoryStream stream{Archive, 0};
    zlib_filefunc64_def functions = memoryFunctions(stream);
    unzFile zip = unzOpen2_64("memory", &functions);
    if (!zip) {
        contents.Reason = QStringLiteral("not a ZIP archive");
        return contents;
    }
    contents.Opened = true;

    std::set<int> taken;
    // Counts every entry looked at, refused ones included, so an archive of many bad entries also
    // stops after MaxCycleArchiveEntries.
    int looked = 0;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        if (looked++ >= MaxCycleArchiveEntries) {
            contents.Refusals.push_back({QString(), TCycleArchiveRefusal::TooManyEntries});
            break;
        }
        unz_file_info64 info{};
        char name[256] = {};
        // A fixed 256-byte name buffer; no extra field or comment is fetched.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            contents.Refusals.push_back({QString(), TCycleArchiveRefusal::Damaged});
            continue;
        }
        // A name longer than the buffer is cut there: it is no "<index>.cyc" either way.
        const QByteArray entryName(name, qsizetype(std::min<uLong>(info.size_filename, sizeof name - 1)));
        const QString shownName = QString::fromLatin1(entryName);
        auto refuse = [&](TCycleArchiveRefusal::Reason why) { contents.Refusals.push_back({shownName, why}); };

        int key = -1;
        TCycleArchiveRefusal::Reason why = TCycleArchiveRefusal::Damaged;
        // size_filename of 256 or more means the name was cut, so it is refused as NotPlainName
        // before entryKey sees it.
        if (info.size_filename >= sizeof name || !entryKey(entryName, key, why)) {
            refuse(info.size_filename >= sizeof name ? TCycleArchiveRefusal::NotPlainName : why);
            continue;
        }
        // taken holds only the keys of entries decoded successfully, so a key whose earlier entry
        // was refused can still be filled by a later one.
        if (taken.count(key)) {
            refuse(TCycleArchiveRefusal::DuplicateKey);
            continue;
        }
        // Bit 0 of the entry's general purpose flag marks encryption.
        if (info.flag & 1) {
            refuse(TCycleArchiveRefusal::Encrypted);
            continue;
        }
        // An early, cheap refusal by the declared size; the read below enforces the limit itself.
        if (info.uncompressed_size > ZPOS64_T(MaxCycleArchiveEntrySize)) {
            refuse(TCycleArchiveRefusal::TooLarge);
            continue;
        }
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            refuse(TCycleArchiveRefusal::Damaged);
            continue;
        }
        // The declared size is outside input: never read more than an entry may hold.
        QByteArray data(MaxCycleArchiveEntrySize + 1, '\0');
        // The buffer is one byte larger than an entry may be, so reading Max + 1 bytes proves the
        // entry too large without reading the rest.
        int got = 0;
        bool failed = false;
        while (got < data.size()) {
            // A negative return is a minizip error; 0 is the end of the entry.
            const int n = unzReadCurrentFile(zip, data.data() + got, unsigned(data.size() - got));
            if (n < 0)
                failed = true;
            if (n <= 0)
                break;
            got += n;
        }
        // Closing after the whole entry was read checks its CRC.
        const int closed = unzCloseCurrentFile(zip);
        // When reading stopped at the cap, the entry was not read to its end, so the close's CRC
        // result is ignored and the entry becomes TooLarge below rather than Damaged.
        if (failed || (got <= MaxCycleArchiveEntrySize && closed != UNZ_OK)) {
            refuse(TCycleArchiveRefusal::Damaged);
            continue;
        }
        if (got > MaxCycleArchiveEntrySize) {
            refuse(TCycleArchiveRefusal::TooLarge);
            continue;
        }
        TZEMT_Cycle cycle;
        // Entries shorter than a cycle file are TooShort; longer ones up to the cap decode from
        // their start.
        if (!DecodeCycleFile(TByteSpan(reinterpret_cast<const uint8_t*>(data.constData()), size_t(got)), Language,
                             cycle)) {
            refuse(TCycleArchiveRefusal::TooShort);
            continue;
        }
        taken.insert(key);
        contents.Cycles[key] = cycle;
    }
    unzClose(zip);
    return contents;
}

bool EncodeCycleArchive(const TCycleDictionary& Cycles, uint8_t Language, QByteArray& Archive)
{
    // All keys are checked before anything is written, so a bad key yields no archive at all.
    for (const auto& entry : Cycles)
        if (entry.first < 0 || entry.first > 255)
            return false;

    MemoryStream stream;
    zlib_filefunc64_def functions = memoryFunctions(stream);
    zipFile zip = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip)
        return false;
    // One timestamp for all entries; tm_mon counts from 0 as in struct tm, hence month - 1.
    const QDateTime now = QDateTime::currentDateTime();
    bool ok = true;
    for (const auto& [key, cycle] : Cycles) {
        zip_fileinfo info{};
        info.tmz_date.tm_sec = uInt(now.time().second());
        info.tmz_date.tm_min = uInt(now.time().minute());
        info.tmz_date.tm_hour = uInt(now.time().hour());
        info.tmz_date.tm_mday = uInt(now.date().day());
        info.tmz_date.tm_mon = uInt(now.date().month() - 1);
        info.tmz_date.tm_year = uInt(now.date().year());
        const QByteArray name = QByteArray::number(key) + ".cyc";
        const QByteArray data = EncodeCycleFile(cycle, Language);
        // No extra fields, comment or password; deflate at the default level.
        ok = zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0)
                 == ZIP_OK
             && zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())) == ZIP_OK;
        // The entry is closed even after a failed open or write, and a failed close also fails the
        // result.
        ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
        if (!ok)
            break;
    }
    // zipClose writes the central directory through memoryWrite and is called even after a
    // failure; Archive is assigned only when everything succeeded, otherwise it keeps what it
    // held.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (ok)
        Archive = stream.Data;
    return ok;
}

TCycleArchiveContents ReadCycleArchive(const QString& FileName, uint8_t Language)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        TCycleArchiveContents contents;
        contents.Reason = file.errorString();
        return contents;
    }
    // The size is checked on the file before reading; reading Max + 1 bytes lets
    // DecodeCycleArchive notice a file that grew in between.
    if (file.size() > MaxCycleArchiveSize) {
        TCycleArchiveContents contents;
        contents.Reason = QStringLiteral("the file is too large for a cycle list");
        return contents;
    }
    return DecodeCycleArchive(file.read(MaxCycleArchiveSize + 1), Language);
}

TCycleFileResult SaveCycleArchive(const QString& FileName, const TCycleDictionary& Cycles, uint8_t Language)
{
    QByteArray archive;
    if (!EncodeCycleArchive(Cycles, Language, archive)) {
        TCycleFileResult r;
        r.Result = ResultFailed;
        r.Reason = QStringLiteral("The cycle list %1 could not be built.").arg(FileName);
        return r;
    }
    // The archive is built fully in memory, and the file is written only after that succeeded.
    return writeWhole(FileName, archive);
}

TCycleFilesContents ReadCycleFiles(const QString& FileName, uint8_t Language)
{
    TCycleFilesContents contents;
    switch (CycleFileKindOf(FileName)) {
    // A single file goes under the key from its name, and under -1 when the stem is no number.
    case TCycleFileKind::Cycle: {
        TZEMT_Cycle cycle;
        const TCycleFileResult r = ReadCycleFile(FileName, cycle, Language);
        contents.Result = r.Result;
        contents.Reason = r.Reason;
        if (r.Result == ResultDone)
            contents.Cycles[CycleKeyFromFileName(FileName)] = cycle;
        break;
    }
    case TCycleFileKind::CycleList: {
        // Result stays 0 even when the list could not be opened; Reason then says why.
        TCycleArchiveContents archive = ReadCycleArchive(FileName, Language);
        contents.Reason = archive.Reason;
        contents.Cycles = std::move(archive.Cycles);
        contents.Refusals = std::move(archive.Refusals);
        break;
    }
    case TCycleFileKind::None:
        contents.Result = ResultNotACycleFile;
        break;
    }
    return contents;
}

QString ProposedCycleFileName(const TZEMT_Configuration& Configuration, const QString& CycleName,
                              const QString& VersionText)
{
    // Module name, device number, "cycle", the cycle name and "V" with the version text, joined by
    // dashes; no suffix is added.
    return Configuration.ZEMT_ModuleInfo.ModuleName + QLatin1Char('-')
           + QString::number(Configuration.ZEMT_ModuleID.DeviceNumber) + QStringLiteral("-cycle-") + CycleName
           + QStringLiteral("-V") + VersionText;
}

QString ProposedCycleListFileName(const TZEMT_Configuration& Configuration, const QString& VersionText)
{
    // The same form without the cycle part.
    return Configuration.ZEMT_ModuleInfo.ModuleName + QLatin1Char('-')
           + QString::number(Configuration.ZEMT_ModuleID.DeviceNumber) + QStringLiteral("-V") + VersionText;
}
