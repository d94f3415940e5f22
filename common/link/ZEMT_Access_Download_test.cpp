// The memory card download, over a pty line to a simulated module with a memory card and through a test
// instrument server on loopback. Written files are compared byte for byte with the file the records of
// the replies make, and read back record by record as a reader of data files would. What the download
// shows goes to a recording transfer progress; the communication window's own part is tested with the
// window.
#include "BlockingWait.h"
#include "ChildLine.h"
#include "DownloadProgressSteps.h"
#include "ExchangeBusy.h"
#include "FullDisk.h"
#include "ModuleLine.h"
#include "ScriptedInstrumentServer.h"
#include "SimulatedMemoryCard.h"
#include "TestFileWriting.h"
#include "Localizer.h"
#include "TransferProgress.h"
#include "ZEMT_Access.h"
#include "ZEMT_ServerRoute.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;
using Card = SimulatedMemoryCard::Description;

const TRealTime PeriodFrom{0, 5, 7, 4, 6, 2023};
const TRealTime PeriodTo{0, 30, 18, 16, 6, 2023};

bool bit(uint32_t low, uint32_t high, size_t i) { return i < 32 ? (low >> i) & 1u : (high >> (i - 32)) & 1u; }

// The file a download writes: one record per kept reply, each the transfer buffer after the reply, so the
// bytes behind a short reply are what the requests and replies before it left there.
struct ExpectedFile {
    TMessageBuffer buffer{};
    QByteArray bytes;
    int records = 0;

    void exchange(const Bytes& request, const Bytes& reply, bool kept = true)
    {
        std::copy(request.begin(), request.end(), buffer.begin());
        std::copy(reply.begin(), reply.end(), buffer.begin());
        if (kept) {
            bytes.append(reinterpret_cast<const char*>(buffer.data()), MessageBufferSize);
            ++records;
        }
    }
};

// Frames of one block as the card sends them: 0x55 with the first 127 bytes, 0xAA with each next 127.
std::vector<Bytes> blockFrames(const Bytes& block)
{
    std::vector<Bytes> frames;
    for (size_t at = 0; at < block.size(); at += 127) {
        Bytes f{uint8_t(at == 0 ? 0x55 : 0xAA)};
        f.insert(f.end(), block.begin() + ptrdiff_t(at), block.begin() + ptrdiff_t(std::min(block.size(), at + 127)));
        frames.push_back(f);
    }
    return frames;
}

// Identification, module information, data info, component information of each component in the data
// info below the module's count, then its blocks.
void expectHead(ExpectedFile& f, const SimulatedMemoryCard& card)
{
    const Card& d = card.description();
    f.exchange({17}, card.payloadFor({17}));
    f.exchange({27}, card.payloadFor({27}));
    f.exchange({20}, card.payloadFor({20}));
    std::vector<uint8_t> present;
    for (size_t i = 0; i < d.ModuleID.ComponentCount && i < MaxComponents; ++i)
        if (bit(d.Availability0to31, d.Availability32to61, i))
            present.push_back(uint8_t(i));
    for (uint8_t i : present)
        f.exchange({19, i}, card.payloadFor({19, i}));
    for (uint8_t i : present) {
        f.exchange({18, i}, card.payloadFor({18, i}));
        if (d.Components[i].ComponentAvailability & 0x80)
            f.exchange({31, i}, card.payloadFor({31, i}));
    }
}

// The data phase for the items listed: the first is the header answering the data request, then every
// header and block frame answers one message 15.
void expectData(ExpectedFile& f, const SimulatedMemoryCard& card, const Bytes& dataRequest,
                const std::vector<size_t>& items)
{
    const Card& d = card.description();
    f.exchange(dataRequest, card.headerPayload(items.front()));
    for (size_t k = 1; k < items.size(); ++k) {
        if (d.Items[items[k]].Header) {
            f.exchange({15}, card.headerPayload(items[k]));
            continue;
        }
        for (const Bytes& frame : blockFrames(card.blockBytes(items[k])))
            f.exchange({15}, frame);
    }
}

std::vector<size_t> allItems(const Card& d)
{
    std::vector<size_t> all(d.Items.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

QByteArray expectedWholeCard(const SimulatedMemoryCard& card)
{
    ExpectedFile f;
    expectHead(f, card);
    expectData(f, card, {14}, allItems(card.description()));
    return f.bytes;
}

QByteArray firstRecords(const QByteArray& file, int count) { return file.left(count * MessageBufferSize); }

TRealTime blockTime(const QByteArray& block)
{
    auto b = [&](int i) { return uint16_t(uint8_t(block[i])); };
    return {b(0), b(1), b(2), b(3), b(4), uint16_t(b(5) << 8 | b(6))};
}

// Reads a downloaded file back by the rules of the format: the records in their order, every block cut to
// the size its data header gives. Returns the blocks found, with the number of records each took.
struct ReadBack {
    std::vector<QByteArray> blocks;
    std::vector<int> recordsPerBlock;
    std::vector<int> componentInfoIndexes;
    int dataHeaders = 0;
};

void readBack(const QByteArray& file, const SimulatedMemoryCard& card, ReadBack& out)
{
    const Card& d = card.description();
    ASSERT_EQ(file.size() % MessageBufferSize, 0);
    const int count = int(file.size() / MessageBufferSize);
    auto record = [&](int r) {
        TMessageBuffer b{};
        std::copy_n(reinterpret_cast<const uint8_t*>(file.constData()) + qsizetype(r) * MessageBufferSize,
                    MessageBufferSize, b.begin());
        return b;
    };
    int r = 0;
    ASSERT_GE(count, 3);
    TMessageBuffer rec = record(r++);
    ASSERT_EQ(rec[0], recModuleID);
    const TZEMT_ModuleID id = DecodeModuleID(rec);
    EXPECT_EQ(id.DeviceType, d.ModuleID.DeviceType);
    EXPECT_EQ(id.DeviceNumber, d.ModuleID.DeviceNumber);
    EXPECT_EQ(id.ComponentCount, d.ModuleID.ComponentCount);
    rec = record(r++);
    ASSERT_EQ(rec[0], recModuleInformation);
    EXPECT_EQ(DecodeModuleInfo(rec, id.Language, id.ByteOrder).ModuleName, d.ModuleInfo.ModuleName);
    rec = record(r++);
    ASSERT_EQ(rec[0], recDataInfo);
    const TDataInfo info = DecodeDataInfo(rec);
    EXPECT_EQ(info.Availability32to61, d.Availability32to61);

    std::vector<int> present;
    for (int i = 0; i < id.ComponentCount && i < MaxComponents; ++i)
        if (bit(info.Availability0to31, info.Availability32to61, size_t(i)))
            present.push_back(i);
    std::array<TComponentInformation, MaxComponents> components{};
    for (int i : present) {
        ASSERT_LT(r, count); // no record left to read for this or any later component
        rec = record(r++);
        EXPECT_EQ(rec[0], recComponentInformation) << "component " << i;
        components[size_t(i)] = DecodeComponentInformation(rec, id.ByteOrder);
        EXPECT_EQ(components[size_t(i)].ComponentName, d.Components[size_t(i)].ComponentName) << i;
        out.componentInfoIndexes.push_back(i);
    }
    for (int i : present) {
        const auto& expected = d.Components[size_t(i)];
        ASSERT_LT(r, count); // no record left to read for this or any later component
        rec = record(r++);
        EXPECT_EQ(rec[0], recConfigurationBlock) << "component " << i;
        const size_t size = std::min<size_t>(expected.ComponentConfigurationBlockSize, ComponentBlockSize);
        EXPECT_EQ(Bytes(rec.begin() + 1, rec.begin() + 1 + size),
                  Bytes(expected.ComponentConfiguration.begin(), expected.ComponentConfiguration.begin() + size))
            << "component " << i;
        if (components[size_t(i)].ComponentAvailability & 0x80) {
            ASSERT_LT(r, count); // no record left to read for this or any later component
            rec = record(r++);
            EXPECT_EQ(rec[0], recExtConfigurationBlock) << "component " << i;
            EXPECT_EQ(Bytes(rec.begin() + 1, rec.begin() + 1 + ComponentBlockSize),
                      Bytes(expected.ExtComponentConfiguration.begin(),
                            expected.ExtComponentConfiguration.begin() + ComponentBlockSize))
                << "component " << i;
        }
    }
    ASSERT_LT(r, count);
    rec = record(r++);
    ASSERT_EQ(rec[0], recDataHeader);
    TDataHeader header = DecodeDataHeader(rec);
    ++out.dataHeaders;
    auto blockSize = [&] {
        int size = id.DeviceType == 1 ? 7 : 27;
        for (int i = 0; i < MaxComponents; ++i)
            if (bit(header.Availability0to31, header.Availability32to61, size_t(i)))
                size += std::abs(int(components[size_t(i)].ComponentDataRecordSize));
        return size;
    };
    while (r < count) {
        rec = record(r++);
        if (rec[0] == recDataHeader) {
            header = DecodeDataHeader(rec);
            ++out.dataHeaders;
            continue;
        }
        EXPECT_EQ(rec[0], recDataBlockStart) << "record " << r - 1;
        if (rec[0] != recDataBlockStart)
            continue; // the blocks after it are still read
        const int size = blockSize();
        QByteArray block(reinterpret_cast<const char*>(rec.data()) + 1, 127);
        int used = 1;
        while (block.size() < size) {
            ASSERT_LT(r, count); // the file ends inside the block: nothing left to read
            rec = record(r++);
            EXPECT_EQ(rec[0], recDataBlockContinuation) << "record " << r - 1;
            block.append(reinterpret_cast<const char*>(rec.data()) + 1, 127);
            ++used;
        }
        out.blocks.push_back(block.left(size));
        out.recordsPerBlock.push_back(used);
    }
}

QByteArray asBytes(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

// Calls F on the main thread at its next turn of the message loop, which the download gives it after the
// reply to the request being answered now has been handled.
void onNextTurn(std::function<void()> f) { QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection); }

// What a download shows, as the communication window would show it. Its own translation of a step text
// puts the text in brackets, so that a test sees it was asked.
class RecordingProgress : public TTransferProgress {
public:
    RecordingProgress() { SetTransferProgress(this); }
    ~RecordingProgress() override { SetTransferProgress(nullptr); }

    QString TranslateStep(const QString& Text) override { return translate ? QLatin1Char('[') + Text + QLatin1Char(']') : Text; }
    void BeginTransfer(const QString& Step) override
    {
        label = Step;
        position = 0;
        stop = false;
        visible = true;
        ++transfers;
    }
    void ShowStep(const QString& Text) override { label = Text; }
    void SetProgressRange(int Maximum) override { maximum = Maximum; }
    void ShowProgress(int Position) override { position = Position; }
    bool StopRequested() override { return stop; }
    void EndTransfer() override { visible = false; }

    bool translate = false;
    QString label;
    int position = -1, maximum = -1;
    bool stop = false, visible = false;
    int transfers = 0;
};

class Download : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFolder = QDir::currentPath();
        folder = line.env.path(QStringLiteral("downloads"));
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        QDir::setCurrent(savedFolder);
        // However the download ended, nothing but the data file is left in its folder.
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            EXPECT_EQ(name, TempDataFileName);
    }

    SimulatedMemoryCard& useCard(Card d = SimulatedMemoryCard::typicalCard())
    {
        card = std::make_unique<SimulatedMemoryCard>(std::move(d));
        card->install(line.module);
        return *card;
    }

    // As a program runs it: under the busy flag of exchanges, the message loop running between the frames
    // and while a reply is awaited.
    uint8_t download(uint8_t mode = 0, const TComPort* route = nullptr,
                     int32_t periodReadTimeOut = DownloadPeriodReadTimeOut)
    {
        const TExchangeWaits waits;
        const TExchangeBusy busy;
        return CmdLoadDataFromCard(folder, route ? *route : line.port, mode, PeriodFrom, PeriodTo, errorCode,
                                   periodReadTimeOut);
    }

    QByteArray written() const
    {
        QFile f(QDir(folder).filePath(TempDataFileName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    }

    // Replies that must come are waited for long; a case that expects the module to stay silent sets the
    // short wait for itself.
    ModuleLine line{ReplyTimeOut};
    RecordingProgress progress;
    std::unique_ptr<SimulatedMemoryCard> card;
    QString folder;
    QString savedFolder;
    uint8_t errorCode = 99;
};

} // namespace

TEST_F(Download, WholeCardIsWrittenRecordByRecordAsTheRepliesCame)
{
    auto& c = useCard();
    EXPECT_EQ(download(), 1);
    EXPECT_EQ(errorCode, 0);
    const QByteArray file = written();
    EXPECT_EQ(file, expectedWholeCard(c));

    ReadBack back;
    readBack(file, c, back);
    EXPECT_EQ(back.componentInfoIndexes, (std::vector<int>{0, 3, 35, 40}));
    EXPECT_EQ(back.dataHeaders, 3);
    EXPECT_EQ(back.recordsPerBlock, (std::vector<int>{2, 2, 1, 1, 3, 3}));
    std::vector<size_t> blockItems{1, 2, 4, 5, 7, 8};
    ASSERT_EQ(back.blocks.size(), blockItems.size());
    for (size_t k = 0; k < blockItems.size(); ++k)
        EXPECT_EQ(back.blocks[k], asBytes(c.blockBytes(blockItems[k]))) << k;

    // Information of exactly the components in the data info below the module's count; extended blocks
    // only for those that have one.
    std::vector<Bytes> expectedRequests{{17}, {27}, {20}, {19, 0}, {19, 3}, {19, 35}, {19, 40}, {18, 0},
                                        {18, 3}, {31, 3}, {18, 35}, {31, 35}, {18, 40}, {14}};
    expectedRequests.resize(expectedRequests.size() + 15, Bytes{15});
    EXPECT_EQ(line.module.requests(), expectedRequests);

    EXPECT_FALSE(progress.visible);
    EXPECT_EQ(progress.transfers, 1);
    EXPECT_EQ(progress.label, QStringLiteral("Load data 6/6"));
    EXPECT_EQ(progress.maximum, 6);
    EXPECT_EQ(progress.position, 6);
}

TEST_F(Download, PeriodSendsItsBoundsAndKeepsTheHeadersOfItsBlocks)
{
    auto& c = useCard();
    EXPECT_EQ(download(1), 1);
    EXPECT_EQ(errorCode, 0);

    const Bytes periodRequest{28, 0, 5, 7, 4, 6, 7, 231, 0, 30, 18, 16, 6, 7, 231};
    const auto requests = line.module.requests();
    ASSERT_GE(requests.size(), 14u);
    EXPECT_EQ(requests[13], periodRequest);

    // Blocks of 5, 8, 10 and 15 June: the first header answers the period, the two later ones come
    // with the data.
    ExpectedFile f;
    expectHead(f, c);
    expectData(f, c, periodRequest, {0, 2, 3, 4, 5, 6, 7});
    const QByteArray file = written();
    EXPECT_EQ(file, f.bytes);

    ReadBack back;
    readBack(file, c, back);
    ASSERT_EQ(back.blocks.size(), 4u);
    EXPECT_EQ(back.recordsPerBlock, (std::vector<int>{2, 1, 1, 3}));
    for (const QByteArray& block : back.blocks) {
        EXPECT_FALSE(blockTime(block) < PeriodFrom);
        EXPECT_FALSE(PeriodTo < blockTime(block));
    }
}

TEST_F(Download, ProgressShowsEachStep)
{
    auto& c = useCard();
    using Seen = ProgressStep;
    std::mutex m;
    std::vector<Seen> seen;
    // What the window shows while the module answers: read at the turn of the message loop after it.
    c.setOnRequest([&](const Bytes& r) {
        onNextTurn([&, r] {
            std::lock_guard lock(m);
            seen.push_back({r, progress.label, progress.position, progress.maximum, progress.visible});
        });
    });
    progress.stop = true; // a tick left from before does not count
    EXPECT_EQ(download(), 1);
    EXPECT_EQ(errorCode, 0);
    QCoreApplication::processEvents();

    std::lock_guard lock(m);
    ExpectSixBlockReadOutSteps(seen);
}

TEST_F(Download, StopAfterNextValueEndsAtTheNextBlockStart)
{
    auto& c = useCard();
    // Ticked while the second block's start is handled: the download goes on through its continuation
    // and the next data header and ends after the third block's start.
    int dataRequests = 0;
    c.setOnRequest([&](const Bytes& r) {
        if (r == Bytes{15} && ++dataRequests == 3)
            onNextTurn([this] { progress.stop = true; });
    });
    EXPECT_EQ(download(), 1);
    EXPECT_EQ(errorCode, 0);
    const auto requests = line.module.requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), Bytes{15}), 6);
    const QByteArray whole = expectedWholeCard(c);
    EXPECT_EQ(written(), firstRecords(whole, 14 + 6));
    EXPECT_EQ(progress.label, QStringLiteral("Load data 3/6"));
}

// Data phase replies of the card (answers to message 15 counted from 0: the first block's start, its
// continuation, the second block's start and continuation, the second header, the third block ...).
TEST_F(Download, DataPhaseEndsAsTheRepliesSay)
{
    struct Case {
        const char* what;
        std::function<void(Card&)> change;
        uint8_t errorCode;
        uint8_t result;
        int dataRecords; // records after the 14 of identification, components and the first header
    };
    const std::vector<Case> cases{
        {"two missing replies, then data", [](Card& d) { d.SilenceBeforeDataReply[0] = 2; }, 0, 1, 14},
        {"the counter starts again after data",
         [](Card& d) {
             d.SilenceBeforeDataReply[1] = 2;
             d.SilenceBeforeDataReply[3] = 2;
         },
         0, 1, 14},
        {"three missing replies", [](Card& d) { d.SilenceBeforeDataReply[2] = 3; }, 3, 1, 2},
        {"three missing replies before any data", [](Card& d) { d.SilenceBeforeDataReply[0] = 3; }, 3, 0, 0},
        {"end with the flag after some data", [](Card& d) { d.ReplaceDataReply[4] = {{25}, true}; }, 0, 1, 4},
        {"end without the flag", [](Card& d) { d.ReplaceDataReply[4] = {{25}, false}; }, 5, 1, 4},
        {"end before any data", [](Card& d) { d.ReplaceDataReply[0] = {{25}, true}; }, 0, 0, 0},
        {"card busy", [](Card& d) { d.ReplaceDataReply[1] = {{11, 1}, true}; }, 20, 1, 1},
        {"card refuses", [](Card& d) { d.ReplaceDataReply[1] = {{11, 6}, true}; }, 23, 1, 1},
        {"refusal without the flag", [](Card& d) { d.ReplaceDataReply[1] = {{11, 1}, false}; }, 5, 1, 1},
        {"data frame with the flag", [](Card& d) { d.ReplaceDataReply[1] = {{0x55, 1, 2}, true}; }, 5, 1, 1},
        {"other type", [](Card& d) { d.ReplaceDataReply[1] = {{0x5A, 1, 2}, false}; }, 5, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Card d = SimulatedMemoryCard::typicalCard();
        k.change(d);
        const bool silent = !d.SilenceBeforeDataReply.empty();
        line.port.ReadTotalTimeOut = int32_t((silent ? SilenceTimeOut : ReplyTimeOut).count());
        auto& c = useCard(d);
        line.module.clearRequests();
        errorCode = 99;
        EXPECT_EQ(download(), k.result);
        EXPECT_EQ(errorCode, k.errorCode);
        EXPECT_EQ(written(), firstRecords(expectedWholeCard(c), 14 + k.dataRecords));
        EXPECT_FALSE(progress.visible);
    }
}

// A cancel (the program is ending) while the download waits for a data reply - from a module gone
// silent, whose three tries would take three minutes here - ends it at that turn of the wait hooks with
// 15: no further try goes out, the records so far stay, the progress is hidden.
TEST_F(Download, ACancelWhileAReplyIsAwaitedEndsTheDownloadAtOnce)
{
    Card d = SimulatedMemoryCard::typicalCard();
    d.SilenceBeforeDataReply[2] = 3;
    auto& c = useCard(d);
    std::atomic<int> dataRequests = 0;
    c.setOnRequest([&](const Bytes& r) {
        if (r == Bytes{15})
            ++dataRequests;
    });
    line.port.ReadTotalTimeOut = 60000;
    int turns = 0;
    uint8_t result = 99;
    {
        // Counted from the request the module leaves unanswered, as long as the download waits for it (the
        // loop also runs once the wait is over, between the frames).
        BlockingWait::TWaitHook hook([&] {
            if (dataRequests == 3 && !BlockingWait::CancelRequested() && ++turns == 3)
                BlockingWait::RequestCancel();
        });
        result = download();
    }
    BlockingWait::WithdrawCancel();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(errorCode, TransferCancelled);
    EXPECT_EQ(turns, 3);
    EXPECT_EQ(dataRequests, 3);
    EXPECT_EQ(written(), firstRecords(expectedWholeCard(c), 14 + 2));
    EXPECT_FALSE(progress.visible);
}

TEST_F(Download, RepliesBeforeTheDataMustBeTheExpectedOnesWithoutTheFlag)
{
    struct Case {
        uint8_t message;
        SimulatedReply reply;
        uint8_t errorCode;
        int records;
    };
    const std::vector<Case> cases{
        {17, {{0x33, 3}, true}, 5, 0},          {17, {{11, 1}, true}, 20, 0},
        {27, {{11, 2}, true}, 23, 1},           {27, {{0x33}, false}, 5, 1},
        {20, {{0xCC}, false}, 5, 2},            {19, {{11, 1}, true}, 20, 3},
        {18, {{0x3C}, false}, 5, 7},            {31, {{11, 7}, false}, 5, 9},
        {14, {{0xA5, 0, 1}, true}, 5, 13},      {14, {{0x55}, false}, 5, 13},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.message));
        Card d = SimulatedMemoryCard::typicalCard();
        d.Overrides[k.message] = k.reply;
        auto& c = useCard(d);
        line.module.clearRequests();
        EXPECT_EQ(download(), 0);
        EXPECT_EQ(errorCode, k.errorCode);
        EXPECT_EQ(written(), firstRecords(expectedWholeCard(c), k.records));
        // Nothing is asked after the failure.
        const auto types = line.module.requestTypes();
        EXPECT_FALSE(types.empty());
        if (types.empty())
            continue;
        EXPECT_EQ(types.back(), k.message);
        EXPECT_EQ(std::count(types.begin(), types.end(), k.message), 1);
    }
}

TEST_F(Download, FailedExchangesBeforeTheDataEndTheDownload)
{
    useCard();
    line.port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
    line.module.setFault(ModuleFault::Silence, 1);
    EXPECT_EQ(download(), 0);
    EXPECT_EQ(errorCode, 3);
    // The unanswered request may still be on its way to the module when the download gives up.
    EXPECT_TRUE(line.module.waitForRequests(1, std::chrono::seconds(30)));
    EXPECT_EQ(line.module.requestTypes(), (Bytes{17}));
    EXPECT_EQ(written(), QByteArray());

    line.module.clearRequests();
    line.module.setFault(ModuleFault::WrongChecksum, 1);
    EXPECT_EQ(download(), 0);
    EXPECT_EQ(errorCode, 4);
    EXPECT_EQ(line.module.requestTypes(), (Bytes{17}));
}

TEST_F(Download, NoStoredValuesGives24AndThreeRecords)
{
    Card d = SimulatedMemoryCard::typicalCard();
    d.StoredValues = 0;
    auto& c = useCard(d);
    {
        QFile old(QDir(folder).filePath(TempDataFileName));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1000, 'x')); // the last download's file is replaced
    }
    EXPECT_EQ(download(), 0);
    EXPECT_EQ(errorCode, 24);
    const QByteArray file = written();
    EXPECT_EQ(file, firstRecords(expectedWholeCard(c), 3));
    EXPECT_EQ(line.module.requestTypes(), (Bytes{17, 27, 20}));
}

TEST_F(Download, ComponentCountBeyondTheRecordAsksOnlyForItsComponents)
{
    Card d = SimulatedMemoryCard::typicalCard();
    d.ModuleID.ComponentCount = 255;
    d.Availability0to31 = 0xFFFFFFFFu;
    d.Availability32to61 = 0xFFFFFFFFu;
    // Stops at the data request: only the 62 indexes that have bits are asked for.
    d.Overrides[14] = {{11, 1}, true};
    useCard(d);
    EXPECT_EQ(download(), 0);
    EXPECT_EQ(errorCode, 20);
    int highest = -1, count = 0;
    for (const Bytes& r : line.module.requests())
        if (r[0] == 19) {
            highest = std::max(highest, int(r[1]));
            ++count;
        }
    EXPECT_EQ(count, 62);
    EXPECT_EQ(highest, 61);
}

// The route's reads wait 150 ms, and the module takes a second over the one reply named: the period
// request's (selecting a period takes a module a while) or the first next-data request's. From the period
// request on the download waits its own, far longer time-out; a download of all data keeps the route's and
// asks again before the slow reply comes. What the module was asked, not the clock, tells the waits apart.
TEST_F(Download, PeriodExchangesWaitTheLongerTimeOut)
{
    const Bytes periodRequest{28, 0, 5, 7, 4, 6, 7, 231, 0, 30, 18, 16, 6, 7, 231};
    struct Case {
        const char* what;
        uint8_t mode;
        Bytes slow;
    };
    const Case cases[] = {
        {"the period request", 1, periodRequest},
        {"the period's first data", 1, Bytes{15}},
        {"all data: the first data", 0, Bytes{15}}, // last: the module is still busy after it
    };
    auto nextDataRequests = [&] {
        const auto types = line.module.requestTypes();
        return std::count(types.begin(), types.end(), uint8_t(15));
    };
    // The slow reply outlasts the short wait of the other exchanges, not the period's long one.
    line.port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto& c = useCard();
        auto slowOnce = std::make_shared<std::atomic<bool>>(true);
        c.setOnRequest([slow = k.slow, slowOnce](const Bytes& r) {
            if (r == slow && slowOnce->exchange(false))
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        });
        line.module.clearRequests();
        errorCode = 99;
        const uint8_t result = download(k.mode, nullptr, 30000);
        EXPECT_EQ(line.port.ReadTotalTimeOut, SilenceTimeOut.count());
        if (k.mode == 1) {
            // Every reply waited for: the period's 4 blocks in 7 frames, 2 headers between them, the end.
            EXPECT_EQ(result, 1);
            EXPECT_EQ(errorCode, 0);
            const auto types = line.module.requestTypes();
            EXPECT_EQ(std::count(types.begin(), types.end(), uint8_t(28)), 1);
            EXPECT_EQ(nextDataRequests(), 10);
            continue;
        }
        // The first data request was taken for unanswered and asked again; the module reads the repeat
        // once it is done with the slow one.
        for (int i = 0; i < 100 && nextDataRequests() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_GE(nextDataRequests(), 2);
    }
}

TEST_F(Download, FileThatCannotBeCreatedGives19AndSendsNothing)
{
    useCard();
    QDir(folder).mkdir(TempDataFileName); // a folder in the file's place
    EXPECT_EQ(download(), 0);
    EXPECT_EQ(errorCode, 19);
    EXPECT_TRUE(line.module.requests().empty());
    EXPECT_EQ(progress.transfers, 0);
    EXPECT_FALSE(progress.visible);
}

TEST_F(Download, FolderThatCannotBeEnteredRaises)
{
    useCard();
    folder = line.env.path(QStringLiteral("no-such-folder"));
    EXPECT_THROW(download(), EInOutError);
    EXPECT_TRUE(line.module.requests().empty());
}

// A record the disk does not take ends the download with the system's reason, and the data file of the
// last download stays byte for byte as it was (or there is none, as there was none): the records go to a
// new file that takes the data file's place only when the download has ended with all of them written.
// (The download used to write into the data file itself: a full disk left the last download's file
// overwritten from its start with as much of the new one as fitted.)
TEST_F(Download, ARecordTheDiskDoesNotTakeLeavesTheDataFileAsItWas)
{
    // The typical card and 40 more blocks of 343 bytes (three records each): 149 records, 19072 bytes,
    // more than the free space and the last download's file together.
    Card d = SimulatedMemoryCard::typicalCard();
    for (int i = 0; i < 40; ++i)
        d.addBlock({0, 0, uint16_t(i % 24), uint16_t(21 + i / 24), 6, 2023}, uint32_t(7 + i));
    const struct {
        const char* what;
        qint64 free;
        bool last;     // the last download's file is there
        int dataRequests;
    } cases[] = {
        // 32 records fit: identification to the first data header (14), then 18 answers to message 15;
        // the 19th is not written, and nothing more is asked.
        {"during the data, over the last download's file", 4096, true, 19},
        {"at the first record, over the last download's file", 0, true, 0},
        {"during the data, the first download", 4096, false, 19},
    };
    const QByteArray last(6016, 'o');
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TFullDisk disk;
        folder = disk.path();
        if (k.last)
            WriteTestFile(disk.filePath(TempDataFileName), last);
        useCard(d);
        line.module.clearRequests();
        progress.transfers = 0;
        disk.LeaveFree(k.free);
        QString failure;
        try {
            download();
        } catch (const EInOutError& e) {
            failure = e.message();
        }
        disk.Release();
        EXPECT_EQ(failure, QStringLiteral("I/O error writing ZEMT_TempData.tgb: ") + disk.Reason());
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), k.last ? QStringList{TempDataFileName} : QStringList{});
        if (k.last) {
            EXPECT_EQ(written(), last);
        }
        EXPECT_EQ(progress.transfers, 1);
        EXPECT_FALSE(progress.visible);
        const auto types = line.module.requestTypes();
        EXPECT_EQ(std::count(types.begin(), types.end(), uint8_t(15)), k.dataRequests);
        EXPECT_EQ(types.empty() ? 0 : types.back(), k.dataRequests ? 15 : 17);
        QDir::setCurrent(savedFolder); // out of the disk before it goes
    }
}

// The same card behind a test instrument server: the frames travel unchanged over TCP, and a module that
// does not answer is reported by the server.
TEST_F(Download, ThroughTheInstrumentServer)
{
    ServerRoute().TransferReadTimeout = 2000;
    struct Case {
        const char* what;
        std::function<void(Card&)> change;
        uint8_t mode;
        uint8_t errorCode;
        int dataRecords; // -1: the whole card
    };
    const std::vector<Case> cases{
        {"whole card", [](Card&) {}, 0, 0, -1},
        {"two missing replies", [](Card& d) { d.SilenceBeforeDataReply[5] = 2; }, 0, 0, -1},
        {"three missing replies", [](Card& d) { d.SilenceBeforeDataReply[5] = 3; }, 0, 3, 5},
        {"period", [](Card&) {}, 1, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Card d = SimulatedMemoryCard::typicalCard();
        k.change(d);
        SimulatedMemoryCard c(d);
        ScriptedInstrumentServer server([&](const ScriptedInstrumentServer::Request& r) { return c.serverAction(r); });
        const bool connected = ConnectServer(QStringLiteral("127.0.0.1"), server.port());
        EXPECT_TRUE(connected);
        if (!connected)
            continue;
        TComPort route;
        route.Bridge = BridgeInstrumentServer;
        route.ReadTotalTimeOut = 150;

        EXPECT_EQ(CmdLoadDataFromCard(folder, route, k.mode, PeriodFrom, PeriodTo, errorCode), 1);
        EXPECT_EQ(errorCode, k.errorCode);
        QByteArray expected = expectedWholeCard(c);
        if (k.mode == 1) {
            ExpectedFile f;
            expectHead(f, c);
            expectData(f, c, {28, 0, 5, 7, 4, 6, 7, 231, 0, 30, 18, 16, 6, 7, 231}, {0, 2, 3, 4, 5, 6, 7});
            expected = f.bytes;
        }
        if (k.dataRecords >= 0)
            expected = firstRecords(expected, 14 + k.dataRecords);
        EXPECT_EQ(written(), expected);
        for (const auto& r : server.requests())
            EXPECT_TRUE(r.flag);
        DisconnectServer();
    }
    ServerRoute().TransferReadTimeout = 32000;
}

TEST_F(Download, ServerConnectionLostMidwayRaisesAndEndsTheDownload)
{
    ServerRoute().TransferReadTimeout = 2000;
    SimulatedMemoryCard c;
    ScriptedInstrumentServer server([&](const ScriptedInstrumentServer::Request& r) {
        ServerAction a = c.serverAction(r);
        a.closeAfter = uint8_t(r.payload[0]) == 19;
        if (a.closeAfter)
            a.bytes = a.bytes.left(5);
        return a;
    });
    ASSERT_TRUE(ConnectServer(QStringLiteral("127.0.0.1"), server.port()));
    TComPort route;
    route.Bridge = BridgeInstrumentServer;
    EXPECT_THROW(CmdLoadDataFromCard(folder, route, 0, PeriodFrom, PeriodTo, errorCode), ETcpClientError);
    EXPECT_FALSE(progress.visible);
    EXPECT_EQ(written(), firstRecords(expectedWholeCard(c), 3));
    DisconnectServer();
    ServerRoute().TransferReadTimeout = 32000;
}

TEST_F(Download, StepTextsPassTheSharedThenTheProgressTranslation)
{
    const QString catalog = line.env.path(QStringLiteral("texts.i18n"));
    {
        QFile f(catalog);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("cultures\tde-DE\n"
                "*\tLoad module information\tModulinformation laden\n"
                "*\tLoad data %1:d/%0:d\tDaten %1:d von %0:d (%%)\n");
    }
    Localizer& l = Localizer::createShared();
    ASSERT_TRUE(l.load(catalog));
    l.setCurrentCultureIndex(0);

    auto& c = useCard();
    progress.translate = true;
    QString atFirstComponent;
    c.setOnRequest([&](const Bytes& r) {
        if (r == Bytes{19, 0})
            onNextTurn([&] { atFirstComponent = progress.label; });
    });
    EXPECT_EQ(download(), 1);
    Localizer::destroyShared();
    EXPECT_EQ(atFirstComponent, QStringLiteral("[Modulinformation laden]"));
    EXPECT_EQ(progress.label, QStringLiteral("[Daten 6 von 6 (%)]"));
}

TEST_F(Download, WithoutAProgressNothingIsShownAndTheDownloadRuns)
{
    SetTransferProgress(nullptr);
    auto& c = useCard();
    EXPECT_EQ(download(), 1);
    EXPECT_EQ(errorCode, 0);
    EXPECT_EQ(written(), expectedWholeCard(c));
    EXPECT_EQ(progress.transfers, 0);
}

// A read-out killed while it writes the data file (the program crashed, or the system ended it) leaves the
// last read-out's file as it was and nothing else in the data folder.
TEST(DownloadKilled, LeavesTheLastDataFileAndNothingElse)
{
    // What the killed read-out leaves of its temporary folders goes with this one.
    QTemporaryDir scratch;
    QProcess child;
    // This very program (by the name it was started with, where the system's link to it leads nowhere
    // this process can see).
    const QString self = QCoreApplication::applicationFilePath();
    child.setProgram(self.isEmpty() ? QCoreApplication::arguments().value(0) : self);
    child.setArguments({QStringLiteral("--gtest_filter=Download.HeldPartWayUntilKilled")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEMT_DOWNLOAD_HOLD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TMPDIR"), scratch.path());
    child.setProcessEnvironment(environment);
    child.start();
    ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();

    // The child's line "held: <data folder>", once records of the card are written.
    const QByteArray held = ChildLine(child, "held: ");
    ASSERT_FALSE(held.isEmpty()) << child.readAllStandardError().toStdString();
    const QString folder = QFile::decodeName(held);
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());

    EXPECT_EQ(QDir(folder)
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .join(QLatin1Char(' '))
                  .toStdString(),
              TempDataFileName.toStdString());
    QFile last(QDir(folder).filePath(TempDataFileName));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_EQ(last.readAll(), QByteArray(384, 'l'));
}

// Run by the test above as a program of its own: a read-out over the last one's file, held at its fifth
// data request (the records before it written) until it is killed.
TEST_F(Download, HeldPartWayUntilKilled)
{
    if (qEnvironmentVariableIsEmpty("ZEMT_DOWNLOAD_HOLD"))
        GTEST_SKIP() << "run by DownloadKilled.LeavesTheLastDataFileAndNothingElse";
    WriteTestFile(QDir(folder).filePath(TempDataFileName), QByteArray(384, 'l'));
    auto& c = useCard();
    int dataRequests = 0;
    c.setOnRequest([&](const Bytes& r) {
        if (r == Bytes{15} && ++dataRequests == 5) {
            std::printf("held: %s\n", QFile::encodeName(folder).constData());
            std::fflush(stdout);
            while (std::fgetc(stdin) != EOF) {
            }
        }
    });
    download();
}
