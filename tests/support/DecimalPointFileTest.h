#pragma once
// A test fixture for files in a temporary folder read and written with a point as decimal separator: the
// format settings are set to '.' for the test and restored afterwards.

#include "Format.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class DecimalPointFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
    }
    void TearDown() override { FormatSettings() = m_saved; }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;

private:
    TFormatSettings m_saved;
};
