/*
 * Checks the reply decoders against buffers built byte by byte with the put helpers, so each test
 * fixes the offset and byte order of every field it reads back. Other tests cover the value after
 * a time on a track, the time range over a track list, the version texts and the bounded
 * short-string copy.
 */
#include "ZEMT_GlobalDefinitions.h"

#include <gtest/gtest.h>

namespace {
// Writes every 16- and 32-bit field in the order named by orderByte and also stores that byte at
// 29. Manufacturing date is at 5..8 and firmware update date at 9..12, each a day, a month and a
// 16-bit year.
TMessageBuffer moduleIdReply(uint8_t deviceType, uint8_t orderByte)
{
    TMessageBuffer b{};
    b[0] = 10;
    b[1] = deviceType;
    b[2] = 7;
    PutWord(b, 3, orderByte, 0x1234);
    b[5] = 24;
    b[6] = 12;
    PutWord(b, 7, orderByte, 2023);
    b[9] = 1;
    b[10] = 2;
    PutWord(b, 11, orderByte, 2024);
    b[13] = 72;
    b[14] = 21;
    b[15] = 40;
    PutLongWord(0x80000001u, b, 16, orderByte);
    PutLongWord(0x00000003u, b, 20, orderByte);
    b[24] = 28;
    b[25] = 12;
    b[26] = 64;
    b[27] = 2;
    b[28] = 0x55;
    b[29] = orderByte;
    return b;
}
} // namespace

TEST(ModuleID, MultiByteFieldsFollowByte29ButByteOrderFollowsTheDeviceType)
{
    // Byte 29 decides how multi-byte fields are read, since 0x1234 and both years decode in every
    // case. The stored ByteOrder instead comes from the device type: 1 for type 4 and 0 for types
    // 1 and 2, even against byte 29 ({2, 1, 0}, {4, 0, 1}).
    struct Case {
        uint8_t deviceType, orderByte, expectedByteOrder;
    } cases[] = {{4, 0, 1}, {2, 1, 0}, {4, 1, 1}, {1, 0, 0}};
    for (const auto& c : cases) {
        const TZEMT_ModuleID id = DecodeModuleID(moduleIdReply(c.deviceType, c.orderByte));
        EXPECT_EQ(id.DeviceType, c.deviceType);
        EXPECT_EQ(id.DeviceNumber, 0x1234);
        EXPECT_EQ(id.DateOfManufacturing.Year, 2023);
        EXPECT_EQ(id.DateOfLastFirmwareUpdate.Year, 2024);
        EXPECT_EQ(uint32_t(id.ComponentAvailabilityBitControl), 0x80000001u);
        EXPECT_EQ(id.ComponentAvailabilityValueControl, 3);
        EXPECT_EQ(id.ComponentCount, 40);
        EXPECT_EQ(id.CycleCountLimit, 12);
        EXPECT_EQ(id.StepCountLimit, 64);
        EXPECT_EQ(id.Language, 2);
        EXPECT_EQ(id.ModuleAvailability, 0x55);
        EXPECT_EQ(id.ByteOrder, c.expectedByteOrder);
    }
}

TEST(ModuleInfo, NamesEndAtZeroOrTakeAll33BytesAndFollowTheCodePage)
{
    TMessageBuffer b{};
    // Layout traced here: address at 1, day and month at 2 and 3, year at 4 in the given order, a
    // 33-byte module name from 6, and the configuration name from 39.
    b[1] = 17;
    b[2] = 3;
    b[3] = 4;
    PutWord(b, 4, 1, 2022);
    // The module name fills all 33 bytes with no zero, so the decoder must stop at the field
    // length; the X after the zero at 39 shows bytes past a terminator are dropped.
    for (int i = 6; i < 39; ++i)
        b[i] = 'M';
    b[39] = 0; // empty configuration name
    b[40] = 'X';
    TZEMT_ModuleInfo info = DecodeModuleInfo(b, 0, 1);
    EXPECT_EQ(info.Address, 17);
    EXPECT_EQ(info.LastConfigurationChange.Year, 2022);
    EXPECT_EQ(info.ModuleName, QString(33, QLatin1Char('M')));
    EXPECT_TRUE(info.ConfigurationName.isEmpty());

    // 0xC0 becomes U+0410 under code page 2 (192 + 848 = 1040) and U+00C0 otherwise; the byte
    // order argument plays no part in names.
    b[6] = 0xC0;
    b[7] = 0;
    EXPECT_EQ(DecodeModuleInfo(b, 2, 0).ModuleName, QString(QChar(0x0410)));
    EXPECT_EQ(DecodeModuleInfo(b, 0, 0).ModuleName, QString(QChar(0x00C0)));
}

TEST(ComponentInformation, FieldsAndRecordSizeOrder)
{
    TMessageBuffer b{};
    // Offsets traced: revision 1, type 2, availability 3, control format 4, configuration block
    // size 5, record size 6..7, name 8..16, hardware capability from 17.
    b[1] = 3;
    b[2] = ctAIN12;
    b[3] = 0x80;
    b[4] = 9;
    b[5] = 100;
    b[6] = 0x01;
    b[7] = 0x02;
    const char name[] = "ABCDEFGHIJ"; // only 9 bytes belong to the name
    for (int i = 0; i < 10; ++i)
        b[8 + i] = uint8_t(name[i]);
    PutLongWord(0x01020304, b, 17, 0);
    // Under flag 5 the record size bytes 0x01, 0x02 read low byte first as 0x0201, while the
    // big-endian 32-bit field still reads back unchanged. Under flag 0 both are big-endian.
    TComponentInformation c = DecodeComponentInformation(b, 5);
    EXPECT_EQ(c.ComponentDataRecordSize, 0x0201);
    EXPECT_EQ(c.ComponentName, QByteArray("ABCDEFGHI"));
    EXPECT_EQ(c.HardwareCapability, 0x01020304); // flag 5 is big-endian for 32-bit values
    c = DecodeComponentInformation(b, 0);
    EXPECT_EQ(c.ComponentRevision, 3);
    EXPECT_EQ(c.ComponentType, ctAIN12);
    EXPECT_EQ(c.ComponentAvailability, 0x80);
    EXPECT_EQ(c.ComponentControlFormat, 9);
    EXPECT_EQ(c.ComponentConfigurationBlockSize, 100);
    EXPECT_EQ(c.ComponentDataRecordSize, 0x0102);
    EXPECT_EQ(c.HardwareCapability, 0x01020304);
    // A zero at byte 9 ends the name after one byte.
    b[9] = 0;
    EXPECT_EQ(DecodeComponentInformation(b, 0).ComponentName, QByteArray("A"));
}

TEST(DataRecords, HeaderAndInfoAreBigEndian)
{
    TMessageBuffer b{};
    // Neither decoder takes a byte order, so both are read big-endian at fixed offsets: header
    // count at 1, masks at 3 and 7, flags at 11. The info record has words at 1 and 5, a 16-bit
    // word at 9, and masks at 11 and 15.
    PutWord(b, 1, 0, 0x0102);
    PutLongWord(0x11223344, b, 3, 0);
    PutLongWord(0x3FFFFFFF, b, 7, 0);
    b[11] = 0x81;
    const TDataHeader h = DecodeDataHeader(b);
    EXPECT_EQ(h.HeaderCount, 0x0102);
    EXPECT_EQ(h.Availability0to31, 0x11223344u);
    EXPECT_EQ(h.Availability32to61, 0x3FFFFFFFu);
    EXPECT_EQ(h.HeaderFlags, 0x81);

    TMessageBuffer i{};
    PutLongWord(7, i, 1, 0);
    PutLongWord(100000, i, 5, 0);
    PutWord(i, 9, 0, 3);
    PutLongWord(0xF, i, 11, 0);
    PutLongWord(0x1, i, 15, 0);
    const TDataInfo d = DecodeDataInfo(i);
    EXPECT_EQ(d.InfoWord1, 7u);
    EXPECT_EQ(d.StoredValues, 100000u);
    EXPECT_EQ(d.InfoWord2, 3);
    EXPECT_EQ(d.Availability0to31, 0xFu);
    EXPECT_EQ(d.Availability32to61, 1u);
}

TEST(GlobalPosition, HemispheresNegateOnlyPlausibleValues)
{
    // These cases negate 50.5 south and 12.25 west but leave 95 south, an already negative
    // latitude and 180 west as stored; the indicator characters are returned as read.
    struct Case {
        float lat;
        char ns;
        float lon;
        char ew;
        double expLat, expLon;
    } cases[] = {
        {50.5f, 'S', 12.25f, 'W', -50.5, -12.25},
        {95.0f, 'S', 0.0f, 'W', 95.0, 0.0},
        {50.5f, 'N', 12.25f, 'E', 50.5, 12.25},
        {-10.0f, 'S', 180.0f, 'W', -10.0, 180.0},
    };
    for (uint8_t order : {0, 1})
        for (const auto& c : cases) {
            TMessageBuffer b{};
            const uint16_t p = 40;
            // The 20-byte position from p holds a status byte, then latitude, N/S char, longitude,
            // E/W char, altitude, unit char and deviation, each value a single.
            b[p] = 3;
            PutSingle(b, p + 1, order, c.lat);
            b[p + 5] = uint8_t(c.ns);
            PutSingle(b, p + 6, order, c.lon);
            b[p + 10] = uint8_t(c.ew);
            PutSingle(b, p + 11, order, 310.5f);
            b[p + 15] = 'M';
            PutSingle(b, p + 16, order, 2.0f);
            TGlobalPosition g;
            DecodeGlobalPosition(b, p, order, g);
            EXPECT_EQ(g.GPS_Status, 3);
            EXPECT_DOUBLE_EQ(g.Lattitude, c.expLat);
            EXPECT_DOUBLE_EQ(g.Longitude, c.expLon);
            EXPECT_EQ(g.NS_Indicator, c.ns);
            EXPECT_EQ(g.EW_Indicator, c.ew);
            EXPECT_DOUBLE_EQ(g.Altitude, 310.5);
            EXPECT_EQ(g.Unit_Indicator, 'M');
            EXPECT_DOUBLE_EQ(g.Deviation, 2.0);
        }
}

TEST(Tracks, FindValueAfterSkipsEqualStampsAndRangeSpansAllTracks)
{
    TTrackValue v[3];
    v[0].TimeStamp = 1.0;
    v[1].TimeStamp = 2.0;
    v[2].TimeStamp = 3.0;
    v[0].NextValue = &v[1];
    v[1].NextValue = &v[2];
    v[1].Result.MeanValue = 42;
    TTrack a;
    a.FirstValuePtr = &v[0];
    a.LastValuePtr = &v[2];
    a.FirstTimeStamp = 1.0;
    a.LastTimeStamp = 3.0;

    TTrackValue found;
    found.Result.MeanValue = -1;
    // Time 1.0 equals the first stamp, so the strictly later value at 2.0 is returned with its
    // result copied.
    ASSERT_TRUE(FindTrackValueAfter(&a, 1.0, found));
    EXPECT_EQ(found.TimeStamp, 2.0);
    EXPECT_EQ(found.Result.MeanValue, 42);
    found.Result.MeanValue = -7;
    // Nothing lies after the last stamp: the call fails and leaves found untouched, so callers
    // must check the result.
    EXPECT_FALSE(FindTrackValueAfter(&a, 3.0, found));
    EXPECT_EQ(found.Result.MeanValue, -7);

    TDateTime first = 0, last = 0;
    EXPECT_FALSE(GetTracksTimeRange(nullptr, first, last));
    ASSERT_TRUE(GetTracksTimeRange(&a, first, last));
    EXPECT_EQ(first, 1.0);
    EXPECT_EQ(last, 3.0);
    // Tracks b and c have no values, so the range comes from each track's FirstTimeStamp and
    // LastTimeStamp. It takes the smallest first and the largest last along the NextTrackPtr
    // chain.
    TTrack b;
    b.FirstTimeStamp = 0.5;
    b.LastTimeStamp = 2.5;
    TTrack c;
    c.FirstTimeStamp = 2.0;
    c.LastTimeStamp = 9.0;
    a.NextTrackPtr = &b;
    b.NextTrackPtr = &c;
    ASSERT_TRUE(GetTracksTimeRange(&a, first, last));
    EXPECT_EQ(first, 0.5);
    EXPECT_EQ(last, 9.0);
}

TEST(VersionTexts, SoftwareAndModuleVersions)
{
    EXPECT_EQ(GetSoftwareVersionText(), QStringLiteral("3.12.10"));
    // 3 * 65536 + 12 * 256 + 10 = 196608 + 3072 + 10 = 199690.
    EXPECT_EQ(ProtocolVersionValue, 199690);
    EXPECT_EQ(GetModuleVersionText(1), QStringLiteral("ZEMT V1.0"));
    EXPECT_EQ(GetModuleVersionText(2), QStringLiteral("ZEMT V1.1"));
    EXPECT_EQ(GetModuleVersionText(3), QStringLiteral("ZEMT V2.0"));
    EXPECT_EQ(GetModuleVersionText(4), QStringLiteral("ZEMT32 V1.0"));
    EXPECT_EQ(GetModuleVersionText(0), QStringLiteral("Unknown"));
    EXPECT_EQ(GetModuleVersionText(200), QStringLiteral("Unknown"));
}

TEST(CopyShortStringBytes, DropsTheRecordTypeByteAndStaysInBounds)
{
    TMessageBuffer src{};
    for (int i = 0; i < 128; ++i)
        src[i] = uint8_t(i);
    TComponentConfiguration dst{};
    // Source byte i holds i, so dst[k] == k + 1 shows the copy starts after byte 0.
    CopyShortStringBytes(126, src, dst);
    EXPECT_EQ(dst[0], 1);
    EXPECT_EQ(dst[125], 126);
    TComponentConfiguration small{};
    CopyShortStringBytes(255, src, small); // bounded by the destination
    EXPECT_EQ(small[125], 126);
}
