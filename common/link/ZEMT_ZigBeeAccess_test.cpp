/*
 * Tests the coordinator access through CoordinatorLine, which pairs a port with a simulated
 * coordinator whose replies are set per case and whose received request payloads are recorded, so
 * each test checks both the result code and exactly what was asked. One test has the test itself
 * play the coordinator byte for byte. Cases run in loops under SCOPED_TRACE with a fresh line for
 * each, so no coordinator state carries from one case to the next.
 */
#include "ZEMT_ZigBeeAccess.h"

#include "BlockingWait.h"
#include "CoordinatorLine.h"
#include "PtyPair.h"
#include "SimulatedZigBeeCoordinator.h"
#include "TestEnvironment.h"
#include "ZEMT_Access.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Instrument = SimulatedZigBeeCoordinator::Instrument;

// Two instruments that differ in short address and in the lowest byte of the requested version, so
// the list tests can see which entry landed where.
const Instrument first{0x1234, 2, 3, 7, 12345, 0x030C0A};
const Instrument second{0x0042, 2, 4, 9, 4711, 0x030C0B};

} // namespace

TEST(ZigBeeChannelInfo, DecodesTheEntryFields)
{
    // Byte 0 is the message type. The short address comes low byte first (0x34, 0x12 gives 0x1234)
    // and the serial number high byte first (0x30, 0x39 gives 12345). The requested version is
    // built from three bytes, high byte first: 0x03, 0x0C, 0x0B gives 3*65536 + 12*256 + 11 =
    // 199691.
    const uint8_t entry[] = {0xD0, 0x34, 0x12, 3, 7, 0x30, 0x39, 2, 0x03, 0x0C, 0x0B};
    const TZigBeeChannelInfo info = DecodeZigBeeChannelInfo(entry);
    EXPECT_EQ(info.ShortAddress, 0x1234);
    EXPECT_EQ(info.DeviceType, 3);
    EXPECT_EQ(info.SoftwareVersion, 7);
    EXPECT_EQ(info.SerialNumber, 12345);
    EXPECT_EQ(info.DeviceFamily, 2);
    EXPECT_EQ(info.RequestedSoftwareVersion, 199691);

    // A short entry reads as zeros where it ends.
    const uint8_t shortEntry[] = {0xD0, 0x01, 0x02, 3};
    // Four bytes reach only the device type; the serial number and version lie at indexes 5 to 10
    // and read as zero.
    const TZigBeeChannelInfo s = DecodeZigBeeChannelInfo(shortEntry);
    EXPECT_EQ(s.ShortAddress, 0x0201);
    EXPECT_EQ(s.DeviceType, 3);
    EXPECT_EQ(s.SerialNumber, 0);
    EXPECT_EQ(s.RequestedSoftwareVersion, 0);
}

TEST(ZigBeeChannelList, ListsEveryEntryThenStopsAtTheEnd)
{
    CoordinatorLine line;
    line.coordinator.setInstruments({first, second});
    TZigBeeChannelList list;
    EXPECT_EQ(ZigBeeGetChannelList(line.port, list), 0);
    ASSERT_EQ(list.Count, 2);
    EXPECT_EQ(list.Channel[0].ShortAddress, 0x1234);
    EXPECT_EQ(list.Channel[0].SerialNumber, 12345);
    EXPECT_EQ(list.Channel[1].DeviceType, 4);
    EXPECT_EQ(list.Channel[1].RequestedSoftwareVersion, 0x030C0B);
    // One first-entry request and two next-entry requests: the second next-entry request receives
    // the end of the list, which ends the listing without a further request.
    const auto requests = line.coordinator.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], std::vector<uint8_t>{0xC0});
    EXPECT_EQ(requests[1], std::vector<uint8_t>{0xC1});
    EXPECT_EQ(requests[2], std::vector<uint8_t>{0xC1});
}

TEST(ZigBeeChannelList, ResultsAndBounds)
{
    struct Case {
        const char* name;
        std::vector<Instrument> instruments;
        int silentAfter;
        int unexpected; // list replies of type 0x55 first (-1: always)
        bool endless;
        uint8_t result;
        int count;
        size_t requests;
    };
    // Traced through the loop: a silent coordinator fails the first exchange yet gives 28, because
    // the missing entry is checked before the failure. Three unexpected replies, one entry and the
    // end take 5 requests. Endless unexpected replies stop at the 17th request, when the count
    // exceeds 16, and give 28 because no entry arrived. An endless list stops once the array holds
    // 256 entries and still gives 0.
    const Case cases[] = {
        {"end at once", {}, -1, 0, false, 28, 0, 1},
        {"silent coordinator", {first}, 0, 0, false, 28, 0, 1},
        {"silence after one entry", {first, second}, 1, 0, false, 27, 1, 2},
        {"a few unexpected replies are asked again", {first}, -1, 3, false, 0, 1, 5},
        {"unexpected replies without end", {first}, -1, -1, false, 28, 0, size_t(MaxUnexpectedZigBeeReplies) + 1},
        {"a list without end fills 256 entries", {}, -1, 0, true, 0, 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorLine line;
        line.coordinator.setInstruments(c.instruments);
        line.coordinator.setSilentAfter(c.silentAfter);
        line.coordinator.setUnexpectedListReplies(0x55, c.unexpected);
        line.coordinator.setEndlessList(c.endless);
        TZigBeeChannelList list;
        EXPECT_EQ(ZigBeeGetChannelList(line.port, list), c.result);
        EXPECT_EQ(list.Count, c.count);
        EXPECT_EQ(line.coordinator.requests().size(), c.requests);
    }
}

TEST(ZigBeeChannel, SelectAndCloseRequestsAndTheirResults)
{
    struct Case {
        uint8_t reply; // 0: silent
        uint8_t result;
    };
    // 0xD2 confirms the selection; any other reply, here the end-of-list type, gives 29; silence
    // fails the exchange itself and gives 27.
    for (const Case c : {Case{0xD2, 0}, Case{0xD1, 29}, Case{0, 27}}) {
        SCOPED_TRACE(int(c.reply));
        CoordinatorLine line;
        line.coordinator.setSelectionReply(c.reply);
        EXPECT_EQ(ZigBeeSetChannel(line.port, 0x1234), c.result);
        EXPECT_EQ(line.coordinator.requests().size(), 1u);
        // EXPECT_EQ does not stop the test, so the index below is guarded against a missing
        // request.
        if (line.coordinator.requests().empty())
            continue;
        // The address 0x1234 goes out low byte first.
        EXPECT_EQ(line.coordinator.requests()[0], (std::vector<uint8_t>{0xC2, 0x34, 0x12}));
    }
}

// A reply wait of the coordinator's list or of a selection lets the thread's wait hooks run, and a cancel
// one of them requests (the program is ending) ends a wait of a minute at that turn with 15, as a
// cancelled exchange gives - not with 27 or 28, which the caller would show as the coordinator's failure.
// Nothing more is sent.
TEST(ZigBeeChannel, AWaitCancelledBecauseTheProgramEndsGives15)
{
    // Withdraws the cancel on leaving the test by any path, including an exception, so a cancel
    // cannot stay requested for later tests.
    const struct Withdrawal {
        ~Withdrawal() { BlockingWait::WithdrawCancel(); }
    } withdrawal;
    const struct {
        const char* name;
        bool selection;
        uint16_t address;  // of the selection (0: the channel's close)
        int silentAfter;   // list entries answered before the silence
        size_t requests;
        int count;         // of the list's entries
    } cases[] = {
        {"the list, before its first entry", false, 0, 0, 1, 0},
        {"the list, after one entry", false, 0, 1, 2, 1},
        {"a selection", true, 0x1234, -1, 1, 0},
        {"the close of the channel", true, 0, -1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorLine line;
        line.coordinator.setInstruments({first, second});
        line.coordinator.setSilentAfter(c.silentAfter);
        line.coordinator.setSelectionReply(0);
        // With a read timeout of a minute, only the cancel, not a timeout, can end the wait within
        // the test.
        line.port.ReadTotalTimeOut = 60000;
        int turns = 0;
        uint8_t result = 0;
        TZigBeeChannelList list;
        {
            // The hook counts wait turns and asks for the cancel at the third; the later check
            // that turns is still 3 shows that the wait ends at that turn, with no further turns.
            BlockingWait::TWaitHook hook([&] {
                if (++turns == 3)
                    BlockingWait::RequestCancel();
            });
            if (c.selection)
                result = ZigBeeSetChannel(line.port, c.address);
            else
                result = ZigBeeGetChannelList(line.port, list);
        }
        // Cleared before the next case, whose wait must not start cancelled; the hook was already
        // removed when its block ended.
        BlockingWait::WithdrawCancel();
        EXPECT_EQ(result, TransferCancelled);
        EXPECT_EQ(turns, 3);
        // For the list after one entry, the answered request and the one left waiting make 2; no
        // request follows the cancel.
        EXPECT_EQ(line.coordinator.requests().size(), c.requests);
        if (!c.selection) {
            // Count is set even on the cancelled return, so an entry read before the cancel is
            // kept.
            EXPECT_EQ(list.Count, c.count);
        }
    }
}

TEST(ZigBeeChannel, CloseRequestFrameOnTheLine)
{
    // The coordinator's side of the line is played by the test itself, byte for byte.
    TestEnvironment env;
    // Port 8 is mapped to the pseudo-terminal's secondary path, so OpenComPort(8) opens it while
    // the thread plays the coordinator through pty.
    PtyPair pty;
    env.mapComPort(8, QString::fromStdString(pty.secondaryPath()));
    TComPort port;
    port.Handle = OpenComPort(8);
    port.ReadTotalTimeOut = 1000;
    port.BaudRate = 9600;
    std::vector<uint8_t> request;
    std::thread coordinator([&] {
        // Reads the nine bytes the request frame is expected to take, waiting up to two seconds,
        // then answers with a frame carrying 0xD2, the selection confirmation.
        request = pty.read(9, std::chrono::milliseconds(2000));
        pty.write({'B', 0x80, 0x7F, 0xD2, 0xD2, 0x00, 'E'});
    });
    EXPECT_EQ(ZigBeeSetChannel(port, 0), 0);
    coordinator.join();
    // The close request's payload 0xC2 0x00 0x00 follows the three leading bytes; the rest of the
    // framing is Transfer's.
    EXPECT_EQ(request, (std::vector<uint8_t>{'B', 0x82, 0x7D, 0xC2, 0x00, 0x00, 0xC2, 0x00, 'E'}));
    CloseComPort(port.Handle);
}

