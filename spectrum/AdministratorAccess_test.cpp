/*
 * Tests the administrator code functions: a known answer of the key derivation, the byte
 * comparison over a table of pairs, the parser over well- and ill-formed setting texts, two hashes
 * of one code with a format and parse round trip, and the all-users setting read through
 * TAdministratorAccess after ZEMT_SYSTEM_CONFIG_DIR is pointed at a test folder.
 */
#include "AdministratorAccess.h"

#include "TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// PBKDF2-HMAC-SHA256 of "passwd" with the salt "salt" and one iteration: the first 32 bytes of the
// published test vector (RFC 7914, section 11).
const TAccessCodeHash KnownAnswer{1, QByteArrayLiteral("salt"),
                                  hex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc")};

TEST(AdministratorAccess, KnownAnswer)
{
    // The exact code must pass with the stored key of one iteration.
    EXPECT_TRUE(VerifyAdministratorCode(QStringLiteral("passwd"), KnownAnswer));
    // Each other text differs only by case, a trailing blank, a missing last letter or emptiness,
    // so none may pass: the code is neither trimmed, folded nor matched as a prefix.
    for (const char* other : {"Passwd", "passwd ", "passw", ""})
        EXPECT_FALSE(VerifyAdministratorCode(QString::fromLatin1(other), KnownAnswer)) << other;
}

TEST(AdministratorAccess, ConstantTimeEqual)
{
    // Equal bytes, a last or first byte that differs, unequal lengths, two empty arrays and 32
    // bytes of 0xff each give the stated result.
    const struct {
        QByteArray a, b;
        bool equal;
    } cases[] = {
        {"abcd", "abcd", true}, {"abcd", "abce", false}, {"abcd", "bbcd", false},
        {"abcd", "abc", false}, {"", "", true},          {QByteArray(32, '\xff'), QByteArray(32, '\xff'), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConstantTimeEqual(c.a, c.b), c.equal) << c.a.toHex().constData() << " " << c.b.toHex().constData();
}

TEST(AdministratorAccess, SettingTexts)
{
    // Salt and key of repeated letters, so that a valid case must decode to 16 bytes 's' and 32
    // bytes 'k'.
    const QString key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    const QString salt = QString::fromLatin1(QByteArray(16, 's').toBase64());
    const struct {
        const char* name;
        QString text;
        bool valid;
    } cases[] = {
        {"valid", "pbkdf2-sha256$1000$" + salt + "$" + key, true},
        {"blanks around", "  pbkdf2-sha256$1000$" + salt + "$" + key + " ", true},
        {"another scheme", "pbkdf2-sha1$1000$" + salt + "$" + key, false},
        {"no iterations", "pbkdf2-sha256$0$" + salt + "$" + key, false},
        {"too many iterations", "pbkdf2-sha256$10000001$" + salt + "$" + key, false},
        {"iterations no number", "pbkdf2-sha256$1e3$" + salt + "$" + key, false},
        {"salt of 7 bytes", "pbkdf2-sha256$1000$" + QString::fromLatin1(QByteArray(7, 's').toBase64()) + "$" + key, false},
        {"salt of 65 bytes", "pbkdf2-sha256$1000$" + QString::fromLatin1(QByteArray(65, 's').toBase64()) + "$" + key, false},
        {"key of 31 bytes", "pbkdf2-sha256$1000$" + salt + "$" + QString::fromLatin1(QByteArray(31, 'k').toBase64()), false},
        {"salt no base64", "pbkdf2-sha256$1000$@@@@@@@@@@@@$" + key, false},
        {"a part missing", "pbkdf2-sha256$1000$" + salt, false},
        {"a part more", "pbkdf2-sha256$1000$" + salt + "$" + key + "$", false},
        {"the code itself", "OpenSesameGamma", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        TAccessCodeHash h;
        // Set to 42 before parsing, so that a failed parse that wrote the field would show; only
        // Iterations is checked for this.
        h.Iterations = 42;
        EXPECT_EQ(ParseAccessCodeHash(c.text, h), c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(h.Iterations, 1000) << c.name;
            EXPECT_EQ(h.Salt, QByteArray(16, 's')) << c.name;
            EXPECT_EQ(h.Key, QByteArray(32, 'k')) << c.name;
        } else {
            // A refused text must leave the hash as it was; 42 is only a mark, no iteration count
            // of any case.
            EXPECT_EQ(h.Iterations, 42) << c.name << ": left untouched";
        }
    }
}

TEST(AdministratorAccess, FreshSaltEveryTime)
{
    // Ten iterations keep the test fast; the count is stored in the hash and read back from its
    // text.
    const TAccessCodeHash a = HashAdministratorCode(QStringLiteral("Code"), 10);
    const TAccessCodeHash b = HashAdministratorCode(QStringLiteral("Code"), 10);
    EXPECT_EQ(a.Salt.size(), 16);
    // Two hashes of one code differ by their random salts of 16 bytes, and so do their keys, yet
    // both verify.
    EXPECT_NE(a.Salt, b.Salt);
    EXPECT_NE(a.Key, b.Key);
    EXPECT_TRUE(VerifyAdministratorCode(QStringLiteral("Code"), a));
    EXPECT_TRUE(VerifyAdministratorCode(QStringLiteral("Code"), b));
    TAccessCodeHash back;
    // The formatted text must parse back to the very iteration count, salt and key.
    ASSERT_TRUE(ParseAccessCodeHash(FormatAccessCodeHash(a), back));
    EXPECT_EQ(back.Iterations, 10);
    EXPECT_EQ(back.Salt, a.Salt);
    EXPECT_EQ(back.Key, a.Key);
}

TEST(AdministratorAccess, TheAllUsersSetting)
{
    TestEnvironment env;
    env.set("ZEMT_SYSTEM_CONFIG_DIR", env.path(QStringLiteral("etc")));
    const QString file = env.path(QStringLiteral("etc/Tovak/tGRAFIK_V3/AdministratorAccess.ini"));
    // The file name is the folder of ZEMT_SYSTEM_CONFIG_DIR followed by
    // Tovak/tGRAFIK_V3/AdministratorAccess.ini.
    EXPECT_EQ(DefaultAdministratorAccessFile(), file);

    // Nothing stored: no text opens anything, not even an empty one.
    TAdministratorAccess access;
    EXPECT_FALSE(access.configured());
    // Without a stored hash even an empty code fails.
    EXPECT_FALSE(access.matches(QString()));
    EXPECT_FALSE(access.matches(QStringLiteral("anything")));

    // The folder etc/Tovak/tGRAFIK_V3 does not exist yet, so storing must create it; 100
    // iterations keep the check quick.
    ASSERT_TRUE(StoreAdministratorCodeHash(file, HashAdministratorCode(QStringLiteral("Tovak Gamma"), 100)));
    EXPECT_FALSE(access.configured()); // read again only when asked
    access.reload();
    EXPECT_TRUE(access.configured());
    EXPECT_TRUE(access.matches(QStringLiteral("Tovak Gamma")));
    // The same words with a lower-case first letter fail: the comparison is case-sensitive.
    EXPECT_FALSE(access.matches(QStringLiteral("tovak Gamma")));

    // A setting that is no hash (the code written in the clear, say) opens nothing.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // An INI section with CR LF line ends whose value is the plain code: it parses as no hash, so
    // after reload the access is unconfigured and even that very text opens nothing.
    f.write("[GammaDetectorTools]\r\nAccessCodeHash=Tovak Gamma\r\n");
    f.close();
    access.reload();
    EXPECT_FALSE(access.configured());
    EXPECT_FALSE(access.matches(QStringLiteral("Tovak Gamma")));
}

} // namespace
