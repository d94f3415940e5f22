#pragma once
// A temporary working folder for the tests of the registration lookup, where "DNS.ini" is read from, and a
// registration list line as the registration server sends it.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class DnsTestFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void TearDown() override { QDir::setCurrent(m_saved); }
    void writeDnsIni(const QByteArray& content)
    {
        QFile f(m_dir.filePath(QStringLiteral("DNS.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QTemporaryDir m_dir;
    QString m_saved;
};

// One line of the registration list: "> 1 > name > address > port".
inline QString RegistrationEntry(const QString& name, const QString& address, const QString& port)
{
    return QStringLiteral("> 1 > %1 > %2 > %3").arg(name, address, port);
}
