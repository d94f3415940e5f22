/*
 * Stores and checks an administrator access code as a salted PBKDF2-SHA256 key kept in an INI
 * file. HashAdministratorCode draws a random salt and derives the key, FormatAccessCodeHash writes
 * scheme, iterations, base64 salt and base64 key joined by '$', and ParseAccessCodeHash reads that
 * string back with range checks. TAdministratorAccess loads the stored string on construction or
 * reload(), then matches a code by deriving it again and comparing bytes.
 */
#include "AdministratorAccess.h"

#include "IniFile.h"
#include "SpecialFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
const QString Section = QStringLiteral("GammaDetectorTools");
const QString Key = QStringLiteral("AccessCodeHash");
constexpr int MinSaltLength = 8;
constexpr int MaxSaltLength = 64;

bool decodeBase64(const QString& Text, QByteArray& Out)
{
    const auto r = QByteArray::fromBase64Encoding(Text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty text is rejected even though it would decode to an empty array.
    if (!r || Text.isEmpty())
        return false;
    Out = *r;
    return true;
}

QByteArray derive(const QString& Code, const QByteArray& Salt, int Iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, Code.toUtf8(), Salt, Iterations,
                                              AccessCodeKeyLength);
}

} // namespace

bool ParseAccessCodeHash(const QString& Text, TAccessCodeHash& Hash)
{
    const QStringList parts = Text.trimmed().split(QLatin1Char('$'));
    // Base64 has no '$', so a valid string splits into exactly four parts; any extra '$' makes it
    // fail.
    if (parts.size() != 4 || parts[0] != Scheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok, 10);
    if (!ok || iterations < 1 || iterations > AccessCodeMaxIterations)
        return false;
    TAccessCodeHash h;
    h.Iterations = iterations;
    if (!decodeBase64(parts[2], h.Salt) || !decodeBase64(parts[3], h.Key))
        return false;
    // The salt must be 8 to 64 bytes and the key exactly AccessCodeKeyLength bytes.
    if (h.Salt.size() < MinSaltLength || h.Salt.size() > MaxSaltLength || h.Key.size() != AccessCodeKeyLength)
        return false;
    // Hash is only written on success, so a failed parse leaves it unchanged.
    Hash = h;
    return true;
}

QString FormatAccessCodeHash(const TAccessCodeHash& Hash)
{
    return Scheme + QLatin1Char('$') + QString::number(Hash.Iterations) + QLatin1Char('$') +
           QString::fromLatin1(Hash.Salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(Hash.Key.toBase64());
}

TAccessCodeHash HashAdministratorCode(const QString& Code, int Iterations)
{
    TAccessCodeHash h;
    h.Iterations = Iterations;
    h.Salt.resize(16);
    QRandomGenerator::system()->generate(h.Salt.begin(), h.Salt.end());
    h.Key = derive(Code, h.Salt, Iterations);
    return h;
}

bool ConstantTimeEqual(const QByteArray& A, const QByteArray& B)
{
    // Only a length mismatch returns early; otherwise every byte is visited, whichever byte
    // differs first.
    if (A.size() != B.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < A.size(); ++i)
        diff |= static_cast<unsigned char>(A[i] ^ B[i]);
    return diff == 0;
}

bool VerifyAdministratorCode(const QString& Code, const TAccessCodeHash& Hash)
{
    // Checks a hash that did not come through ParseAccessCodeHash.
    if (Hash.Iterations < 1 || Hash.Key.size() != AccessCodeKeyLength)
        return false;
    return ConstantTimeEqual(derive(Code, Hash.Salt, Hash.Iterations), Hash.Key);
}

QString DefaultAdministratorAccessFile()
{
    return SystemConfigFolder() + QStringLiteral("/Tovak/tGRAFIK_V3/AdministratorAccess.ini");
}

bool StoreAdministratorCodeHash(const QString& SettingsFile, const TAccessCodeHash& Hash)
{
    // Creates the parent folder first so the INI file can be written there.
    if (!QDir().mkpath(QFileInfo(SettingsFile).absolutePath()))
        return false;
    try {
        IniFile ini(SettingsFile);
        ini.writeString(Section, Key, FormatAccessCodeHash(Hash));
    } catch (const EIniFileError&) {
        return false;
    }
    return true;
}

TAdministratorAccess::TAdministratorAccess(const QString& SettingsFile)
    : m_file(SettingsFile.isEmpty() ? DefaultAdministratorAccessFile() : SettingsFile)
{
    reload();
}

void TAdministratorAccess::reload()
{
    const IniFile ini(m_file);
    TAccessCodeHash h;
    // A missing file or key reads as an empty string, which fails to parse and leaves access
    // unconfigured.
    m_configured = ParseAccessCodeHash(ini.readString(Section, Key, QString()), h);
    m_hash = m_configured ? h : TAccessCodeHash{};
}

bool TAdministratorAccess::matches(const QString& Code) const
{
    // When unconfigured, every code is refused.
    return m_configured && VerifyAdministratorCode(Code, m_hash);
}
