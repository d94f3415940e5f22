// The registration lookup window against a registration server on loopback.
#include "TDnsAccessForm.h"

#include "DnsTestFolder.h"
#include "KeyboardWalk.h"
#include "LineServer.h"
#include "Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

// Each test runs in a temporary working folder of its own.
using InTempFolder = DnsTestFolder;

TEST_F(InTempFolder, LookupFindsTheNameIgnoringCaseWithoutTheDialog)
{
    LineServer registration(LineServer::registrationList(
        {RegistrationEntry("Hall 3", "192.0.2.1", "50000"), RegistrationEntry("Lab A", "192.0.2.7", "50100")}));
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
    LineServer registration(LineServer::registrationList({RegistrationEntry("Hall 3", "192.0.2.1", "50000")}));
    writeDnsIni("127.0.0.1\n" + QByteArray::number(registration.port()) + "\n");
    TDnsAccessForm form;
    QTimer::singleShot(0, &form, [&] {
        ASSERT_TRUE(form.isVisible());
        ASSERT_EQ(form.AllocationListBox->count(), 1);
        SaveScreenshot(&form, QStringLiteral("DnsAccessForm"));
        emit form.AllocationListBox->itemDoubleClicked(form.AllocationListBox->item(0));
    });
    QString name = QStringLiteral("nowhere"), address = QStringLiteral("a"), port = QStringLiteral("p");
    form.GetIpAndPortFor(name, address, port);
    EXPECT_EQ(name, QStringLiteral("Hall 3"));
    EXPECT_EQ(address, QStringLiteral("192.0.2.1"));
    EXPECT_EQ(port, QStringLiteral("50000"));
}

// Return, typed as the window system hands it, chooses the entry the arrow keys went to, as a double click
// does; the arrows alone choose nothing.
TEST_F(InTempFolder, ReturnChoosesTheEntryTheArrowsWentTo)
{
    LineServer registration(LineServer::registrationList(
        {RegistrationEntry("Hall 3", "192.0.2.1", "50000"), RegistrationEntry("Lab A", "192.0.2.7", "50100")}));
    writeDnsIni("127.0.0.1\n" + QByteArray::number(registration.port()) + "\n");
    TDnsAccessForm form;
    bool stayedAfterTheArrows = false;
    QTimer::singleShot(0, &form, [&] {
        ASSERT_EQ(form.AllocationListBox->count(), 2);
        QApplication::setActiveWindow(&form);
        form.AllocationListBox->setFocus(Qt::TabFocusReason);
        form.AllocationListBox->setCurrentRow(0);
        TypeKey(&form, Qt::Key_Down);
        stayedAfterTheArrows = form.isVisible();
        TypeKey(&form, Qt::Key_Return);
        if (form.isVisible())
            form.reject();
    });
    QString name = QStringLiteral("nowhere"), address, port;
    form.GetIpAndPortFor(name, address, port);
    EXPECT_TRUE(stayedAfterTheArrows);
    EXPECT_EQ(name, QStringLiteral("Lab A"));
    EXPECT_EQ(address, QStringLiteral("192.0.2.7"));
    EXPECT_EQ(port, QStringLiteral("50100"));
}

// A registration server that sends entries without end, or a line without end, must not grow the list or
// the buffer while the window waits: past a few thousand entries or a few KiB in a line the lookup has
// failed, as when the server cannot be reached (the list stays empty for a manual choice).
TEST_F(InTempFolder, FloodingRegistrationServerFailsTheLookup)
{
    const int entries = TDnsAccessForm().MaxEntries;
    EXPECT_GE(entries, 1000);
    EXPECT_LE(entries, 10000);
    const struct {
        const char* what;
        LineServer::Handler handler;
    } cases[] = {
        {"more entries than a list holds",
         [entries, sent = std::make_shared<int>(0)](const QString&) -> std::optional<QString> {
             // Ends after the limit only so that the test ends without the bound too.
             return ++*sent <= entries + 10 ? RegistrationEntry(QStringLiteral("S%1").arg(*sent), "192.0.2.1", "50000")
                                            : QStringLiteral("EndOfList");
         }},
        {"a line of a MiB",
         [](const QString& line) -> std::optional<QString> {
             if (line == QLatin1String("FirstItem"))
                 return QStringLiteral("> 1 > ") + QString(1 << 20, QLatin1Char('x'));
             return QStringLiteral("EndOfList");
         }},
    };
    for (const auto& c : cases) {
        LineServer registration(c.handler);
        TDnsAccessForm form;
        form.AllocationServerIpEdit->setText(QStringLiteral("127.0.0.1"));
        form.AllocationServerPortEdit->setText(QString::number(registration.port()));
        EXPECT_FALSE(form.QueryRegistrationServer()) << c.what;
        EXPECT_EQ(form.AllocationListBox->count(), 0) << c.what;
        EXPECT_FALSE(form.AllocationClient.connected()) << c.what;
    }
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
