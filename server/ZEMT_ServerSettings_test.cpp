// The settings file of the instrument server, read as the server window reads it at start.
#include "ZEMT_ServerSettings.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// The file's content is read from memory, as the server reads the file.
TServerSettings read(const QByteArray& content)
{
    QBuffer in;
    in.setData(content);
    in.open(QIODevice::ReadOnly);
    return ReadServerSettings(in);
}

TEST(ServerSettings, LinesAsTheyStandPortsAsNumbers)
{
    // Cases cover full files, text and out-of-range ports (read as the defaults), LF-only ends,
    // missing lines (left empty), an unended line and more bus ports than the list keeps.
    const struct Case {
        const char* what;
        QByteArray file;
        QString port, host, regPort, name;
        int busPorts;
    } cases[] = {
        {"a full file", "51000\r\nreg.example\r\n51002\r\nLab\r\n3=Hall/7=Cellar/\r\n", "51000", "reg.example", "51002", "Lab", 2},
        {"no numbers, more lines", "abc\r\n\r\nxyz\r\nName\r\n3=Hall/0=x/junk\r\nmore\r\nlines\r\n", "50000", "", "50002", "Name", 1},
        {"ports out of range, LF ends, three lines", "70000\nhost\n-5\n", "50000", "host", "50002", "", 0},
        {"empty", "", "", "", "", "", 0},
        {"one line without an end", " 50123 ", "50123", "", "", "", 0},
        {"ten bus ports", "1\r\n2\r\n3\r\n4\r\n1=a/2=b/3=c/4=d/5=e/6=f/7=g/8=h/9=i/10=j/\r\n", "1", "2", "3", "4", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TServerSettings s = read(c.file);
        EXPECT_EQ(s.DataPort, c.port);
        EXPECT_EQ(s.RegistrationHost, c.host);
        EXPECT_EQ(s.RegistrationPort, c.regPort);
        EXPECT_EQ(s.RegistrationName, c.name);
        EXPECT_EQ(s.BusPorts.Count, c.busPorts);
    }
}

TEST(ServerSettings, AnOverlongLineIsCutAndTheNextLineStillRead)
{
    // The host line is far beyond ServerSettingsLineLimit; only its first ServerSettingsLineLimit
    // characters may remain, and the rest must not be taken for the following lines.
    const QByteArray longHost(100000, 'h');
    const TServerSettings s = read("1\r\n" + longHost + "\r\n3\r\nName\r\n");
    EXPECT_EQ(s.RegistrationHost, QString(int(ServerSettingsLineLimit), QLatin1Char('h')));
    EXPECT_EQ(s.RegistrationPort, QStringLiteral("3"));
    EXPECT_EQ(s.RegistrationName, QStringLiteral("Name"));
}

TEST(ServerSettings, BusPortsAreReadByTheirTextForm)
{
    // A name keeps everything after its first '=', and a trailing piece without '=' adds no entry;
    // port "0" is a valid number and stays "0".
    const TServerSettings s = read("0\r\n\r\n\r\n\r\n3=Hall/7=Cel=lar/x\r\n");
    ASSERT_EQ(s.BusPorts.Count, 2);
    EXPECT_EQ(s.BusPorts.List[0].Port, 3);
    EXPECT_EQ(s.BusPorts.List[0].Name, QStringLiteral("Hall"));
    EXPECT_EQ(s.BusPorts.List[1].Port, 7);
    EXPECT_EQ(s.BusPorts.List[1].Name, QStringLiteral("Cel=lar"));
}

TEST(ServerSettings, WrittenWithCrLfAfterEveryLine)
{
    EXPECT_EQ(ServerSettingsText({"50000", "localhost", "50002", "box", ""}),
              QByteArray("50000\r\nlocalhost\r\n50002\r\nbox\r\n\r\n"));
}

// The edges: 0 and 65535 are ports, 65536, negative numbers, trailing junk and the null string are
// not.
TEST(ServerSettings, PortNumbers)
{
    EXPECT_EQ(PortNumber(QStringLiteral("0")), quint16(0));
    EXPECT_EQ(PortNumber(QStringLiteral(" 65535 ")), quint16(65535));
    EXPECT_EQ(PortNumber(QStringLiteral("65536")), std::nullopt);
    EXPECT_EQ(PortNumber(QStringLiteral("-1")), std::nullopt);
    EXPECT_EQ(PortNumber(QStringLiteral("5x")), std::nullopt);
    EXPECT_EQ(PortNumber(QString()), std::nullopt);
}

} // namespace
