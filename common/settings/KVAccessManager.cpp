/*
 * Reads and writes typed settings by name in a current location, either an INI file section or a
 * registry key under a parent path. The base class turns every typed read and write into
 * ReadString and WriteString with a text conversion, while the INI and registry managers override
 * them with typed access of their own. A location has to be chosen with InitReadLocation or
 * InitWriteLocation before values are read or written. Missing locations and values raise
 * ELoadConfigException and failed writes raise ESaveConfigException, each with a message built by
 * FormatConfigMessage.
 */
#include "KVAccessManager.h"

#include "Format.h"

// Replaces each %s with the next argument in order and each %% with one %; any other character is
// copied. A %s without an argument gives the empty text, and later ones stay empty too: "Key %s in
// %s" with {"A"} gives "Key A in ".
QString FormatConfigMessage(const QString& format, const QStringList& args)
{
    QString result;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // The bounds test keeps a final % from reading past the end; that % is then copied as an
        // ordinary character.
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar f = format[i + 1];
            if (f == QLatin1Char('%')) {
                result += QLatin1Char('%');
                ++i;
                continue;
            }
            if (f == QLatin1Char('s')) {
                result += next < args.size() ? args[next] : QString();
                ++next;
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

// ---- base conversions ----

qint32 TCustomAccessManager::ReadInteger(const QString& AName, const QString& AErrorMessage)
{
    const QString text = ReadString(AName, AErrorMessage);
    bool ok = false;
    // Base 10 after trimming: " 42 " gives 42, while "0x10" or "4.5" fail and raise the error with
    // an excerpt of the untrimmed text.
    const qint32 value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw ZemtError(QStringLiteral("'%1' is not a valid integer value").arg(QuotedExcerpt(text)));
    return value;
}

bool TCustomAccessManager::ReadBool(const QString& AName, const QString& AErrorMessage)
{
    const QString text = ReadString(AName, AErrorMessage).trimmed();
    qint32 number = 0;
    // Numeric text is tried first, and any nonzero number is true, as for the "-1" that WriteBool
    // stores. Only then are "true" and "false" accepted, in any letter case.
    if (IniTextToInteger(text, number))
        return number != 0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw ZemtError(QStringLiteral("'%1' is not a valid boolean value").arg(QuotedExcerpt(text)));
}

double TCustomAccessManager::ReadFloat(const QString& AName, const QString& AErrorMessage)
{
    const QString text = ReadString(AName, AErrorMessage);
    double value = 0;
    // Parsing is left to IniTextToFloat, the counterpart of the IniFloatToText that WriteFloat
    // uses.
    if (!IniTextToFloat(text, value))
        throw ZemtError(QStringLiteral("'%1' is not a valid floating point value").arg(QuotedExcerpt(text)));
    return value;
}

TDateTime TCustomAccessManager::ReadDate(const QString& AName, const QString& AErrorMessage)
{
    const QString text = ReadString(AName, AErrorMessage);
    TDateTime value = 0;
    if (!IniTextToDate(text, value))
        throw ZemtError(QStringLiteral("'%1' is not a valid date").arg(QuotedExcerpt(text)));
    return value;
}

TDateTime TCustomAccessManager::ReadTime(const QString& AName, const QString& AErrorMessage)
{
    const QString text = ReadString(AName, AErrorMessage);
    TDateTime value = 0;
    if (!IniTextToTime(text, value))
        throw ZemtError(QStringLiteral("'%1' is not a valid time").arg(QuotedExcerpt(text)));
    return value;
}

TDateTime TCustomAccessManager::ReadDateTime(const QString& AName, const QString& AErrorMessage)
{
    const QString text = ReadString(AName, AErrorMessage);
    TDateTime value = 0;
    if (!IniTextToDateTime(text, value))
        throw ZemtError(QStringLiteral("'%1' is not a valid date and time").arg(QuotedExcerpt(text)));
    return value;
}

void TCustomAccessManager::WriteInteger(const QString& AName, qint32 AValue)
{
    // Every base write is text passed through the virtual WriteString, so a subclass that
    // overrides only WriteString still gets every type.
    WriteString(AName, QString::number(AValue));
}

void TCustomAccessManager::WriteBool(const QString& AName, bool AValue)
{
    // True is stored as "-1" and false as "0"; ReadBool treats any nonzero number as true.
    WriteString(AName, AValue ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TCustomAccessManager::WriteFloat(const QString& AName, double AValue)
{
    WriteString(AName, IniFloatToText(AValue));
}

void TCustomAccessManager::WriteDate(const QString& AName, TDateTime AValue)
{
    WriteString(AName, IniDateToText(AValue));
}

void TCustomAccessManager::WriteTime(const QString& AName, TDateTime AValue)
{
    WriteString(AName, IniTimeToText(AValue));
}

void TCustomAccessManager::WriteDateTime(const QString& AName, TDateTime AValue)
{
    WriteString(AName, IniDateTimeToText(AValue));
}

// ---- INI manager ----

TINIAccessManager::TINIAccessManager(const QString& AFileName, bool AExeStream)
{
    // Only a file name is supported: a request for the executable's data stream is refused before
    // any file is opened.
    if (AExeStream)
        throw ZemtError(QStringLiteral("Interner Fehler in TINIAccessManager.Create, ExeDataStream fehlt"));
    FCurrentIni = std::make_unique<IniFile>(AFileName);
}

void TINIAccessManager::SaveToFile(const QString&, bool AExeStream)
{
    // Refused as in the constructor; the file name argument is not used.
    if (AExeStream)
        throw ZemtError(QStringLiteral("Interner Fehler in TINIAccessManager.SaveToFile, ExeDataStream fehlt"));
    // Every write has already reached the file.
}

bool TINIAccessManager::InitReadLocation(const QString& ALocation, const QString& AErrorMessage)
{
    // The section must exist, and the error message gets the location as its only %s. The current
    // section changes only after the check, so a failed call leaves the previous section in place.
    if (!FCurrentIni->sectionExists(ALocation))
        throw ELoadConfigException(FormatConfigMessage(AErrorMessage, {ALocation}));
    FCurrentIniSection = ALocation;
    return true;
}

void TINIAccessManager::requireValue(const QString& AName, const QString& AErrorMessage) const
{
    // The message's two %s take the current section and the value's name, in that order.
    if (!FCurrentIni->valueExists(FCurrentIniSection, AName))
        throw ELoadConfigException(FormatConfigMessage(AErrorMessage, {FCurrentIniSection, AName}));
}

QString TINIAccessManager::ReadString(const QString& AName, const QString& AErrorMessage)
{
    // Presence is checked first, so a missing key raises ELoadConfigException with the caller's
    // message instead of reaching the reader's default.
    requireValue(AName, AErrorMessage);
    return FCurrentIni->readString(FCurrentIniSection, AName, QString());
}

qint32 TINIAccessManager::ReadInteger(const QString& AName, const QString& AErrorMessage)
{
    requireValue(AName, AErrorMessage);
    // Unlike the base class, which parses ReadString's text, this uses the INI file's own typed
    // reader.
    return FCurrentIni->readInteger(FCurrentIniSection, AName, 0);
}

bool TINIAccessManager::ReadBool(const QString& AName, const QString& AErrorMessage)
{
    requireValue(AName, AErrorMessage);
    return FCurrentIni->readBool(FCurrentIniSection, AName, false);
}

double TINIAccessManager::ReadFloat(const QString& AName, const QString& AErrorMessage)
{
    requireValue(AName, AErrorMessage);
    return FCurrentIni->readFloat(FCurrentIniSection, AName, 0);
}

TDateTime TINIAccessManager::ReadDate(const QString& AName, const QString& AErrorMessage)
{
    requireValue(AName, AErrorMessage);
    return FCurrentIni->readDate(FCurrentIniSection, AName, 0);
}

TDateTime TINIAccessManager::ReadTime(const QString& AName, const QString& AErrorMessage)
{
    requireValue(AName, AErrorMessage);
    return FCurrentIni->readTime(FCurrentIniSection, AName, 0);
}

TDateTime TINIAccessManager::ReadDateTime(const QString& AName, const QString& AErrorMessage)
{
    requireValue(AName, AErrorMessage);
    return FCurrentIni->readDateTime(FCurrentIniSection, AName, 0);
}

bool TINIAccessManager::InitWriteLocation(const QString& ALocation, const QString&)
{
    // Writing needs no existing section, so this never fails; it only sets the section name used
    // by later writes.
    FCurrentIniSection = ALocation;
    return true;
}

template <typename F> void TINIAccessManager::guardedWrite(F&& write)
{
    // A file that cannot be written is reported like a registry key that cannot be created, so that the
    // error window shows it and the previous place is kept.
    try {
        // Only EIniFileError is converted; any other exception passes through unchanged.
        write();
    } catch (const EIniFileError& e) {
        // The system's reason below, so that a full disk is told from a folder without write permission.
        QString message = FormatConfigMessage(
            QStringLiteral("Es ist ein Fehler beim Speichern der Einstellungen aufgetreten!\r\n\r\n"
                           "Die Konfigurationsdatei\r\n\r\n%s\r\n\r\nkonnte nicht geschrieben werden!"),
            {FCurrentIni->fileName()});
        // An empty reason adds nothing, so the message then ends with the sentence naming the
        // file.
        if (!e.reason().isEmpty())
            message += QStringLiteral("\r\n\r\n") + e.reason();
        throw ESaveConfigException(message);
    }
}

void TINIAccessManager::WriteString(const QString& AName, const QString& AValue)
{
    // Every typed INI write goes through guardedWrite in the current section, so all of them fail
    // the same way.
    guardedWrite([&] { FCurrentIni->writeString(FCurrentIniSection, AName, AValue); });
}

void TINIAccessManager::WriteInteger(const QString& AName, qint32 AValue)
{
    guardedWrite([&] { FCurrentIni->writeInteger(FCurrentIniSection, AName, AValue); });
}

void TINIAccessManager::WriteBool(const QString& AName, bool AValue)
{
    guardedWrite([&] { FCurrentIni->writeBool(FCurrentIniSection, AName, AValue); });
}

void TINIAccessManager::WriteFloat(const QString& AName, double AValue)
{
    guardedWrite([&] { FCurrentIni->writeFloat(FCurrentIniSection, AName, AValue); });
}

void TINIAccessManager::WriteDate(const QString& AName, TDateTime AValue)
{
    guardedWrite([&] { FCurrentIni->writeDate(FCurrentIniSection, AName, AValue); });
}

void TINIAccessManager::WriteTime(const QString& AName, TDateTime AValue)
{
    guardedWrite([&] { FCurrentIni->writeTime(FCurrentIniSection, AName, AValue); });
}

void TINIAccessManager::WriteDateTime(const QString& AName, TDateTime AValue)
{
    guardedWrite([&] { FCurrentIni->writeDateTime(FCurrentIniSection, AName, AValue); });
}

// ---- registry manager ----

TRegAccessManager::TRegAccessManager(RegistryRoot ARootKey, const QString& AParentPath, bool AReadMode)
    : FCurrentReg(std::make_unique<Registry>(ARootKey, AReadMode))
    , FParentPath(AParentPath)
{
}

// Writes go straight to the registry, so there is nothing to save and both arguments are ignored.
void TRegAccessManager::SaveToFile(const QString&, bool) {}

bool TRegAccessManager::InitReadLocation(const QString& ALocation, const QString& AErrorMessage)
{
    // The previous key is closed before the new one is opened, so after a failed open the earlier
    // key is no longer the current one.
    FCurrentReg->closeKey();
    // Locations are subkeys of the parent path, joined by a backslash: parent "P" and location "L"
    // give "P\L".
    const QString path = FParentPath + QLatin1Char('\\') + ALocation;
    // The key is opened without creating it (writing passes true instead), and the error message
    // receives the full path.
    if (!FCurrentReg->openKey(path, false))
        throw ELoadConfigException(FormatConfigMessage(AErrorMessage, {path}));
    return true;
}

template <typename R>
R TRegAccessManager::guardedRead(const QString& AName, const QString& AErrorMessage, R (Registry::*read)(const QString&) const)
{
    // The path is taken before the read, so both error messages name the key that was asked for.
    const QString key = FCurrentReg->currentPath();
    if (!FCurrentReg->valueExists(AName))
        throw ELoadConfigException(FormatConfigMessage(AErrorMessage, {key, AName}));
    // A value stored with another type cannot be used either; it is reported like a missing one so that
    // the start-up can repair the settings instead of failing at every start.
    try {
        // Calls the given Registry reader on the current key through the member pointer.
        return ((*FCurrentReg).*read)(AName);
    } catch (const ERegistryError&) {
        // An ERegistryError from the reader gets the same message as a missing value.
        throw ELoadConfigException(FormatConfigMessage(AErrorMessage, {key, AName}));
    }
}

QString TRegAccessManager::ReadString(const QString& AName, const QString& AErrorMessage)
{
    // Each typed read passes its Registry reader to guardedRead, so the presence check and the
    // error handling are shared.
    return guardedRead(AName, AErrorMessage, &Registry::readString);
}

qint32 TRegAccessManager::ReadInteger(const QString& AName, const QString& AErrorMessage)
{
    return guardedRead(AName, AErrorMessage, &Registry::readInteger);
}

bool TRegAccessManager::ReadBool(const QString& AName, const QString& AErrorMessage)
{
    return guardedRead(AName, AErrorMessage, &Registry::readBool);
}

double TRegAccessManager::ReadFloat(const QString& AName, const QString& AErrorMessage)
{
    return guardedRead(AName, AErrorMessage, &Registry::readFloat);
}

TDateTime TRegAccessManager::ReadDate(const QString& AName, const QString& AErrorMessage)
{
    return guardedRead(AName, AErrorMessage, &Registry::readDate);
}

TDateTime TRegAccessManager::ReadTime(const QString& AName, const QString& AErrorMessage)
{
    return guardedRead(AName, AErrorMessage, &Registry::readTime);
}

TDateTime TRegAccessManager::ReadDateTime(const QString& AName, const QString& AErrorMessage)
{
    return guardedRead(AName, AErrorMessage, &Registry::readDateTime);
}

bool TRegAccessManager::InitWriteLocation(const QString& ALocation, const QString& AErrorMessage)
{
    FCurrentReg->closeKey();
    const QString path = FParentPath + QLatin1Char('\\') + ALocation;
    // Passing true lets the key be created if it is missing; a failure becomes
    // ESaveConfigException with the path.
    if (!FCurrentReg->openKey(path, true))
        throw ESaveConfigException(FormatConfigMessage(AErrorMessage, {path}));
    return true;
}

template <typename F> void TRegAccessManager::guardedWrite(const QString& AName, F&& write)
{
    try {
        // Only ERegistryError is converted; the message names the current key path and the value.
        write();
    } catch (const ERegistryError&) {
        throw ESaveConfigException(FormatConfigMessage(
            QStringLiteral("Es ist ein Fehler beim Speichern der Einstellungen aufgetreten!\r\n\r\n"
                           "In der Registry konnte unter\r\n\r\n%s\r\n\r\nder Wert\r\n\r\n%s\r\n\r\nnicht geschrieben werden!"),
            {FCurrentReg->currentPath(), AName}));
    }
}

void TRegAccessManager::WriteString(const QString& AName, const QString& AValue)
{
    // Each typed write wraps its Registry writer in guardedWrite, passing the value's name for the
    // message.
    guardedWrite(AName, [&] { FCurrentReg->writeString(AName, AValue); });
}

void TRegAccessManager::WriteInteger(const QString& AName, qint32 AValue)
{
    guardedWrite(AName, [&] { FCurrentReg->writeInteger(AName, AValue); });
}

void TRegAccessManager::WriteBool(const QString& AName, bool AValue)
{
    guardedWrite(AName, [&] { FCurrentReg->writeBool(AName, AValue); });
}

void TRegAccessManager::WriteFloat(const QString& AName, double AValue)
{
    guardedWrite(AName, [&] { FCurrentReg->writeFloat(AName, AValue); });
}

void TRegAccessManager::WriteDate(const QString& AName, TDateTime AValue)
{
    guardedWrite(AName, [&] { FCurrentReg->writeDate(AName, AValue); });
}

void TRegAccessManager::WriteTime(const QString& AName, TDateTime AValue)
{
    guardedWrite(AName, [&] { FCurrentReg->writeTime(AName, AValue); });
}

void TRegAccessManager::WriteDateTime(const QString& AName, TDateTime AValue)
{
    guardedWrite(AName, [&] { FCurrentReg->writeDateTime(AName, AValue); });
}
