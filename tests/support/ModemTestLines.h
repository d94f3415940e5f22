#pragma once
// What the tests of the modem records, the phone book and their dialogs start from: records written out
// by hand, a sample modem, and serial lines on pty pairs.

#include "Modems.h"
#include "PtyPair.h"
#include "SimulatedModem.h"
#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QString>

// One 512-byte phone book record written out by hand: two 256-byte short texts, location then number.
inline QByteArray PhoneBookRecord(const QByteArray& location, const QByteArray& number)
{
    QByteArray r(512, '\0');
    r[0] = char(location.size());
    r.replace(1, location.size(), location);
    r[256] = char(number.size());
    r.replace(257, number.size(), number);
    return r;
}

// The bytes of a modem record as the code under test encodes it.
inline QByteArray ModemRecordBytes(const TModem& m)
{
    const TModemRecord r = EncodeModem(m);
    return QByteArray(reinterpret_cast<const char*>(r.data()), qsizetype(r.size()));
}

// A modem with every text and the time-out set apart from the defaults.
inline TModem SampleModem()
{
    TModem m;
    m.Name = "Office";
    m.SetupSequence = "atz;";
    m.DialInSequence = "atz; atdt;";
    m.HangUpSequence = "+++; ath0;";
    m.ConnectionTimeOut = 45;
    return m;
}

// A serial line (COM4) with the test holding the far end; the working folder is restored afterwards.
struct ModemTestLine {
    TestEnvironment env;
    PtyPair pty;
    TPortHandle handle = InvalidPortHandle;
    QString savedCurrent = QDir::currentPath();

    ModemTestLine()
    {
        env.mapComPort(4, QString::fromStdString(pty.secondaryPath()));
        handle = OpenComPort(4);
    }
    ~ModemTestLine()
    {
        CloseComPort(handle);
        QDir::setCurrent(savedCurrent);
    }
};

// A folder for the modem files and a serial line (COM6) with a simulated modem at the far end.
struct ModemSetup {
    TestEnvironment env;
    PtyPair pty;
    SimulatedModem modem{pty.primary()};
    TPortHandle handle = InvalidPortHandle;
    QString savedCurrent = QDir::currentPath();

    ModemSetup()
    {
        env.mapComPort(6, QString::fromStdString(pty.secondaryPath()));
        handle = OpenComPort(6);
    }
    ~ModemSetup()
    {
        CloseComPort(handle);
        QDir::setCurrent(savedCurrent);
    }
    QString folder() const { return env.root(); }
    // A "*.mod" file of a test modem in the folder, with the given dial-in sequence and time-out.
    void modemFile(const QByteArray& dialIn, int32_t timeOut)
    {
        TModem m = DefaultModem();
        m.Name = "Test modem";
        m.DialInSequence = dialIn;
        m.ConnectionTimeOut = timeOut;
        SaveModemParameters(folder(), m);
    }
};
