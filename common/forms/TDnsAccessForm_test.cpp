// The registration lookup window against a registration server on loopback.
#include "TDnsAccessForm.h"

#include "LineServer.h"
#include "Screenshot.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
class InTempFolder : public ::testing::Test {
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

QString entry(const QString& name, const QString& address, const QString& port)
{
    return QStringLiteral("> 1 > %1 > %2 > %3").arg(name, address, port);
}
} // namespace

TEST_F(InTempFolder, LookupFindsTheNameIgnoringCaseWithoutTheDialog)
{
    LineServer registration(LineServer::registrationList(
        {entry("Hall 3", "192.0.2.1", "50000"), entry("Lab A", "192.0.2.7", "50100")}));
    writeDnsIni("127.0.0.1\n" + QByteArray::number(registration.port()) + "\n");
    TDnsAccessForm form;
    QString name = QStringLiteral("lab a"), address, port;
    form.GetIpAndPortFor(name, address, port);
    EXPECT_EQ(address, QStringLiteral("192.0.2.7"));
    EXPECT_EQ(port, QStringLiteral("50100"));
    EXPECT_EQ(registration.received(), QStringList({"FirstItem", "NextItem", "NextItem"}));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(InTempFolder, UnknownNameShowsTheListAndADoubleClickChooses)
{
    LineServer registration(LineServer::registrationList({entry("Hall 3", "192.0.2.1", "50000")}));
    writeDnsIni("127.0.0.1\n" + QByteArray::number(registration.port()) + "\n");
    TDnsAccessForm form;
    QTimer::singleShot(0, &form, [&] {
        ASSERT_TRUE(form.isVisible());
        ASSERT_EQ(form.AllocationListBox->count(), 1);
        emit form.AllocationListBox->itemDoubleClicked(form.AllocationListBox->item(0));
    });
    QString name = QStringLiteral("nowhere"), address = QStringLiteral("a"), port = QStringLiteral("p");
    form.GetIpAndPortFor(name, address, port);
    EXPECT_EQ(name, QStringLiteral("Hall 3"));
    EXPECT_EQ(address, QStringLiteral("192.0.2.1"));
    EXPECT_EQ(port, QStringLiteral("50000"));
}

TEST_F(InTempFolder, SilentOrAbsentServerEndsTheWaitAndClosingSavesTheEdits)
{
    LineServer silent([](const QString&) { return std::nullopt; });
    writeDnsIni("127.0.0.1\n" + QByteArray::number(silent.port()) + "\n");
    TDnsAccessForm form;
    form.LineReadTimeout = 200;
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.AllocationListBox->count(), 0);
        form.AllocationServerIpEdit->setText(QStringLiteral("other.host"));
        form.reject();
    });
    QString name = QStringLiteral("x"), address = QStringLiteral("keep"), port = QStringLiteral("1");
    form.GetIpAndPortFor(name, address, port);
    EXPECT_EQ(address, QStringLiteral("keep"));
    EXPECT_EQ(port, QStringLiteral("1"));
    QString a, p;
    LoadDnsSettings(a, p);
    EXPECT_EQ(a, QStringLiteral("other.host"));

    // Nobody listening: no list, no failure.
    quint16 closed;
    {
        LineServer gone([](const QString&) { return std::nullopt; });
        closed = gone.port();
    }
    form.AllocationServerIpEdit->setText(QStringLiteral("127.0.0.1"));
    form.AllocationServerPortEdit->setText(QString::number(closed));
    EXPECT_FALSE(form.QueryRegistrationServer());
    EXPECT_EQ(form.AllocationListBox->count(), 0);
}

TEST_F(InTempFolder, Screenshot)
{
    LineServer registration(LineServer::registrationList(
        {entry("Hall 3", "192.0.2.1", "50000"), entry("Lab A", "192.0.2.7", "50100")}));
    writeDnsIni("127.0.0.1\n" + QByteArray::number(registration.port()) + "\n");
    TDnsAccessForm form;
    QString shot;
    QTimer::singleShot(0, &form, [&] {
        shot = SaveScreenshot(&form, QStringLiteral("DnsAccessForm"));
        form.reject();
    });
    QString name = QStringLiteral("nowhere"), address, port;
    form.GetIpAndPortFor(name, address, port);
    EXPECT_FALSE(shot.isEmpty());
}
