#include "ZEMT_ConfigurationTransfer.h"

#include "ModuleLine.h"
#include "SimulatedSetupCommands.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const TModuleDataHeld& h, std::ostream* os)
{
    *os << "{identification " << h.Identification << ", information " << h.Information << ", source "
        << int(h.Source) << "}";
}

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Content = SimulatedModule::Content;

namespace {

SimulatedModule::Handler answerWith(Bytes payload)
{
    return [payload](const Bytes&, Content&) { return std::optional<SimulatedReply>(SimulatedReply{payload, true}); };
}

Bytes payload(const TMessageBuffer& b, size_t length) { return Bytes(b.begin(), b.begin() + ptrdiff_t(length)); }

using Named = std::vector<std::pair<int, QString>>;

struct RecordingSink : TConfigurationTransferSink {
    Named read, written, notWritten, refused, notReached;
    int loops = 0;
    void ComponentRead(int Index, const QString& Name) override { read.emplace_back(Index, Name); }
    void ComponentWritten(int Index, const QString& Name) override { written.emplace_back(Index, Name); }
    void ComponentNotWritten(int Index, const QString& Name) override { notWritten.emplace_back(Index, Name); }
    void ComponentRefused(int Index, const QString& Name) override { refused.emplace_back(Index, Name); }
    void ComponentNotReached(int Index, const QString& Name) override { notReached.emplace_back(Index, Name); }
    void ModuleInformationNotWritten() override { informationNotWritten = true; }
    bool informationNotWritten = false;
    void LetMessagesRun() override { ++loops; }
    void ModuleAnswered() override { answered = true; }
    bool answered = false;
};

// A record as another module's read left it: its identification and information, every slot a named
// switch output with blocks, every block counted as read.
void fillWithAnotherModule(TZEMT_Configuration& Config, TComponentBlocksRead& Blocks)
{
    Config.ZEMT_ModuleID.DeviceType = 3;
    Config.ZEMT_ModuleID.DeviceNumber = 999;
    Config.ZEMT_ModuleID.ComponentCount = MaxComponents;
    Config.ZEMT_ModuleID.CycleCountLimit = 30;
    Config.ZEMT_ModuleInfo.Address = 9;
    Config.ZEMT_ModuleInfo.ModuleName = QStringLiteral("Other module");
    Config.ZEMT_ModuleInfo.ConfigurationName = QStringLiteral("Other place");
    Config.ZEMT_ModuleInfo.LastConfigurationChange = {1, 2, 2003};
    for (int i = 0; i < MaxComponents; ++i) {
        TComponentInformation& k = Config.ZEMT_Components[size_t(i)];
        k.ComponentType = ctDOUT;
        k.ComponentAvailability = 0x8A;
        k.ComponentName = "Relay" + QByteArray::number(i);
        k.ComponentConfigurationBlockSize = 52;
        k.ComponentConfiguration.fill(0x77);
        k.ExtComponentConfiguration.fill(0x66);
    }
    Blocks.set();
}

// A slot that holds nothing of any module: type 0, name "?", no availability, blocks zero, and its
// blocks not counted as read.
void expectEmpty(const TZEMT_Configuration& Config, const TComponentBlocksRead& Blocks, int Index,
                 const std::string& What)
{
    const TComponentInformation& k = Config.ZEMT_Components[size_t(Index)];
    const std::string where = What + ", slot " + std::to_string(Index);
    EXPECT_EQ(k.ComponentType, 0) << where;
    EXPECT_EQ(k.ComponentName, QByteArray("?")) << where;
    EXPECT_EQ(k.ComponentAvailability, 0) << where;
    EXPECT_EQ(k.ComponentConfiguration, TComponentConfiguration{}) << where;
    EXPECT_EQ(k.ExtComponentConfiguration, TComponentConfiguration{}) << where;
    EXPECT_FALSE(Blocks[size_t(Index)]) << where;
}

class TransferTest : public ::testing::Test {
protected:
    TransferTest() { store.install(line.module); }
    // The component indexes asked for with message 3.
    Bytes asked(uint8_t type) const
    {
        Bytes indexes;
        for (const auto& r : line.module.requests())
            if (r[0] == type && r.size() >= 2)
                indexes.push_back(r[1]);
        return indexes;
    }

    ModuleLine line{ReplyTimeOut};
    SimulatedSetupCommands store;
};

} // namespace

TEST(ModuleInformationMessage, NamesArePaddedAndCut)
{
    TZEMT_ModuleInfo info;
    info.Address = 7;
    info.LastConfigurationChange = {5, 3, 2024};
    info.ModuleName = QStringLiteral("Radon monitor");
    info.ConfigurationName = QStringLiteral("Basement");
    TMessageBuffer b;
    b.fill(0xAA);
    ASSERT_EQ(EncodeModuleInformation(info, 0, 0, b), 48);
    Bytes expected{2, 7, 5, 3, 0x07, 0xE8, 'R', 'a', 'd', 'o', 'n', ' ', 'm', 'o', 'n', 'i', 't', 'o', 'r'};
    expected.resize(39, 0);
    for (char ch : std::string("Basement"))
        expected.push_back(uint8_t(ch));
    expected.push_back(0);
    EXPECT_EQ(payload(b, 48), expected);

    // Little-endian year; a configuration name of 40 characters: its first 32, 72 bytes.
    info.ConfigurationName = QString(40, QLatin1Char('c'));
    info.ModuleName = QString(40, QLatin1Char('m'));
    ASSERT_EQ(EncodeModuleInformation(info, 0, 1, b), 72);
    EXPECT_EQ(b[4], 0xE8);
    EXPECT_EQ(b[5], 0x07);
    EXPECT_EQ(b[37], 'm');
    EXPECT_EQ(b[38], 0); // 32 name bytes, then the zero byte
    EXPECT_EQ(b[39], 'c');
    EXPECT_EQ(b[70], 'c');
    EXPECT_EQ(b[71], 0);

    // An empty configuration name: 40 bytes, byte 39 zero; names in the Cyrillic code page.
    info.ConfigurationName.clear();
    info.ModuleName = QString::fromUtf8("Радон");
    ASSERT_EQ(EncodeModuleInformation(info, 2, 0, b), 40);
    EXPECT_EQ(payload(b, 12), (Bytes{2, 7, 5, 3, 0x07, 0xE8, 0xD0, 0xE0, 0xE4, 0xEE, 0xED, 0}));
    EXPECT_EQ(b[39], 0);
}

TEST(ComponentPresence, BitFieldThenValueField)
{
    TZEMT_ModuleID id;
    id.ComponentAvailabilityBitControl = int32_t(0x80000001u);
    id.ComponentAvailabilityValueControl = 0x20000008; // components 35 and 61
    const struct {
        int index;
        bool present;
    } cases[] = {{0, true}, {1, false}, {31, true}, {32, false}, {35, true}, {61, true}, {62, false}, {-1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsComponentPresent(id, c.index), c.present) << c.index;
}

TEST_F(TransferTest, ReadsTheWholeConfiguration)
{
    TZEMT_Configuration config;
    TComponentBlocksRead blocks;
    TModuleDataHeld held;
    fillWithAnotherModule(config, blocks);
    RecordingSink sink;
    ASSERT_EQ(ReadModuleConfiguration(line.port, config, blocks, held, sink), 0);

    const Content module = line.module.content();
    EXPECT_EQ(held, (TModuleDataHeld{true, true, TConfigurationSource::Module}));
    EXPECT_EQ(config.ZEMT_ModuleID, module.ModuleID);
    EXPECT_EQ(config.ZEMT_ModuleID.DeviceNumber, 1234);
    EXPECT_EQ(config.ZEMT_ModuleInfo.ModuleName, QStringLiteral("Radon monitor"));
    EXPECT_EQ(config.ZEMT_ModuleInfo.ConfigurationName, QStringLiteral("Basement"));
    EXPECT_EQ(config.ZEMT_ModuleInfo.LastConfigurationChange.Year, 2023);
    EXPECT_EQ(asked(3), (Bytes{0, 1, 3})); // availability 0x0B
    // The block as long as the module says (100 bytes), the extended block whole.
    const auto& spec = config.ZEMT_Components[0].ComponentConfiguration;
    EXPECT_TRUE(std::equal(spec.begin(), spec.begin() + 100, module.Components[0].ComponentConfiguration.begin()));
    EXPECT_EQ(spec[100], 0);
    EXPECT_EQ(config.ZEMT_Components[0].ExtComponentConfiguration, module.Components[0].ExtComponentConfiguration);
    EXPECT_EQ(config.ZEMT_Components[1].ComponentName, QByteArray("Temp"));
    // Slot 2 is not present, the module has 4 slots: none keeps what the module read before put there.
    for (int i = 0; i < MaxComponents; ++i)
        if (i != 0 && i != 1 && i != 3)
            expectEmpty(config, blocks, i, "read");
    EXPECT_EQ(sink.read, (std::vector<std::pair<int, QString>>{{0, "Spectro"}, {1, "Temp"}, {3, "?"}}));
    EXPECT_EQ(sink.loops, 32); // every index 0..31, present or not
    // The blocks of 0 and 1 came from the module; the slot named "?" has none.
    EXPECT_EQ(blocks, TComponentBlocksRead(0b0011));
}

TEST_F(TransferTest, FortyComponentsFollowTheBitAndTheValueField)
{
    line.module.configure([](Content& c) {
        c.ModuleID.ComponentCount = 40;
        c.ModuleID.ComponentAvailabilityBitControl = 0x3;
        c.ModuleID.ComponentAvailabilityValueControl = 0x408; // 35, and 42 beyond the count
        c.Components[35].ComponentType = ctTransmitter;
        c.Components[35].ComponentName = "Link";
    });
    TZEMT_Configuration config;
    RecordingSink sink;
    TComponentBlocksRead blocks;
    TModuleDataHeld held;
    ASSERT_EQ(ReadModuleConfiguration(line.port, config, blocks, held, sink), 0);
    EXPECT_EQ(asked(3), (Bytes{0, 1, 35}));
    EXPECT_EQ(sink.loops, 40);
    EXPECT_EQ(config.ZEMT_Components[35].ComponentName, QByteArray("Link"));

    // A count beyond the 62 slots bounds nothing.
    line.module.configure([](Content& c) {
        c.ModuleID.ComponentCount = 255;
        c.ModuleID.ComponentAvailabilityValueControl = int32_t(0xFFFFFFFF);
    });
    line.module.clearRequests();
    ASSERT_EQ(ReadModuleConfiguration(line.port, config, blocks, held, sink), 0);
    const Bytes indexes = asked(3);
    ASSERT_FALSE(indexes.empty());
    EXPECT_EQ(indexes.back(), 61);
}

// The first error ends a read. One that comes before the module has answered its identification request
// leaves the record as it was; any later one leaves it emptied, with what arrived until then.
TEST(ConfigurationRead, StopsAtTheFirstError)
{
    struct Case {
        const char* what;
        std::function<void(ModuleLine&)> arrange;
        uint8_t result;
        Bytes components;
        // What the read got of identification and information (none: nothing changes), and that the record
        // is now the module's.
        TModuleDataHeld held;
    } cases[] = {
        {"identification silent",
         [](ModuleLine& l) {
             l.port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
             l.module.setFault(ModuleFault::Silence, 1);
         },
         3, {}, {false, false}},
        {"information refused", [](ModuleLine& l) { l.module.setHandler(1, answerWith({11, 0})); }, 5, {},
         {true, false, TConfigurationSource::Module}},
        {"component 1 refused",
         [](ModuleLine& l) {
             l.module.setHandler(3, [](const Bytes& r, Content& c) {
                 return r[1] == 1 ? answerWith({11, 0})(r, c) : answerWith({10, 1, 2, 0, 0, 0, 0, 0, 'X'})(r, c);
             });
         },
         5, {0, 1}, {true, true, TConfigurationSource::Module}},
    };
    for (const auto& c : cases) {
        ModuleLine line{ReplyTimeOut};
        c.arrange(line);
        TZEMT_Configuration config;
        TComponentBlocksRead blocks;
        // A configuration file's.
        TModuleDataHeld held{true, true, TConfigurationSource::File};
        fillWithAnotherModule(config, blocks);
        const TZEMT_Configuration before = config;
        RecordingSink sink;
        EXPECT_EQ(ReadModuleConfiguration(line.port, config, blocks, held, sink), c.result) << c.what;
        EXPECT_EQ(sink.answered, c.held.Identification) << c.what;
        // A module that did not even answer its identification request changed nothing: the record, its
        // blocks and what counts as held stay as they were.
        if (!c.held.Identification) {
            EXPECT_EQ(config, before) << c.what;
            EXPECT_TRUE(blocks.all()) << c.what;
            EXPECT_EQ(held, (TModuleDataHeld{true, true, TConfigurationSource::File})) << c.what;
            EXPECT_TRUE(sink.read.empty()) << c.what;
            continue;
        }
        // What did not arrive is empty, not the module's before.
        const Content module = line.module.content();
        EXPECT_EQ(held, c.held) << c.what;
        EXPECT_EQ(config.ZEMT_ModuleID, c.held.Identification ? module.ModuleID : TZEMT_ModuleID{}) << c.what;
        EXPECT_EQ(config.ZEMT_ModuleInfo, c.held.Information ? module.ModuleInfo : TZEMT_ModuleInfo{}) << c.what;
        Bytes asked;
        for (const auto& r : line.module.requests())
            if (r[0] == 3)
                asked.push_back(r[1]);
        EXPECT_EQ(asked, c.components) << c.what;
        EXPECT_EQ(sink.read.size(), c.components.empty() ? 0u : 1u) << c.what;
        // The slots the read did not reach, the refused one included, hold nothing of the module before.
        const size_t reached = c.components.empty() ? 0 : c.components.size() - 1;
        for (size_t i = reached; i < MaxComponents; ++i)
            expectEmpty(config, blocks, int(i), c.what);
        if (reached > 0) {
            EXPECT_EQ(config.ZEMT_Components[0].ComponentName, QByteArray("X")) << c.what;
            EXPECT_TRUE(blocks[0]) << c.what;
        }
    }
}

TEST_F(TransferTest, EditedComponentIsWrittenBackByteForByte)
{
    TZEMT_Configuration config;
    RecordingSink sink;
    TComponentBlocksRead blocks;
    TModuleDataHeld held;
    ASSERT_EQ(ReadModuleConfiguration(line.port, config, blocks, held, sink), 0);

    TComponentInformation& ain = config.ZEMT_Components[1];
    for (size_t i = 0; i < 40; ++i)
        ain.ComponentConfiguration[i] = uint8_t(0xC0 ^ i);
    config.ZEMT_ModuleInfo.ConfigurationName = QStringLiteral("Attic");
    config.ZEMT_Components[2].ComponentType = 0; // skipped, still named
    config.ZEMT_Components[2].ComponentName = "none";
    line.module.clearRequests();

    ASSERT_EQ(WriteModuleConfiguration(line.port, config, blocks, held, QDate(2024, 3, 5), sink), 0);

    // Identification, information, then every component of a valid type whose blocks were read: not
    // the slot named "?", whose blocks the module never handed out.
    EXPECT_EQ(line.module.requestTypes(), (Bytes{12, 2, 5, 30, 5}));
    EXPECT_EQ(asked(5), (Bytes{0, 1}));
    Bytes info{2, 1, 5, 3, 0x07, 0xE8, 'R', 'a', 'd', 'o', 'n', ' ', 'm', 'o', 'n', 'i', 't', 'o', 'r'};
    info.resize(39, 0);
    info.insert(info.end(), {'A', 't', 't', 'i', 'c', 0});
    EXPECT_EQ(line.module.requests()[1], info);

    const Content module = line.module.content();
    EXPECT_EQ(module.Components[1].ComponentConfiguration, ain.ComponentConfiguration);
    const auto& spec = config.ZEMT_Components[0].ComponentConfiguration;
    EXPECT_TRUE(std::equal(spec.begin(), spec.begin() + 100, module.Components[0].ComponentConfiguration.begin()));
    EXPECT_EQ(module.Components[0].ExtComponentConfiguration, config.ZEMT_Components[0].ExtComponentConfiguration);
    EXPECT_EQ(module.ModuleInfo.ConfigurationName, QStringLiteral("Attic"));
    EXPECT_EQ(module.ModuleInfo.LastConfigurationChange.Day, 5);
    EXPECT_EQ(module.ModuleInfo.LastConfigurationChange.Year, 2024);
    EXPECT_EQ(config.ZEMT_ModuleInfo.LastConfigurationChange.Month, 3);
    EXPECT_EQ(sink.written,
              (std::vector<std::pair<int, QString>>{{0, "Spectro"}, {1, "Temp"}, {2, "none"}, {3, "?"}}));
    // The slot of type 0 is nothing to write; the one named "?" is left out and told.
    EXPECT_EQ(sink.notWritten, (Named{{3, "?"}}));
}

// Writing sends only the blocks the module handed out when it was read (or a file held): a slot named
// "?", one whose name is longer than 8 characters, and one whose block or extended block the module
// refused keep their blocks on the module, however often the configuration goes back and forth.
TEST_F(TransferTest, BlocksTheModuleNeverHandedOutStayOnIt)
{
    line.module.configure([](Content& c) {
        c.ModuleID.ComponentCount = 6;
        c.ModuleID.ComponentAvailabilityBitControl = 0x3F;
        const struct {
            int index;
            const char* name;
            uint8_t availability;
        } components[] = {{2, "Ventilate", 0x08}, {3, "?", 0x00}, {4, "Horn", 0x08}, {5, "Gamma", 0x88}};
        for (const auto& slot : components) {
            TComponentInformation& k = c.Components[size_t(slot.index)];
            k.ComponentType = ctDOUT;
            k.ComponentName = slot.name;
            k.ComponentAvailability = slot.availability;
            k.ComponentConfigurationBlockSize = 52;
            k.ComponentConfiguration.fill(uint8_t(0xA0 + slot.index));
            k.ExtComponentConfiguration.fill(uint8_t(0xB0 + slot.index));
        }
    });
    // Component 4's block and component 5's extended block are refused.
    const auto refusing = [](uint8_t Refused, bool Extended) {
        return [Refused, Extended](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
            if (r[1] == Refused)
                return SimulatedReply{{11, 0}, true};
            const TComponentInformation& k = c.Components[r[1]];
            Bytes b{10};
            if (Extended)
                b.insert(b.end(), k.ExtComponentConfiguration.begin(), k.ExtComponentConfiguration.end());
            else
                b.insert(b.end(), k.ComponentConfiguration.begin(),
                         k.ComponentConfiguration.begin() + k.ComponentConfigurationBlockSize);
            return SimulatedReply{b, true};
        };
    };
    line.module.setHandler(4, refusing(4, false));
    line.module.setHandler(29, refusing(5, true));
    const Content before = line.module.content();

    TZEMT_Configuration config;
    RecordingSink sink;
    TComponentBlocksRead blocks;
    TModuleDataHeld held;
    ASSERT_EQ(ReadModuleConfiguration(line.port, config, blocks, held, sink), 0);
    EXPECT_EQ(blocks, TComponentBlocksRead(0b000011));
    for (int round = 0; round < 2; ++round) {
        line.module.clearRequests();
        sink.written.clear();
        sink.notWritten.clear();
        ASSERT_EQ(WriteModuleConfiguration(line.port, config, blocks, held, QDate(2024, 3, 5), sink), 0) << round;
        EXPECT_EQ(asked(5), (Bytes{0, 1})) << round;
        EXPECT_EQ(asked(30), Bytes{0}) << round;
        EXPECT_EQ(sink.notWritten, (Named{{2, "Ventilate"}, {3, "?"}, {4, "Horn"}, {5, "Gamma"}})) << round;
        // Every component is still named while the configuration goes out.
        ASSERT_EQ(sink.written.size(), 6u) << round;
        EXPECT_EQ(sink.written[2].second, QStringLiteral("Ventilate")) << round;
        EXPECT_EQ(sink.written[3].second, QStringLiteral("?")) << round;
        const Content after = line.module.content();
        for (int i = 2; i < 6; ++i) {
            EXPECT_EQ(after.Components[size_t(i)].ComponentConfiguration,
                      before.Components[size_t(i)].ComponentConfiguration)
                << "component " << i << ", round " << round;
            EXPECT_EQ(after.Components[size_t(i)].ExtComponentConfiguration,
                      before.Components[size_t(i)].ExtComponentConfiguration)
                << "component " << i << ", round " << round;
        }
        ASSERT_EQ(ReadModuleConfiguration(line.port, config, blocks, held, sink), 0) << round;
    }

    // Blocks counted as held are written, and nothing is told as left out.
    blocks.set();
    line.module.clearRequests();
    sink.notWritten.clear();
    ASSERT_EQ(WriteModuleConfiguration(line.port, config, blocks, held, QDate(2024, 3, 5), sink), 0);
    EXPECT_EQ(asked(5), (Bytes{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(sink.notWritten.empty());
}

// A file does not say which blocks a read received: a block saved as all zero, the extended block of a
// component that has one saved as all zero, and any block of a component whose name keeps a module from
// handing it out count as not held.
TEST(ConfigurationFileBlocks, HeldUnlessZeroOrNeverHandedOut)
{
    const uint8_t zero = 0x00, full = 0x41;
    const struct {
        const char* what;
        QByteArray name;
        uint8_t availability;
        uint8_t block; // in every byte
        uint8_t extended;
        bool lastByteSet; // the block's last byte 1
        bool held;
    } cases[] = {
        {"a plain block", "Siren", 0x08, full, zero, false, true},
        {"a zero block", "Siren", 0x08, zero, zero, false, false},
        {"a zero block but its last byte", "Siren", 0x08, zero, zero, true, true},
        {"both blocks", "Gamma", 0x88, full, full, false, true},
        {"a zero extended block", "Gamma", 0x88, full, zero, false, false},
        {"a zero block beside its extended one", "Gamma", 0x88, zero, full, false, false},
        {"named ?", "?", 0x08, full, zero, false, false},
        {"a name of 8 characters", "Ventilat", 0x08, full, zero, false, true},
        {"a name of 9 characters", "Ventilate", 0x08, full, zero, false, false},
        {"no name", "", 0x08, full, zero, false, true},
    };
    TZEMT_Configuration config;
    size_t i = 0;
    for (const auto& c : cases) {
        TComponentInformation& k = config.ZEMT_Components[i++];
        k.ComponentType = ctDOUT;
        k.ComponentName = c.name;
        k.ComponentAvailability = c.availability;
        k.ComponentConfiguration.fill(c.block);
        k.ExtComponentConfiguration.fill(c.extended);
        if (c.lastByteSet)
            k.ComponentConfiguration.back() = 1;
    }
    const TComponentBlocksRead held = BlocksHeldInFile(config);
    i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(held[i++], c.held) << c.what;
    // Slots left empty hold nothing.
    for (; i < MaxComponents; ++i)
        EXPECT_FALSE(held[i]) << i;
}

TEST_F(TransferTest, WritingToAnotherModuleTakesItsIdentification)
{
    TZEMT_Configuration config;
    RecordingSink sink;
    TComponentBlocksRead blocks;
    TModuleDataHeld held;
    ASSERT_EQ(ReadModuleConfiguration(line.port, config, blocks, held, sink), 0);
    line.module.configure([](Content& c) {
        c.ModuleID.DeviceType = 4; // little-endian
        c.IdentificationByteOrderFlag = 1;
        c.ModuleID.DeviceNumber = 777;
        c.ModuleID.ComponentCount = 2;
    });
    line.module.clearRequests();
    ASSERT_EQ(WriteModuleConfiguration(line.port, config, blocks, held, QDate(2024, 3, 5), sink), 0);
    EXPECT_EQ(config.ZEMT_ModuleID.DeviceNumber, 777);
    EXPECT_EQ(config.ZEMT_ModuleID.ByteOrder, 1);
    EXPECT_EQ(asked(5), (Bytes{0, 1}));
    EXPECT_EQ(line.module.requests()[1][4], 0xE8); // the year little-endian
    EXPECT_EQ(line.module.requests()[1][5], 0x07);

    // A module that reports components beyond its count: they are read but not written, and told.
    line.module.configure([](Content& c) { c.ModuleID.ComponentCount = 1; });
    line.module.clearRequests();
    sink.notWritten.clear();
    ASSERT_EQ(WriteModuleConfiguration(line.port, config, blocks, held, QDate(2024, 3, 5), sink), 0);
    EXPECT_EQ(asked(5), Bytes{0});
    EXPECT_EQ(sink.notWritten, (Named{{1, "Temp"}, {3, "?"}}));
}

// A record whose module information came from no module and no file (a read ended before it arrived,
// or nothing was read): the write takes the module's identification and sends the blocks it holds, but
// not the information, nor does it stamp a date into it; the sink learns that it was left out.
TEST_F(TransferTest, AnInformationNeverReceivedIsNotWritten)
{
    const struct {
        const char* what;
        bool informationHeld;
        Bytes sent; // message types after the identification
    } cases[] = {
        {"information held", true, {2, 5, 30, 5}},
        {"information not held", false, {5, 30, 5}},
    };
    for (const auto& c : cases) {
        TZEMT_Configuration config;
        RecordingSink sink;
        TComponentBlocksRead blocks;
        TModuleDataHeld held;
        ASSERT_EQ(ReadModuleConfiguration(line.port, config, blocks, held, sink), 0) << c.what;
        held = TModuleDataHeld{false, c.informationHeld, TConfigurationSource::File};
        config.ZEMT_ModuleInfo.ModuleName = QStringLiteral("Attic");
        const TZEMT_ModuleInfo information = config.ZEMT_ModuleInfo;
        const Content before = line.module.content();
        line.module.clearRequests();

        ASSERT_EQ(WriteModuleConfiguration(line.port, config, blocks, held, QDate(2024, 3, 5), sink), 0) << c.what;
        Bytes sent{12};
        sent.insert(sent.end(), c.sent.begin(), c.sent.end());
        EXPECT_EQ(line.module.requestTypes(), sent) << c.what;
        EXPECT_EQ(sink.informationNotWritten, !c.informationHeld) << c.what;
        // The identification is the module's now, whatever the record held; the rest is still the file's.
        EXPECT_EQ(held, (TModuleDataHeld{true, c.informationHeld, TConfigurationSource::File})) << c.what;
        EXPECT_EQ(config.ZEMT_ModuleID, before.ModuleID) << c.what;
        const TZEMT_ModuleInfo after = line.module.content().ModuleInfo;
        if (c.informationHeld) {
            EXPECT_EQ(after.ModuleName, QStringLiteral("Attic")) << c.what;
            EXPECT_EQ(config.ZEMT_ModuleInfo.LastConfigurationChange, (TDateRecord{5, 3, 2024})) << c.what;
        } else {
            EXPECT_EQ(after, before.ModuleInfo) << c.what;
            EXPECT_EQ(config.ZEMT_ModuleInfo, information) << c.what;
        }
        line.module.configure([&](Content& m) { m.ModuleInfo = before.ModuleInfo; });
    }
}

TEST_F(TransferTest, AModuleThatRefusesABlockStopsTheWrite)
{
    TZEMT_Configuration config;
    RecordingSink sink;
    TComponentBlocksRead blocks;
    TModuleDataHeld held;
    ASSERT_EQ(ReadModuleConfiguration(line.port, config, blocks, held, sink), 0);
    const Content before = line.module.content();
    config.ZEMT_Components[1].ComponentConfiguration.fill(0x11);
    config.ZEMT_Components[3].ComponentConfiguration.fill(0x33);
    // The reply to a block is not judged: a module that does not take it stays silent.
    line.module.setHandler(5, [](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
        if (r[1] == 1)
            return std::nullopt;
        for (size_t i = 2; i < r.size(); ++i)
            c.Components[r[1]].ComponentConfiguration[i - 2] = r[i];
        return SimulatedReply{{10}, true};
    });
    line.module.clearRequests();
    EXPECT_EQ(WriteModuleConfiguration(line.port, config, blocks, held, QDate(2024, 3, 5), sink), 3);
    EXPECT_EQ(asked(5), (Bytes{0, 1}));
    const Content after = line.module.content();
    EXPECT_EQ(after.Components[3].ComponentConfiguration, before.Components[3].ComponentConfiguration);
    EXPECT_EQ(sink.written.back().first, 1);
}

TEST_F(TransferTest, ResetSendsElevenAndTakesAnyReply)
{
    uint8_t result = 0xFF;
    CmdResetComponentConfiguration(line.port, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(line.module.requests(), (std::vector<Bytes>{{11}}));
    EXPECT_EQ(store.state().ComponentResets, 1);

    line.module.configure([](Content& c) { c.Refusals[11] = 3; });
    CmdResetComponentConfiguration(line.port, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(store.state().ComponentResets, 1);

    line.port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
    line.module.setFault(ModuleFault::Silence, 1);
    CmdResetComponentConfiguration(line.port, result);
    EXPECT_EQ(result, 3);

    TComPort closed = line.port;
    closed.Handle = InvalidPortHandle;
    CmdResetComponentConfiguration(closed, result);
    EXPECT_EQ(result, 1);
}

// A block or extended block the module refuses with its refusal reply ends the write with the refusal's
// code, and the sink learns which component it was and which ones after it the write did not get to
// (the status line names none of them); a failed exchange or a reply of the module's own is no refusal.
TEST_F(TransferTest, AComponentTheModuleRefusesEndsTheWriteAndIsTold)
{
    const struct {
        const char* what;
        std::function<void(ModuleLine&)> arrange;
        uint8_t result;
        Bytes sent; // message types after the identification
        Named refused;
        Named notReached;
    } cases[] = {
        {"extended block refused, sub-code 1",
         [](ModuleLine& l) { l.module.configure([](Content& c) { c.Refusals[30] = 1; }); }, 20, {2, 5, 30},
         {{0, "Spectro"}}, {{1, "Temp"}}},
        {"block refused, sub-code 3", [](ModuleLine& l) { l.module.configure([](Content& c) { c.Refusals[5] = 3; }); },
         23, {2, 5}, {{0, "Spectro"}}, {{1, "Temp"}}},
        {"the last block refused",
         [](ModuleLine& l) { l.module.configure([](Content& c) { c.ComponentRefusals[{5, 1}] = 3; }); }, 23,
         {2, 5, 30, 5}, {{1, "Temp"}}, {}},
        {"block answered in the module's own way", [](ModuleLine& l) { l.module.setHandler(5, answerWith({5})); }, 0,
         {2, 5, 30, 5}, {}, {}},
        {"block not answered",
         [](ModuleLine& l) {
             l.port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
             l.module.setHandler(5, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
         },
         3, {2, 5}, {}, {}},
    };
    for (const auto& c : cases) {
        ModuleLine other{ReplyTimeOut};
        const SimulatedSetupCommands commands;
        commands.install(other.module);
        TZEMT_Configuration config;
        RecordingSink sink;
        TComponentBlocksRead blocks;
        TModuleDataHeld held;
        ASSERT_EQ(ReadModuleConfiguration(other.port, config, blocks, held, sink), 0) << c.what;
        c.arrange(other);
        other.module.clearRequests();
        EXPECT_EQ(WriteModuleConfiguration(other.port, config, blocks, held, QDate(2024, 3, 5), sink), c.result)
            << c.what;
        Bytes sent{12};
        sent.insert(sent.end(), c.sent.begin(), c.sent.end());
        EXPECT_TRUE(other.module.waitForRequests(sent.size(), 30s)) << c.what;
        EXPECT_EQ(other.module.requestTypes(), sent) << c.what;
        EXPECT_EQ(sink.refused, c.refused) << c.what;
        EXPECT_EQ(sink.notReached, c.notReached) << c.what;
        for (const auto& [index, name] : c.notReached)
            EXPECT_EQ(std::count(sink.written.begin(), sink.written.end(), std::pair(index, name)), 0)
                << c.what << ", " << index;
    }
}
