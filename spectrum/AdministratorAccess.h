#pragma once
// The administrator code of the gamma detector tools. The program holds no code: an administrator
// stores a salted hash of one in the all-users setting, and the tools compare a typed text against it.
// Without a stored hash (or with one that cannot be read) no text opens the administrator functions.
//
// The setting: the INI file <all-users folder>/Tovak/tGRAFIK_V3/AdministratorAccess.ini (the all-users
// folder is $ZEMT_SYSTEM_CONFIG_DIR, default /etc), section [GammaDetectorTools], key AccessCodeHash:
//   pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>
// PBKDF2 with HMAC-SHA-256 over the code's UTF-8 bytes; a derived key of 32 bytes; a salt of 8 to 64
// bytes; 1 to 10,000,000 iterations. The comparison takes the same time wherever the keys differ.
// `tGRAFIK_V3 --set-administrator-code` reads a code from its standard input and stores its hash there.

#include <QByteArray>
#include <QString>

struct TAccessCodeHash {
    int Iterations = 0;
    QByteArray Salt;
    QByteArray Key;
};

// The form checks the text at every keystroke: about 50 ms a check here keeps typing fluent.
constexpr int AccessCodeDefaultIterations = 25000;
constexpr int AccessCodeMaxIterations = 10000000;
constexpr int AccessCodeKeyLength = 32;

// The setting's text of a hash; false (Hash untouched) for anything not of the form above.
bool ParseAccessCodeHash(const QString& Text, TAccessCodeHash& Hash);
QString FormatAccessCodeHash(const TAccessCodeHash& Hash);
// A new hash of Code with a fresh random salt of 16 bytes.
TAccessCodeHash HashAdministratorCode(const QString& Code, int Iterations = AccessCodeDefaultIterations);
// Whether Code derives the stored key (exact text, case-sensitive); constant-time in the key bytes.
bool VerifyAdministratorCode(const QString& Code, const TAccessCodeHash& Hash);
// Equal lengths and bytes, taking the same time for every pair of equal length.
bool ConstantTimeEqual(const QByteArray& A, const QByteArray& B);

// The all-users settings file named above.
QString DefaultAdministratorAccessFile();
// Writes the hash into the settings file (creating its folder); false when it cannot be written.
bool StoreAdministratorCodeHash(const QString& SettingsFile, const TAccessCodeHash& Hash);

class TAdministratorAccess {
public:
    // SettingsFile empty: DefaultAdministratorAccessFile().
    explicit TAdministratorAccess(const QString& SettingsFile = QString());

    // Reads the setting again (the form does so each time it is shown).
    void reload();
    bool configured() const { return m_configured; }
    bool matches(const QString& Code) const;
    const QString& settingsFile() const { return m_file; }

private:
    QString m_file;
    bool m_configured = false;
    TAccessCodeHash m_hash;
};
