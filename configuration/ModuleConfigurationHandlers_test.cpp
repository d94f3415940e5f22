#include "ModuleConfigurationHandlers.h"

#include "ComponentConfigurations.h"
#include "ComponentTable.h"
#include "ConfigurationProgramOnALine.h"
#include "DialogActions.h"
#include "ExchangeBusy.h"
#include "Format.h"
#include "PortChoice.h"
#include "PtyPair.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "SimulatedModule.h"
#include "ShownTexts.h"
#include "SimulatedSetupCommands.h"
#include "TAIN_ConfigurationWindow.h"
#include "TTimeChartWindow.h"
#include "TestEnvironment.h"
#include "TypeCodeTables.h"
#include "ZEMT_Access.h"
#include "ZEMT_ConfigurationFile.h"
#include "tSETUPS_V3.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const TZEMT_ModuleInfo& i, std::ostream* os)
{
    *os << "{address " << int(i.Address) << ", \"" << i.ModuleName.toStdString() << "\", \""
        << i.ConfigurationName.toStdString() << "\"}";
}

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Content = SimulatedModule::Content;

namespace {

// A user's double click on a point of a view: press and release, then the second press that arrives as a
// double click, and its release.
void userDoubleClick(QWidget* viewport, const QPoint& at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

const QString NoResponseText =
    QStringLiteral("No response! Is the Instrument connected, picked the Right COM port? Is the Cable OK?");

// Why a write left components as the module has them, by where the configuration came from.
const QString NotReadFromTheModule =
    QStringLiteral("Not written, as their configuration could not be read from the module: ");
const QString NotInTheFile = QStringLiteral("Not written, as the file does not hold their configuration: ");
const QString NeitherReadNorLoaded =
    QStringLiteral("Not written, as their configuration was neither read from a module nor loaded from a file: ");

// The result of a write that left the named components as the module has them.
QString TransmittedWithout(const QString& Names, const QString& Reason = NotReadFromTheModule)
{
    return QStringLiteral("Configuration transmitted\n") + Reason + Names;
}
QString NotReadText(const QString& Name)
{
    return QStringLiteral("The configuration of component ") + Name + QStringLiteral(" could not be read from the module");
}
const QString BadAddressText = QStringLiteral("Invalid bus address (range 1..250)");
// The result of a write that had neither module information nor any component's blocks to send to the
// module of moduleContent: its five components are named by their index, as nothing of them was read.
QString NothingWrittenText(const QString& Reason)
{
    return QStringLiteral("Nothing was written to the module\nNot written, as it was neither read from a module nor "
                          "loaded from a file: module information (address, module name, configuration name)\n")
        + Reason + QStringLiteral("component 0, component 1, component 2, component 3, component 4");
}

// The components of the module on the line: the typical module's spectrometer (with its extended block)
// and four components whose blocks are written out by hand (big-endian, Latin code page):
//   1 AIN12 "Radon"  measures "Rn-222" in "Bq/m3", 4..20 mA, linear A1 6.25 (40C80000) A0 -25 (C1C80000)
//   2 AIN12 "Temp"   measures "Air" in "C", 0..10 V (code 3), linear A1 10 (41200000)
//   3 DIN   "Door"   input "Door contact"
//   4 DOUT  "Siren"  output "Siren"
// Every block is 125 bytes long in the module, the most one write frame carries.
Content moduleContent()
{
    sim::ModuleConfiguration m(0, 0);
    m.add(ctSPEC64, "Spectro");
    m.add(ctAIN12, "Radon");
    m.put(1, 0, {5});
    m.putText(1, 1, "RTM 2200");
    m.putText(1, 18, "Rn-222");
    m.putText(1, 35, "Bq/m3");
    m.put(1, 44, {0, 0xC1, 0xC8, 0, 0, 0x40, 0xC8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    m.put(1, 61, {0x3F, 0, 0, 0, 0x44, 0x7A, 0x10, 0, 4, 0xFF, 0});
    m.add(ctAIN12, "Temp");
    m.put(2, 0, {3});
    m.putText(2, 1, "PT100");
    m.putText(2, 18, "Air");
    m.putText(2, 35, "C");
    m.put(2, 44, {0, 0, 0, 0, 0, 0x41, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    m.put(2, 61, {0, 0, 0, 0, 0x42, 0x48, 0, 0, 0xFF, 4, 0});
    m.add(ctDIN, "Door");
    m.putText(3, 0, "Door contact");
    m.putText(3, 17, "open");
    m.putText(3, 34, "closed");
    m.putText(3, 51, "moved");
    m.put(3, 68, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0xFF, 0xFF, 0});
    m.add(ctDOUT, "Siren");
    m.put(4, 0, {0});
    m.putText(4, 1, "Siren");
    m.putText(4, 18, "on");
    m.putText(4, 35, "off");

    Content c = SimulatedModule::typicalContent();
    c.ModuleID.ComponentCount = 5;
    c.ModuleID.ComponentAvailabilityBitControl = 0x1F;
    const TComponentInformation spectro = c.Components[0];
    for (int i = 1; i < 5; ++i) {
        c.Components[size_t(i)] = m.Config.ZEMT_Components[size_t(i)];
        c.Components[size_t(i)].ComponentConfigurationBlockSize = 125;
    }
    c.Components[0] = spectro;
    return c;
}

// The configuration program in a temporary home with a simulated module on COM5.
class ConfigurationHandlers : public ::testing::Test, protected ConfigurationProgramOnALine<> {
protected:
    void SetUp() override
    {
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        module.configure([](Content& c) { c = moduleContent(); });
        store.install(module);
    }

    // With CycleHandlers the cycle buttons keep the program's own handlers.
    void start(const QStringList& parameters = {}, bool CycleHandlers = false)
    {
        startProgram(parameters, 300);
        // The buttons of the cycles and the clock, whoever handles them, so that their state shows.
        if (CycleHandlers)
            return;
        for (QToolButton* b : {window->OpenCycleButton, window->NewCycleButton, window->LoadCyclesButton,
                               window->ClearCyclesButton, window->SaveCycleButton, window->DeleteSingleCycleButton,
                               window->SetTimeButton})
            window->PlugIn(b, [] {});
    }
    void connect()
    {
        ASSERT_TRUE(connectLine());
        prompts.recorded.clear();
        module.clearRequests();
    }
    void read()
    {
        window->GetConfigurationButton->click();
    }
    QStringList enabled() const
    {
        QStringList out;
        for (QToolButton* b : window->findChildren<QToolButton*>())
            if (b->isEnabled())
                out << b->objectName();
        out.sort();
        return out;
    }
    // The component indexes of the requests of one message type.
    Bytes asked(uint8_t type) const
    {
        Bytes indexes;
        for (const auto& r : module.requests())
            if (r[0] == type && r.size() >= 2)
                indexes.push_back(r[1]);
        return indexes;
    }
    QStringList typeList() const
    {
        QStringList out;
        for (int i = 0; i < window->ComponentSelectionComboBox->count(); ++i)
            out << window->ComponentSelectionComboBox->itemText(i);
        return out;
    }
    // The user picks a type in the list: its table.
    void showType(uint8_t type)
    {
        const int entry = typeList().indexOf(GetComponentTypeName(type));
        ASSERT_GE(entry, 0) << int(type);
        window->ComponentSelectionComboBox->setFocus();
        sim::Choose(window->ComponentSelectionComboBox, entry);
        ASSERT_EQ(window->ComponentTable->item(0, 0) ? cell(0, 0) : QString(), QStringLiteral("Channel"));
    }
    // The user double-clicks a cell of the table.
    void doubleClickCell(int row, int column)
    {
        const QRect r = window->ComponentTable->visualRect(window->ComponentTable->model()->index(row, column));
        userDoubleClick(window->ComponentTable->viewport(), r.center());
    }
    // The rows of the table, by the name in their first column.
    QStringList rowNames() const
    {
        QStringList out;
        for (int row = 1; row < window->ComponentTable->rowCount(); ++row)
            out << cell(row, 0);
        return out;
    }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = window->ComponentTable->item(row, column);
        return item ? item->text() : QString();
    }
    QString writeFile(const QString& name, const QByteArray& data) const
    {
        const QString path = env.path(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    static QString today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }
    // What the identification and the information panel show: module type, serial number, software
    // version, last update, configured at, address, module name, configuration name.
    QStringList panelTexts() const
    {
        QStringList out;
        for (const QLineEdit* e : {window->TypeEdit, window->SerialNumberEdit, window->SoftwareVersionEdit,
                                   window->LastSoftwareUpdateEdit, window->LastConfigurationChangeEdit,
                                   window->AddressEdit, window->ModuleNameEdit, window->ConfigurationNameEdit})
            out << e->text();
        return out;
    }
    // The information fields the user can type into.
    QStringList editableInformation() const
    {
        QStringList out;
        for (const QLineEdit* e : {window->AddressEdit, window->ModuleNameEdit, window->ConfigurationNameEdit})
            if (e->isEnabled() && !e->isReadOnly())
                out << e->objectName();
        return out;
    }
};

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

TEST_F(ConfigurationHandlers, ReadEditAndWriteBackByteForByte)
{
    start({QStringLiteral("--verbose")});
    connect();
    const Content before = module.content();

    PaintedTexts status(window->ComLabel);
    read();
    EXPECT_EQ(status.texts, (QStringList{QStringLiteral("Read configuration of component: Spectro"),
                                         QStringLiteral("Read configuration of component: Radon"),
                                         QStringLiteral("Read configuration of component: Temp"),
                                         QStringLiteral("Read configuration of component: Door"),
                                         QStringLiteral("Read configuration of component: Siren")}));
    EXPECT_TRUE(window->ComLabel->text().isEmpty());
    // The names are the module's: shown as sent, never taken for markup.
    EXPECT_EQ(window->ComLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Configuration loaded")});
    EXPECT_EQ(asked(3), (Bytes{0, 1, 2, 3, 4}));

    // The panels, the buttons and the table of the first type.
    EXPECT_EQ(window->TypeEdit->text(), QStringLiteral("ZEMT V2.0"));
    EXPECT_EQ(window->SerialNumberEdit->text(), QStringLiteral("1234"));
    EXPECT_EQ(window->SoftwareVersionEdit->text(), QStringLiteral("42"));
    EXPECT_EQ(window->LastSoftwareUpdateEdit->text(), QStringLiteral("02.11.2023"));
    EXPECT_EQ(window->AddressEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(window->ModuleNameEdit->text(), QStringLiteral("Radon monitor"));
    EXPECT_EQ(window->ConfigurationNameEdit->text(), QStringLiteral("Basement"));
    EXPECT_EQ(window->LastConfigurationChangeEdit->text(), QStringLiteral("24.12.2023"));
    EXPECT_EQ(enabled(), sorted({"CutButton", "FileOpenButton", "FileSaveButton", "GetConfigurationButton",
                                 "SetConfigurationButton", "ResetComponentsButton", "SetTimeButton",
                                 "OpenCycleButton", "NewCycleButton", "LoadCyclesButton", "ClearCyclesButton"}));
    EXPECT_EQ(window->ComponentSelectionComboBox->currentText(), GetComponentTypeName(ctAIN12));
    EXPECT_EQ(cell(1, 0), QStringLiteral("Radon"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("0.000 ... 100.000"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("Temp"));
    EXPECT_EQ(cell(2, 6), QStringLiteral("-/Siren"));
    EXPECT_EQ(window->DisplayNames.value(2), QStringLiteral("Air"));
    EXPECT_EQ(window->DisplayNames.value(4), QStringLiteral("Siren"));
    SaveScreenshot(window, QStringLiteral("ZMT_ManagerWindow_ComponentTable"));

    // The user renames the measured value of "Temp" and writes the configuration back, quiet or not.
    EXPECT_TRUE(sim::ActOnModal<TAIN_ConfigurationWindow>(
        [&] {
            const QRect r = window->ComponentTable->visualRect(window->ComponentTable->model()->index(2, 1));
            userDoubleClick(window->ComponentTable->viewport(), r.center());
        },
        [](TAIN_ConfigurationWindow* d) {
            sim::Type(d->ValueEdit, QStringLiteral("Air 2"));
            QTest::mouseClick(d->OKButton, Qt::LeftButton);
        }));
    EXPECT_EQ(cell(2, 1), QStringLiteral("Air 2"));
    window->QuietMode->setChecked(true);
    prompts.recorded.clear();
    module.clearRequests();
    status.texts.clear();
    const QString dayBefore = today();
    window->SetConfigurationButton->click();
    const QString dayAfter = today();

    ASSERT_FALSE(prompts.recorded.isEmpty());
    const RecordedPrompt question = prompts.recorded.first();
    EXPECT_EQ(question.caption, QStringLiteral("Update component configuration"));
    EXPECT_EQ(question.text, QStringLiteral("Overwrite recent component configuration?"));
    EXPECT_EQ(question.kind, PromptKind::Warning);
    EXPECT_EQ(question.buttons, pbYes | pbNo | pbDefaultNo);
    EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{QStringLiteral("Configuration transmitted")});
    EXPECT_EQ(status.texts, (QStringList{QStringLiteral("Write configuration of component: Spectro"),
                                         QStringLiteral("Write configuration of component: Radon"),
                                         QStringLiteral("Write configuration of component: Temp"),
                                         QStringLiteral("Write configuration of component: Door"),
                                         QStringLiteral("Write configuration of component: Siren")}));
    EXPECT_EQ(asked(5), (Bytes{0, 1, 2, 3, 4}));

    // The module holds every block as it was but the edited value: "Air 2" and its end at 18.
    const Content after = module.content();
    for (int i = 0; i < 5; ++i) {
        sim::BlockChanges changes;
        if (i == 2)
            changes = {{18, {'A', 'i', 'r', ' ', '2', 0}}};
        sim::ExpectBlock(after.Components[size_t(i)].ComponentConfiguration,
                         before.Components[size_t(i)].ComponentConfiguration, changes,
                         "component " + std::to_string(i));
    }
    EXPECT_EQ(after.Components[0].ExtComponentConfiguration, before.Components[0].ExtComponentConfiguration);
    EXPECT_EQ(after.ModuleInfo.ModuleName, QStringLiteral("Radon monitor"));
    EXPECT_EQ(after.ModuleInfo.ConfigurationName, QStringLiteral("Basement"));
    const TDateRecord stamped = after.ModuleInfo.LastConfigurationChange;
    const QString stampedText = QDate(stamped.Year, stamped.Month, stamped.Day).toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_TRUE(stampedText == dayBefore || stampedText == dayAfter) << stampedText.toStdString();
    EXPECT_EQ(store.state().InformationWrites, 1);
}

// The module hands out no blocks of a slot named "?" or of a component whose name is longer than 8
// characters: a read and a write leave its blocks on the module as they were, while the status line
// still names it and the result says it was not written. A configuration saved and loaded again does not
// write them either.
TEST_F(ConfigurationHandlers, AReadAndAWriteKeepTheBlocksTheModuleNeverHandedOut)
{
    module.configure([](Content& c) {
        c.ModuleID.ComponentCount = 7;
        c.ModuleID.ComponentAvailabilityBitControl = 0x7F;
        const char* names[] = {"?", "Ventilate"};
        for (int i = 5; i < 7; ++i) {
            TComponentInformation& k = c.Components[size_t(i)];
            k.ComponentType = ctDOUT;
            k.ComponentAvailability = 0x08;
            k.ComponentName = names[i - 5];
            k.ComponentConfigurationBlockSize = 52;
            k.ComponentConfiguration.fill(uint8_t(0x50 + i));
        }
    });
    start({QStringLiteral("--verbose")});
    connect();
    const Content before = module.content();
    read();
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Configuration loaded")});
    EXPECT_EQ(asked(4), (Bytes{0, 1, 2, 3, 4}));

    PaintedTexts status(window->ComLabel);
    prompts.recorded.clear();
    module.clearRequests();
    window->SetConfigurationButton->click();
    EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{TransmittedWithout(QStringLiteral("?, Ventilate"))});
    EXPECT_EQ(asked(5), (Bytes{0, 1, 2, 3, 4}));
    EXPECT_EQ(status.texts.mid(5), (QStringList{QStringLiteral("Write configuration of component: ?"),
                                                QStringLiteral("Write configuration of component: Ventilate")}));
    const Content after = module.content();
    for (int i = 0; i < 7; ++i)
        sim::ExpectBlock(after.Components[size_t(i)].ComponentConfiguration,
                         before.Components[size_t(i)].ComponentConfiguration, {}, "component " + std::to_string(i));

    // Saved and loaded again: the file's blocks of those two are no module's either.
    const QString file = env.path(QStringLiteral("all.zmtx"));
    prompts.fileAnswers.enqueue(file);
    window->FileSaveButton->click();
    prompts.fileAnswers.enqueue(file);
    window->FileOpenButton->click();
    prompts.recorded.clear();
    module.clearRequests();
    window->SetConfigurationButton->click();
    EXPECT_EQ(asked(5), (Bytes{0, 1, 2, 3, 4}));
    EXPECT_EQ(prompts.messageTexts().mid(1),
              QStringList{TransmittedWithout(QStringLiteral("?, Ventilate"), NotInTheFile)});
    const Content afterFile = module.content();
    for (int i = 5; i < 7; ++i)
        sim::ExpectBlock(afterFile.Components[size_t(i)].ComponentConfiguration,
                         before.Components[size_t(i)].ComponentConfiguration, {}, "component " + std::to_string(i));
}

namespace {

// Module A: the module of moduleContent with ten slots, 8 a comparator "Cmp1" and 9 a switch output
// "Relay2" switching "Relay2 out"; both, and the siren, take part in cycles. Module B is the same
// module without slots 8 and 9.
constexpr uint8_t CyclesBit = 0x02; // the component takes part in cycles
Content moduleA()
{
    Content c = moduleContent();
    c.ModuleID.ComponentCount = 10;
    c.ModuleID.ComponentAvailabilityBitControl = 0x31F;
    c.Components[4].ComponentAvailability |= CyclesBit;
    const struct {
        int index;
        uint8_t type;
        const char* name;
    } added[] = {{8, ctCMP12, "Cmp1"}, {9, ctDOUT, "Relay2"}};
    for (const auto& slot : added) {
        TComponentInformation& k = c.Components[size_t(slot.index)];
        k.ComponentIndex = uint8_t(slot.index);
        k.ComponentType = slot.type;
        k.ComponentAvailability = 0x08 | CyclesBit;
        k.ComponentName = slot.name;
        k.ComponentConfigurationBlockSize = 52;
        k.ComponentConfiguration.fill(0x31);
    }
    const QByteArray output("Relay2 out");
    std::copy(output.begin(), output.end(), c.Components[9].ComponentConfiguration.begin() + 1);
    c.Components[9].ComponentConfiguration[1 + size_t(output.size())] = 0;
    return c;
}
Content moduleB()
{
    Content c = moduleA();
    c.ModuleID.ComponentAvailabilityBitControl = 0x1F;
    c.Components[8] = TComponentInformation{};
    c.Components[9] = TComponentInformation{};
    return c;
}

} // namespace

// Module A is read, then module B on the same port: what the window shows, writes and saves is B's
// alone, also when an error ends B's read early (its slots from there on are empty).
TEST_F(ConfigurationHandlers, AnotherModulesComponentsNeverReachTheNextOne)
{
    start({QStringLiteral("--verbose")}, true);
    const SimulatedModule::Handler standard = module.handler(3);
    const QString comparators = GetComponentTypeName(ctCMP12);
    const struct {
        const char* what;
        int silentAt; // the slot whose information request goes unanswered, -1 none
        QStringList shown;
        QStringList types;
        Bytes written;
        QString writeShown;
        std::vector<int> empty; // slots of B that hold nothing
    } cases[] = {
        {"whole read",
         -1,
         {QStringLiteral("Configuration loaded")},
         {GetComponentTypeName(ctAIN12), GetComponentTypeName(ctDIN), GetComponentTypeName(ctDOUT),
          GetComponentTypeName(ctSPEC64)},
         {0, 1, 2, 3, 4},
         QStringLiteral("Configuration transmitted"),
         {5, 6, 7, 8, 9}},
        {"read ended at slot 3",
         3,
         {NoResponseText},
         {GetComponentTypeName(ctAIN12), GetComponentTypeName(ctSPEC64)},
         {0, 1, 2},
         TransmittedWithout(QStringLiteral("component 3, component 4")),
         {3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        module.setHandler(3, standard);
        module.configure([](Content& content) { content = moduleA(); });
        connect();
        read();
        ASSERT_TRUE(typeList().contains(comparators)) << c.what;
        ASSERT_EQ(window->DisplayNames.value(9), QStringLiteral("Relay2 out")) << c.what;
        window->CutButton->click();

        module.configure([](Content& content) { content = moduleB(); });
        if (c.silentAt >= 0)
            module.setHandler(3, [standard, at = c.silentAt](const Bytes& r,
                                                             Content& content) -> std::optional<SimulatedReply> {
                return r[1] == at ? std::nullopt : standard(r, content);
            });
        connect();
        read();
        EXPECT_EQ(prompts.messageTexts(), c.shown) << c.what;
        module.setHandler(3, standard);

        // The type list and the display names: B's alone.
        EXPECT_EQ(typeList(), c.types) << c.what;
        EXPECT_FALSE(window->DisplayNames.contains(9)) << c.what;
        for (int slot : c.empty) {
            const TComponentInformation& k = window->ZMTConfiguration.ZEMT_Components[size_t(slot)];
            EXPECT_EQ(k.ComponentType, 0) << c.what << ", slot " << slot;
            EXPECT_EQ(k.ComponentName, QByteArray("?")) << c.what << ", slot " << slot;
            EXPECT_EQ(k.ComponentConfiguration, TComponentConfiguration{}) << c.what << ", slot " << slot;
        }

        // The time chart of a new cycle: a row for B's siren, none for A's relay. (A failed read leaves no
        // cycle to make.)
        ASSERT_EQ(window->NewCycleButton->isEnabled(), c.silentAt < 0) << c.what;
        if (c.silentAt < 0) {
            QStringList rows;
            const auto readRows = [&](TTimeChartWindow* chart) {
                for (int i = 0; i < chart->ControlTable.RowCount; ++i) {
                    const int k = chart->ControlTable.Rows[size_t(i)];
                    if (k >= 0)
                        rows << QString::fromLatin1(chart->ModuleConfiguration.ZEMT_Components[size_t(k)].ComponentName);
                }
                SaveScreenshot(chart, QStringLiteral("TimeChartWindow_ModuleB"));
                QTest::mouseClick(chart->CancelButton, Qt::LeftButton);
            };
            EXPECT_TRUE(sim::ActOnModal<TTimeChartWindow>([&] { window->NewCycleButton->click(); }, readRows))
                << c.what;
            EXPECT_EQ(rows, QStringList{QStringLiteral("Siren")}) << c.what;
        }

        // The write sends B what was read from B, nothing for slots 8 and 9.
        prompts.recorded.clear();
        module.clearRequests();
        window->SetConfigurationButton->click();
        EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{c.writeShown}) << c.what;
        EXPECT_EQ(asked(5), c.written) << c.what;

        // The saved file holds nothing of A's two components.
        const QString file = env.path(QStringLiteral("moduleB%1.zmtx").arg(c.silentAt));
        prompts.fileAnswers.enqueue(file);
        window->FileSaveButton->click();
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.what;
        const QByteArray bytes = saved.readAll();
        EXPECT_FALSE(bytes.contains("Cmp1")) << c.what;
        EXPECT_FALSE(bytes.contains("Relay2")) << c.what;
        TZEMT_Configuration fromFile;
        ASSERT_TRUE(DecodeConfigurationFile(TByteSpan(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                      size_t(bytes.size())),
                                            TConfigurationFileKind::Zmtx, fromFile))
            << c.what;
        for (int slot : c.empty)
            EXPECT_EQ(fromFile.ZEMT_Components[size_t(slot)].ComponentType, 0) << c.what << ", slot " << slot;
        window->CutButton->click();
    }
}

namespace {

// Module B: the components of moduleContent under another identity and information.
Content otherModule()
{
    Content c = moduleContent();
    c.ModuleID.DeviceNumber = 4321;
    c.ModuleID.SoftwareVersion = 17;
    c.ModuleID.DateOfLastFirmwareUpdate = {5, 6, 2021};
    c.ModuleInfo.Address = 7;
    c.ModuleInfo.ModuleName = QStringLiteral("Other probe");
    c.ModuleInfo.ConfigurationName = QStringLiteral("Attic");
    c.ModuleInfo.LastConfigurationChange = {3, 4, 2022};
    return c;
}

const QStringList InformationFields{QStringLiteral("AddressEdit"), QStringLiteral("ModuleNameEdit"),
                                    QStringLiteral("ConfigurationNameEdit")};

} // namespace

// Module A is read, then module B with a read that ends after B's identification, before its
// information arrived: the panels show what B's read gave and nothing of A's, the information offers
// nothing to edit or save, and a write sends B no module information (neither A's nor an empty one) and
// says so. A configuration file loaded afterwards is written to B with its information, as before.
TEST_F(ConfigurationHandlers, AReadThatEndsBeforeTheInformationLeavesNoneToShowOrWrite)
{
    start({QStringLiteral("--verbose")});
    const QStringList shownA{QStringLiteral("ZEMT V2.0"), QStringLiteral("1234"),       QStringLiteral("42"),
                             QStringLiteral("02.11.2023"), QStringLiteral("24.12.2023"), QStringLiteral("1"),
                             QStringLiteral("Radon monitor"), QStringLiteral("Basement")};
    const QStringList identityB{QStringLiteral("ZEMT V2.0"), QStringLiteral("4321"), QStringLiteral("17"),
                                QStringLiteral("05.06.2021"), QString(), QString(), QString(), QString()};
    const struct {
        const char* what;
        uint8_t silent; // the message type B leaves unanswered while it is read
        QStringList shown;
    } cases[] = {
        {"no information", 1, identityB},
    };
    for (const auto& c : cases) {
        module.configure([](Content& content) { content = moduleContent(); });
        connect();
        read();
        ASSERT_EQ(panelTexts(), shownA) << c.what;
        ASSERT_EQ(editableInformation(), InformationFields) << c.what;
        const QString fileA = env.path(QStringLiteral("A-%1.zmtx").arg(c.silent));
        prompts.fileAnswers.enqueue(fileA);
        window->FileSaveButton->click();
        ASSERT_TRUE(QFileInfo::exists(fileA)) << c.what;
        window->CutButton->click();

        module.configure([](Content& content) { content = otherModule(); });
        connect();
        const SimulatedModule::Handler standard = module.handler(c.silent);
        module.setHandler(c.silent, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
        read();
        module.setHandler(c.silent, standard);
        // The error alone: the emptied address field is no address refused.
        EXPECT_EQ(prompts.messageTexts(), QStringList{NoResponseText}) << c.what;
        EXPECT_EQ(panelTexts(), c.shown) << c.what;
        EXPECT_TRUE(editableInformation().isEmpty()) << c.what;
        EXPECT_FALSE(window->FileSaveButton->isEnabled()) << c.what;
        EXPECT_TRUE(typeList().isEmpty()) << c.what;
        SaveScreenshot(window, QStringLiteral("ZMT_ManagerWindow_ReadEndedBefore_%1").arg(c.silent));

        // The write reads B's identification and sends nothing else.
        const int informationWrites = store.state().InformationWrites;
        prompts.recorded.clear();
        module.clearRequests();
        window->SetConfigurationButton->click();
        EXPECT_EQ(module.requestTypes(), Bytes{12}) << c.what;
        EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{NothingWrittenText(NotReadFromTheModule)}) << c.what;
        EXPECT_EQ(store.state().InformationWrites, informationWrites) << c.what;
        EXPECT_EQ(module.content().ModuleInfo, otherModule().ModuleInfo) << c.what;
        EXPECT_EQ(panelTexts(), identityB) << c.what;
        EXPECT_TRUE(editableInformation().isEmpty()) << c.what;

        // A's file, loaded and written to B: its information goes there, its address reset to 0.
        prompts.fileAnswers.enqueue(fileA);
        window->FileOpenButton->click();
        EXPECT_EQ(editableInformation(), InformationFields) << c.what;
        EXPECT_TRUE(window->FileSaveButton->isEnabled()) << c.what;
        prompts.recorded.clear();
        module.clearRequests();
        window->SetConfigurationButton->click();
        EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{QStringLiteral("Configuration transmitted")}) << c.what;
        EXPECT_EQ(store.state().InformationWrites, informationWrites + 1) << c.what;
        EXPECT_EQ(module.content().ModuleInfo.ModuleName, QStringLiteral("Radon monitor")) << c.what;
        EXPECT_EQ(module.content().ModuleInfo.ConfigurationName, QStringLiteral("Basement")) << c.what;
        EXPECT_EQ(module.content().ModuleInfo.Address, 0) << c.what;
        EXPECT_EQ(asked(5), (Bytes{0, 1, 2, 3, 4})) << c.what;
        window->CutButton->click();
    }
}

// A read whose module does not answer at all (not even its identification) has received nothing to
// put in the place of what the window holds: a loaded file, or a read configuration with the user's
// unsaved edits, stays whole with its panels, table, buttons and what counts as held, and only the
// error shows. A module that answers its identification and then falls silent empties it first, as a
// read that changes the module does.
TEST_F(ConfigurationHandlers, AReadThatReceivesNothingLeavesWhatTheUserHad)
{
    start({QStringLiteral("--verbose")});
    connect();
    read();
    const QString file = env.path(QStringLiteral("kept.zmtx"));
    prompts.fileAnswers.enqueue(file);
    window->FileSaveButton->click();
    ASSERT_TRUE(QFileInfo::exists(file));

    const auto loadFile = [&] {
        prompts.fileAnswers.enqueue(file);
        window->FileOpenButton->click();
    };
    const auto readAndEdit = [&] {
        read();
        sim::Type(window->ModuleNameEdit, QStringLiteral("Cellar probe"));
        showType(ctAIN12);
        EXPECT_TRUE(sim::ActOnModal<TAIN_ConfigurationWindow>([&] { doubleClickCell(2, 1); },
                                                              [](TAIN_ConfigurationWindow* d) {
                                                                  sim::Type(d->ValueEdit, QStringLiteral("Air 2"));
                                                                  QTest::mouseClick(d->OKButton, Qt::LeftButton);
                                                              }));
        EXPECT_EQ(cell(2, 1), QStringLiteral("Air 2"));
    };
    // What the user sees and what the program holds.
    struct Shown {
        TZEMT_Configuration record;
        TComponentBlocksRead blocks;
        TModuleDataHeld held;
        QStringList panels, editable, buttons, types, table;
        QMap<int, QString> names;
        bool operator==(const Shown&) const = default;
    };
    const auto shown = [&] {
        QStringList table;
        for (int row = 0; row < window->ComponentTable->rowCount(); ++row)
            for (int column = 0; column < window->ComponentTable->columnCount(); ++column)
                table << cell(row, column);
        return Shown{window->ZMTConfiguration, window->ComponentBlocksRead, window->ModuleDataHeld, panelTexts(),
                     editableInformation(), enabled(), typeList(), table, window->DisplayNames};
    };
    const struct {
        const char* what;
        std::function<void()> before;
        uint8_t silent; // the message type the module leaves unanswered during the read
        bool kept;
    } cases[] = {
        {"a loaded file, no answer", loadFile, 12, true},
        {"unsaved edits, no answer", readAndEdit, 12, true},
        {"a loaded file, no information", loadFile, 1, false},
    };
    for (const auto& c : cases) {
        c.before();
        const Shown before = shown();
        ASSERT_FALSE(before.types.isEmpty()) << c.what;
        const SimulatedModule::Handler standard = module.handler(c.silent);
        module.setHandler(c.silent, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
        prompts.recorded.clear();
        module.clearRequests();
        read();
        module.setHandler(c.silent, standard);
        EXPECT_EQ(prompts.messageTexts(), QStringList{NoResponseText}) << c.what;
        const Shown after = shown();
        if (c.kept) {
            EXPECT_EQ(module.requestTypes(), Bytes{12}) << c.what;
            EXPECT_TRUE(after == before) << c.what;
            EXPECT_EQ(after.panels, before.panels) << c.what;
            EXPECT_EQ(after.types, before.types) << c.what;
            EXPECT_EQ(after.table, before.table) << c.what;
            EXPECT_EQ(after.buttons, before.buttons) << c.what;
            EXPECT_TRUE(window->FileSaveButton->isEnabled()) << c.what;
            SaveScreenshot(window, QStringLiteral("ZMT_ManagerWindow_ReadReceivedNothing"));
        } else {
            // The module answered: its identification is shown, nothing of the file.
            EXPECT_EQ(after.panels.mid(0, 4), (QStringList{QStringLiteral("ZEMT V2.0"), QStringLiteral("1234"),
                                                           QStringLiteral("42"), QStringLiteral("02.11.2023")}))
                << c.what;
            EXPECT_EQ(after.panels.mid(4), QStringList(4, QString())) << c.what;
            EXPECT_TRUE(after.types.isEmpty()) << c.what;
            EXPECT_TRUE(after.blocks.none()) << c.what;
            EXPECT_FALSE(window->FileSaveButton->isEnabled()) << c.what;
        }
    }
}

namespace {

// The module of moduleContent with three more switch outputs (5, 6, 7) and two regulators that take
// values in cycles (33 and 35, from the value field).
Content moduleWithValueComponents()
{
    Content c = moduleContent();
    c.ModuleID.ComponentCount = 36;
    c.ModuleID.ComponentAvailabilityBitControl = 0xFF;
    c.ModuleID.ComponentAvailabilityValueControl = 0x0A; // 33 and 35
    const struct {
        int index;
        uint8_t type;
        const char* name;
    } added[] = {{5, ctDOUT, "Relay5"}, {6, ctDOUT, "Relay6"}, {7, ctDOUT, "Relay7"},
                 {33, ctVREG, "Heat33"}, {35, ctVREG, "Heat35"}};
    for (const auto& slot : added) {
        TComponentInformation& k = c.Components[size_t(slot.index)];
        k.ComponentIndex = uint8_t(slot.index);
        k.ComponentType = slot.type;
        k.ComponentAvailability = 0x08;
        k.ComponentName = slot.name;
        k.ComponentConfigurationBlockSize = 52;
        k.ComponentConfiguration.fill(uint8_t(0x40 + slot.index));
    }
    return c;
}

} // namespace

// A write after a read that an error ended early (or that a module refused a block of) names every
// component on the module that it left as it was, by its name where the read got it, by its index
// where the read never reached it; the success text never stands alone then.
TEST_F(ConfigurationHandlers, AWriteNamesEveryComponentOfTheModuleItLeftOut)
{
    module.configure([](Content& c) { c = moduleWithValueComponents(); });
    start({QStringLiteral("--verbose")});
    const SimulatedModule::Handler information = module.handler(3);
    const SimulatedModule::Handler blocks = module.handler(4);
    const struct {
        const char* what;
        int silentAt;  // the component whose information request goes unanswered, -1 none
        int refusedAt; // the component whose block the module refuses, -1 none
        QString read;
        Bytes written;
        QString shown;
    } cases[] = {
        {"whole read", -1, -1, QStringLiteral("Configuration loaded"), {0, 1, 2, 3, 4, 5, 6, 7, 33, 35},
         QStringLiteral("Configuration transmitted")},
        {"read ended at component 5", 5, -1, NoResponseText, {0, 1, 2, 3, 4},
         TransmittedWithout(
             QStringLiteral("component 5, component 6, component 7, component 33, component 35"))},
        {"block 6 refused, read ended at component 35", 35, 6, NoResponseText, {0, 1, 2, 3, 4, 5, 7, 33},
         TransmittedWithout(QStringLiteral("Relay6, component 35"))},
    };
    for (const auto& c : cases) {
        module.setHandler(3, [information, at = c.silentAt](const Bytes& r, Content& content)
                                 -> std::optional<SimulatedReply> {
            return r[1] == at ? std::nullopt : information(r, content);
        });
        module.setHandler(4, [blocks, at = c.refusedAt](const Bytes& r, Content& content)
                                 -> std::optional<SimulatedReply> {
            return r[1] == at ? SimulatedReply{{11, 0}, true} : blocks(r, content);
        });
        connect();
        read();
        EXPECT_EQ(prompts.messageTexts(), QStringList{c.read}) << c.what;
        module.setHandler(3, information);
        module.setHandler(4, blocks);

        const Content before = module.content();
        prompts.recorded.clear();
        module.clearRequests();
        window->SetConfigurationButton->click();
        EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{c.shown}) << c.what;
        EXPECT_EQ(asked(5), c.written) << c.what;
        EXPECT_EQ(module.content().Components, before.Components) << c.what;
        window->CutButton->click();
    }
}

// A window that neither read a module nor loaded a file has no information to offer or to write: a
// write sends none (no empty names, no address 0) and says that nothing was written.
TEST_F(ConfigurationHandlers, AWriteBeforeAnyReadOrFileSendsNoInformation)
{
    start({QStringLiteral("--verbose")});
    EXPECT_TRUE(editableInformation().isEmpty());
    connect();
    EXPECT_TRUE(editableInformation().isEmpty());
    window->SetConfigurationButton->click();
    ASSERT_FALSE(prompts.recorded.isEmpty());
    EXPECT_EQ(prompts.recorded.first().text, QStringLiteral("Overwrite recent component configuration?"));
    EXPECT_EQ(module.requestTypes(), Bytes{12});
    // Nothing was read or loaded: no module's read and no file is the reason.
    EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{NothingWrittenText(NeitherReadNorLoaded)});
    EXPECT_EQ(store.state().InformationWrites, 0);
    EXPECT_EQ(module.content().ModuleInfo, moduleContent().ModuleInfo);
    // The identification is the connected module's, read by the write; nothing else is shown.
    EXPECT_EQ(panelTexts(), (QStringList{QStringLiteral("ZEMT V2.0"), QStringLiteral("1234"), QStringLiteral("42"),
                                         QStringLiteral("02.11.2023"), QString(), QString(), QString(), QString()}));
    EXPECT_TRUE(editableInformation().isEmpty());
}

namespace {

// The old ".zmt" form of a ".zmtx" file: its fields at the old offsets (names of Latin characters alike
// in both).
QByteArray oldConfigurationFile(const QByteArray& zmtx)
{
    QByteArray old(17476, '\0');
    old.replace(0, 39, zmtx.mid(0, 39)); // the identification up to the step count limit
    old[40] = zmtx[44];                  // address
    old.replace(41, 66, zmtx.mid(45, 66)); // module and configuration name
    old.replace(108, 8, zmtx.mid(111, 8)); // date of last change
    old.replace(116, 17360, zmtx.mid(119, 17360));
    return old;
}

} // namespace

// A write names the components it left as the module has them with the reason of where the
// configuration came from: a read of the module (the module did not hand out their blocks), or a
// configuration file, new or old (the file does not hold them). A read that receives nothing leaves the
// configuration, and so the reason, as it was.
TEST_F(ConfigurationHandlers, AWriteGivesTheReasonOfWhereTheConfigurationCameFrom)
{
    // The module hands out no block of its siren: a read holds none, and a file saved then holds zeros.
    const SimulatedModule::Handler blocks = module.handler(4);
    module.setHandler(4, [blocks](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
        return r[1] == 4 ? SimulatedReply{{11, 0}, true} : blocks(r, c);
    });
    start({QStringLiteral("--verbose")});
    connect();
    const QString file = env.path(QStringLiteral("siren.zmtx"));
    const QString oldFile = env.path(QStringLiteral("siren.zmt"));
    const auto openFile = [&](const QString& name) {
        prompts.fileAnswers.enqueue(name);
        window->FileOpenButton->click();
    };
    const auto saveAndOpen = [&] {
        prompts.fileAnswers.enqueue(file);
        window->FileSaveButton->click();
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        writeFile(QStringLiteral("siren.zmt"), oldConfigurationFile(saved.readAll()));
        openFile(file);
    };
    const auto readReceivingNothing = [&] {
        const SimulatedModule::Handler identification = module.handler(12);
        module.setHandler(12, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
        read();
        module.setHandler(12, identification);
        EXPECT_EQ(prompts.messageTexts(), QStringList{NoResponseText});
    };
    const struct {
        const char* road;
        std::function<void()> fill;
        QString reason;
    } roads[] = {
        {"read", [&] { read(); }, NotReadFromTheModule},
        {"file saved and opened", saveAndOpen, NotInTheFile},
        {"a read that received nothing", readReceivingNothing, NotInTheFile},
        {"read again", [&] { read(); }, NotReadFromTheModule},
        {"old file opened", [&] { openFile(oldFile); }, NotInTheFile},
    };
    for (const auto& r : roads) {
        prompts.recorded.clear();
        r.fill();
        prompts.recorded.clear();
        module.clearRequests();
        window->SetConfigurationButton->click();
        EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{TransmittedWithout(QStringLiteral("Siren"), r.reason)})
            << r.road;
        EXPECT_EQ(asked(5), (Bytes{0, 1, 2, 3})) << r.road;
        // The write itself reads the module's identification; the configuration stays the file's.
        prompts.recorded.clear();
        window->SetConfigurationButton->click();
        EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{TransmittedWithout(QStringLiteral("Siren"), r.reason)})
            << r.road << ", written again";
    }
}

// After a write the panel shows the date of last change the module holds: the date the write sent once the
// module took the module information (message 2), whether the configuration was read or loaded from a
// file, and also when the module refused a component's blocks after it; the date it had when the
// information did not reach it.
TEST_F(ConfigurationHandlers, AfterAWriteThePanelShowsTheDateTheModuleHolds)
{
    start({QStringLiteral("--verbose")});
    connect();
    read();
    const QString dated = writeFile(QStringLiteral("dated.zmtx"), EncodeConfigurationFile(window->ZMTConfiguration));
    const QString shownBefore = QStringLiteral("24.12.2023");
    const SimulatedModule::Handler information = module.handler(2), block = module.handler(5);
    const auto openDated = [&] {
        prompts.fileAnswers.enqueue(dated);
        window->FileOpenButton->click();
    };
    const auto refuseThird = [&] {
        module.setHandler(5, [block](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
            return r[1] == 2 ? SimulatedReply{{11, 7}, true} : block(r, c);
        });
    };
    const struct {
        const char* what;
        std::function<void()> fill;
        std::function<void()> fault;
        bool informationTaken;
        QString result; // the write's message, its first line
    } cases[] = {
        {"read and written", [&] { read(); }, [] {}, true, QStringLiteral("Configuration transmitted")},
        {"file and written", openDated, [] {}, true, QStringLiteral("Configuration transmitted")},
        {"information not answered", [&] { read(); },
         [&] { module.setHandler(2, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); }); },
         false, NoResponseText},
        {"the first component's block refused", openDated,
         [&] { module.configure([](Content& c) { c.Refusals[5] = 7; }); }, true, QStringLiteral("Unknown error")},
        {"the third component's block refused, read", [&] { read(); }, refuseThird, true,
         QStringLiteral("Unknown error")},
        {"the third component's block refused, file", openDated, refuseThird, true, QStringLiteral("Unknown error")},
    };
    for (const auto& c : cases) {
        module.configure([](Content& content) { content = moduleContent(); });
        module.setHandler(2, information);
        module.setHandler(5, block);
        c.fill();
        ASSERT_EQ(window->LastConfigurationChangeEdit->text(), shownBefore) << c.what;
        c.fault();
        prompts.recorded.clear();
        module.clearRequests();
        window->SetConfigurationButton->click();
        ASSERT_EQ(prompts.messageTexts().size(), 2) << c.what;
        EXPECT_EQ(prompts.messageTexts()[1].section(u'\n', 0, 0), c.result) << c.what;
        // The date the module holds, whatever the day.
        const TDateRecord held = module.content().ModuleInfo.LastConfigurationChange;
        EXPECT_EQ(window->LastConfigurationChangeEdit->text(),
                  QDate(held.Year, held.Month, held.Day).toString(QStringLiteral("dd.MM.yyyy")))
            << c.what;
        EXPECT_EQ(window->LastConfigurationChangeEdit->text() != shownBefore, c.informationTaken) << c.what;
        if (c.informationTaken) {
            EXPECT_EQ(window->ZMTConfiguration.ZEMT_ModuleInfo.LastConfigurationChange, held) << c.what;
            if (c.result == QStringLiteral("Configuration transmitted"))
                SaveScreenshot(window, QStringLiteral("ZMT_ManagerWindow_Written"));
        }
    }
    module.setHandler(2, information);
    module.setHandler(5, block);
}

// After a ".zmtx" save the panel shows the date of last change the record now holds, the one the file was
// stamped with; a save that failed leaves the record's date and the panel as they were.
TEST_F(ConfigurationHandlers, AfterASaveThePanelShowsTheDateTheRecordHolds)
{
    start();
    connect();
    read();
    const QString shownBefore = QStringLiteral("24.12.2023");
    const QString folder = env.path(QStringLiteral("files"));
    QDir().mkpath(folder);
    const struct {
        const char* what;
        QString file;
        bool saved;
    } cases[] = {
        {"saved", QDir(folder).filePath(QStringLiteral("cellar.zmtx")), true},
        {"not saved", env.path(QStringLiteral("missing/folder/x.zmtx")), false},
    };
    for (const auto& c : cases) {
        read();
        ASSERT_EQ(window->LastConfigurationChangeEdit->text(), shownBefore) << c.what;
        prompts.recorded.clear();
        prompts.fileAnswers.enqueue(c.file);
        window->FileSaveButton->click();
        EXPECT_EQ(QFileInfo::exists(c.file), c.saved) << c.what;
        EXPECT_EQ(prompts.messageTexts().size(), c.saved ? 0 : 1) << c.what;
        const TDateRecord held = window->ZMTConfiguration.ZEMT_ModuleInfo.LastConfigurationChange;
        EXPECT_EQ(window->LastConfigurationChangeEdit->text(),
                  QDate(held.Year, held.Month, held.Day).toString(QStringLiteral("dd.MM.yyyy")))
            << c.what;
        EXPECT_EQ(window->LastConfigurationChangeEdit->text() != shownBefore, c.saved) << c.what;
        if (c.saved) {
            // The date the file holds.
            TZEMT_Configuration fromFile;
            ASSERT_EQ(LoadConfigurationFile(c.file, fromFile).Outcome, TConfigurationFileResult::Done) << c.what;
            EXPECT_EQ(fromFile.ZEMT_ModuleInfo.LastConfigurationChange, held) << c.what;
        }
    }
}

// A component whose block or extended block the module refuses (its explicit refusal reply) ends the
// write with the refusal's error, and the message names it and the components after it, which keep what
// the module held. A module that answers the writes in its own way has taken them, as before.
TEST_F(ConfigurationHandlers, AWriteNamesTheComponentTheModuleRefused)
{
    start({QStringLiteral("--verbose")});
    const SimulatedModule::Handler block = module.handler(5), extended = module.handler(30);
    const auto answer = [](Bytes payload, bool flag) -> SimulatedModule::Handler {
        return [payload, flag](const Bytes&, Content&) { return std::optional<SimulatedReply>({payload, flag}); };
    };
    const QString refusedText = QStringLiteral("Not written, as the module refused their configuration: ");
    const QString endedText = QStringLiteral("\nNot written, as the write ended at that refusal: ");
    const struct {
        const char* what;
        std::function<void()> answers;
        QString shown;
        Bytes written; // the blocks sent
    } cases[] = {
        {"the spectrometer's extended block refused, sub-code 1",
         [&] { module.configure([](Content& c) { c.Refusals[30] = 1; }); },
         QStringLiteral("Memory card access failed\n") + refusedText + QStringLiteral("Spectro") + endedText
             + QStringLiteral("Radon, Temp, Door, Siren"),
         {0}},
        {"the door's block refused, sub-code 7",
         [&] {
             module.setHandler(5, [block](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
                 return r[1] == 3 ? SimulatedReply{{11, 7}, true} : block(r, c);
             });
         },
         QStringLiteral("Unknown error\n") + refusedText + QStringLiteral("Door") + endedText + QStringLiteral("Siren"),
         {0, 1, 2, 3}},
        {"replies of its own",
         [&] {
             module.setHandler(5, answer({5}, true));
             module.setHandler(30, answer({11, 1}, false));
         },
         QStringLiteral("Configuration transmitted"), {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        module.configure([](Content& content) { content = moduleContent(); });
        module.setHandler(5, block);
        module.setHandler(30, extended);
        connect();
        read();
        for (int i = 0; i < 5; ++i)
            window->ZMTConfiguration.ZEMT_Components[size_t(i)].ComponentConfiguration[0] ^= 0xFF;
        const Content before = module.content();
        c.answers();
        prompts.recorded.clear();
        module.clearRequests();
        window->SetConfigurationButton->click();
        EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{c.shown}) << c.what;
        EXPECT_EQ(asked(5), c.written) << c.what;
        // The module keeps its own blocks from the refused one on.
        if (c.written.size() < 5) {
            const Content after = module.content();
            for (size_t i = c.written.size(); i < 5; ++i)
                EXPECT_EQ(after.Components[i].ComponentConfiguration, before.Components[i].ComponentConfiguration)
                    << c.what << ", component " << i;
        }
        EXPECT_TRUE(window->ComLabel->text().isEmpty()) << c.what;
        window->CutButton->click();
    }
    module.setHandler(5, block);
    module.setHandler(30, extended);
}

// A write that the module's refusal of a block ends names every component whose configuration the module
// did not take: the refused one, each one after it that the write did not get to, and one it left out as
// not read; none that the module took. The refusal falls on the first, a middle or the last component's
// block, or on the first extended block (the spectrometer's, after its block was taken).
TEST_F(ConfigurationHandlers, ARefusedWriteNamesEveryComponentTheModuleDidNotTake)
{
    start({QStringLiteral("--verbose")});
    const SimulatedModule::Handler blocks = module.handler(4);
    const QString refusedText = QStringLiteral("\nNot written, as the module refused their configuration: ");
    const QString endedText = QStringLiteral("\nNot written, as the write ended at that refusal: ");
    const QString unknown = QStringLiteral("Unknown error");
    const struct {
        const char* what;
        uint8_t message; // 5 the block, 30 the extended block
        uint8_t refused; // the component whose block the module refuses
        uint8_t subCode;
        int unread; // a component whose blocks the read did not get, or -1
        QString shown;
    } cases[] = {
        {"the first component's block", 5, 0, 7, -1,
         unknown + refusedText + QStringLiteral("Spectro") + endedText + QStringLiteral("Radon, Temp, Door, Siren")},
        {"a middle component's block", 5, 2, 7, -1,
         unknown + refusedText + QStringLiteral("Temp") + endedText + QStringLiteral("Door, Siren")},
        {"the last component's block", 5, 4, 7, -1, unknown + refusedText + QStringLiteral("Siren")},
        {"the first extended block", 30, 0, 1, -1,
         QStringLiteral("Memory card access failed") + refusedText + QStringLiteral("Spectro") + endedText
             + QStringLiteral("Radon, Temp, Door, Siren")},
        {"a middle component's block, the last one not read", 5, 2, 7, 4,
         unknown + QLatin1Char('\n') + NotReadFromTheModule + QStringLiteral("Siren") + refusedText
             + QStringLiteral("Temp") + endedText + QStringLiteral("Door")},
    };
    for (const auto& c : cases) {
        module.configure([](Content& content) { content = moduleContent(); });
        module.setHandler(4, [blocks, unread = c.unread](const Bytes& r, Content& m) -> std::optional<SimulatedReply> {
            if (r[1] == unread)
                return SimulatedReply{{11, 0}, true};
            return blocks(r, m);
        });
        connect();
        read();
        // Every block the write sends differs from the module's, so that what it took shows.
        TZEMT_Configuration& record = window->ZMTConfiguration;
        for (int i = 0; i < 5; ++i) {
            record.ZEMT_Components[size_t(i)].ComponentConfiguration[0] ^= 0xFF;
            record.ZEMT_Components[size_t(i)].ExtComponentConfiguration[0] ^= 0xFF;
        }
        module.configure([&](Content& m) { m.ComponentRefusals[{c.message, c.refused}] = c.subCode; });
        prompts.recorded.clear();
        window->SetConfigurationButton->click();
        ASSERT_EQ(prompts.messageTexts().size(), 2) << c.what;
        const QString shown = prompts.messageTexts()[1];
        EXPECT_EQ(shown, c.shown) << c.what;

        // The names the message gives are those of the components whose blocks the module does not hold
        // as the record has them.
        QStringList notTaken;
        const Content after = module.content();
        for (size_t i = 0; i < 5; ++i) {
            const TComponentInformation& held = after.Components[i];
            const TComponentInformation& sent = record.ZEMT_Components[i];
            const bool extended = (held.ComponentAvailability & ExtendedBlockBit) != 0;
            if (held.ComponentConfiguration[0] != sent.ComponentConfiguration[0]
                || (extended && held.ExtComponentConfiguration[0] != sent.ExtComponentConfiguration[0]))
                notTaken << QString::fromLatin1(held.ComponentName);
        }
        QStringList named;
        for (const QString& line : shown.split(u'\n').mid(1))
            named << line.section(QStringLiteral(": "), 1).split(QStringLiteral(", "));
        EXPECT_EQ(sorted(named), sorted(notTaken)) << c.what;
        EXPECT_TRUE(window->ComLabel->text().isEmpty()) << c.what;
        window->CutButton->click();
    }
    module.setHandler(4, blocks);
}

// Slot 4's block is refused by the module and slot 5's name is too long for the module to hand out its
// blocks: neither opens a dialog on blocks the program never received, the write says it left them
// out, and a file saved after such a read and opened again does not wipe them on the module either.
TEST_F(ConfigurationHandlers, ComponentsWhoseBlocksWereNotReadAreNeitherEditedNorWritten)
{
    module.configure([](Content& c) {
        c.ModuleID.ComponentCount = 6;
        c.ModuleID.ComponentAvailabilityBitControl = 0x3F;
        TComponentInformation& k = c.Components[5];
        k = c.Components[4];
        k.ComponentName = "Ventilate";
        k.ComponentConfiguration.fill(0x55);
    });
    const SimulatedModule::Handler blocks = module.handler(4);
    module.setHandler(4, [blocks](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
        if (r[1] == 4)
            return SimulatedReply{{11, 0}, true};
        return blocks(r, c);
    });
    start({QStringLiteral("--verbose")});
    connect();
    const Content before = module.content();
    read();
    ASSERT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Configuration loaded")});

    // The dialogs: a component whose blocks were read opens its own, the other two say why they open none.
    const auto tryDialogs = [&](const std::string& when) {
        const struct {
            uint8_t type;
            int row;
            bool opens;
            QStringList shown;
        } cases[] = {
            {ctAIN12, 1, true, {}},
            {ctDOUT, 1, false, {NotReadText(QStringLiteral("Siren"))}},
            {ctDOUT, 2, false, {NotReadText(QStringLiteral("Ventilate"))}},
        };
        for (const auto& c : cases) {
            showType(c.type);
            const TZEMT_Configuration record = window->ZMTConfiguration;
            prompts.recorded.clear();
            const std::string what = when + ", " + cell(c.row, 0).toStdString();
            // A row whose blocks were not read shows its name alone: its zeros are no settings.
            for (int column = 1; column < window->ComponentTable->columnCount(); ++column)
                EXPECT_EQ(cell(c.row, column).isEmpty(), !c.opens) << what << ", column " << column;
            const bool opened = sim::ActOnModal<QDialog>([&] { doubleClickCell(c.row, 1); },
                                                         [](QDialog* d) { d->reject(); });
            EXPECT_EQ(opened, c.opens) << what;
            EXPECT_EQ(prompts.messageTexts(), c.shown) << what;
            EXPECT_EQ(window->ZMTConfiguration, record) << what;
        }
    };
    tryDialogs("read");
    showType(ctDOUT);
    SaveScreenshot(window, QStringLiteral("ZMT_ManagerWindow_BlocksNotRead"));

    // The write leaves both as the module has them and names them.
    const auto write = [&](const std::string& when, const QString& reason) {
        prompts.recorded.clear();
        module.clearRequests();
        window->SetConfigurationButton->click();
        EXPECT_EQ(prompts.messageTexts().mid(1),
                  QStringList{TransmittedWithout(QStringLiteral("Siren, Ventilate"), reason)})
            << when;
        EXPECT_EQ(asked(5), (Bytes{0, 1, 2, 3})) << when;
        const Content after = module.content();
        for (int i = 4; i < 6; ++i)
            sim::ExpectBlock(after.Components[size_t(i)].ComponentConfiguration,
                             before.Components[size_t(i)].ComponentConfiguration, {},
                             when + ", component " + std::to_string(i));
    };
    write("read", NotReadFromTheModule);

    // Saved: the file holds zeros where the siren's block was never read. Opened again, the file's
    // zeros are offered for editing no more than they are written.
    const QString file = env.path(QStringLiteral("unread.zmtx"));
    prompts.fileAnswers.enqueue(file);
    window->FileSaveButton->click();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    TZEMT_Configuration fromFile;
    ASSERT_TRUE(DecodeConfigurationFile(TByteSpan(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                  size_t(bytes.size())),
                                        TConfigurationFileKind::Zmtx, fromFile));
    EXPECT_EQ(fromFile.ZEMT_Components[4].ComponentConfiguration, TComponentConfiguration{});
    prompts.fileAnswers.enqueue(file);
    window->FileOpenButton->click();
    ASSERT_EQ(window->SerialNumberEdit->text(), QStringLiteral("0")); // the file's reset identity
    tryDialogs("file");
    write("file", NotInTheFile);
}

TEST_F(ConfigurationHandlers, AQuietReadSaysNothingAFailedOneAlways)
{
    start();
    connect();
    read();
    EXPECT_TRUE(prompts.recorded.isEmpty());
    EXPECT_EQ(window->ModuleNameEdit->text(), QStringLiteral("Radon monitor"));

    // A module that stops answering at component 2: the error shows, the records read so far stay, the
    // cycle buttons go off.
    module.setHandler(3, [](const Bytes& r, Content&) -> std::optional<SimulatedReply> {
        if (r[1] == 2)
            return std::nullopt;
        return SimulatedReply{{10, 1, ctDOUT, 8, 0, 10, 0, 0, 'N', 'e', 'w', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true};
    });
    module.clearRequests();
    read();
    EXPECT_EQ(prompts.messageTexts(), QStringList{NoResponseText});
    EXPECT_EQ(asked(3), (Bytes{0, 1, 2}));
    EXPECT_EQ(window->ZMTConfiguration.ZEMT_Components[1].ComponentName, QByteArray("New"));
    // The slots the read did not reach keep nothing of the read before.
    EXPECT_EQ(window->ZMTConfiguration.ZEMT_Components[3].ComponentName, QByteArray("?"));
    EXPECT_EQ(window->ZMTConfiguration.ZEMT_Components[3].ComponentType, 0);
    EXPECT_TRUE(window->ComLabel->text().isEmpty());
    for (QToolButton* b : {window->OpenCycleButton, window->NewCycleButton, window->LoadCyclesButton,
                           window->SaveCycleButton, window->DeleteSingleCycleButton})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The table shows what the read gave: the two switch outputs, no sensor input of the read before.
    EXPECT_EQ(typeList(), QStringList{GetComponentTypeName(ctDOUT)});
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("New"), QStringLiteral("New")}));
}

TEST_F(ConfigurationHandlers, WritingAndResettingAskFirst)
{
    start();
    connect();
    read();
    const TZEMT_Configuration record = window->ZMTConfiguration;
    const struct {
        const char* what;
        QToolButton* button;
        int answer;
        std::vector<uint8_t> sent;
        QStringList shown;
    } cases[] = {
        {"write declined", window->SetConfigurationButton, pbNo, {}, {}},
        {"write closed", window->SetConfigurationButton, pbCancel, {}, {}},
        {"reset declined", window->ResetComponentsButton, pbNo, {}, {}},
        {"reset", window->ResetComponentsButton, pbYes, {11}, {QStringLiteral("Component configuration re-set")}},
    };
    for (const auto& c : cases) {
        prompts.recorded.clear();
        prompts.buttonAnswers.clear();
        prompts.buttonAnswers.enqueue(c.answer);
        module.clearRequests();
        c.button->click();
        EXPECT_EQ(module.requestTypes(), c.sent) << c.what;
        EXPECT_EQ(prompts.messageTexts().mid(1), c.shown) << c.what;
        EXPECT_EQ(window->ZMTConfiguration, record) << c.what;
    }
    EXPECT_EQ(store.state().ComponentResets, 1);
    const RecordedPrompt question = prompts.recorded.first();
    EXPECT_EQ(question.caption, QStringLiteral("Reset component configuration"));
    EXPECT_EQ(question.text, QStringLiteral("Clear recent component configuration?"));
    EXPECT_EQ(question.buttons, pbYes | pbNo | pbDefaultNo);

    // A reset the module does not answer.
    module.setFault(ModuleFault::Silence, 1);
    prompts.recorded.clear();
    window->ResetComponentsButton->click();
    EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{NoResponseText});
}

// While another exchange of the program holds the line, reading, writing and resetting start nothing and
// ask nothing; once it has ended they run again.
TEST_F(ConfigurationHandlers, NothingStartsWhileAnotherExchangeRuns)
{
    start({QStringLiteral("--verbose")});
    connect();
    const TZEMT_Configuration record = window->ZMTConfiguration;
    {
        const TExchangeBusy other;
        ASSERT_TRUE(other.Acquired());
        for (QToolButton* b : {window->GetConfigurationButton, window->SetConfigurationButton,
                               window->ResetComponentsButton}) {
            prompts.buttonAnswers.enqueue(pbYes);
            b->click();
            EXPECT_TRUE(module.requests().empty()) << b->objectName().toStdString();
            EXPECT_TRUE(prompts.recorded.isEmpty()) << b->objectName().toStdString();
        }
        prompts.buttonAnswers.clear();
    }
    EXPECT_EQ(window->ZMTConfiguration, record);
    read();
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Configuration loaded")});
    EXPECT_FALSE(TExchangeBusy::Busy());
}

// A module that takes no block after the first two: the write stops there and says why; the blocks after
// it keep what the module held.
TEST_F(ConfigurationHandlers, AModuleThatRefusesABlockEndsTheWrite)
{
    start();
    connect();
    read();
    for (int i = 1; i < 5; ++i)
        window->ZMTConfiguration.ZEMT_Components[size_t(i)].ComponentConfiguration.fill(uint8_t(0x10 * i));
    const Content before = module.content();
    module.setHandler(5, [](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
        if (r[1] >= 2)
            return std::nullopt;
        for (size_t i = 2; i < r.size(); ++i)
            c.Components[r[1]].ComponentConfiguration[i - 2] = r[i];
        return SimulatedReply{{10}, true};
    });
    module.clearRequests();
    window->SetConfigurationButton->click();
    EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{NoResponseText});
    EXPECT_EQ(asked(5), (Bytes{0, 1, 2}));
    const Content after = module.content();
    EXPECT_EQ(after.Components[1].ComponentConfiguration[0], 0x10);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(after.Components[size_t(i)].ComponentConfiguration, before.Components[size_t(i)].ComponentConfiguration)
            << i;
    EXPECT_TRUE(window->ComLabel->text().isEmpty());
}

TEST_F(ConfigurationHandlers, TheAddressAndTheNamesAreEditedInPlace)
{
    start();
    connect();
    read();
    // A refused text is not left standing: the field shows the address that is kept.
    const struct {
        const char* typed;
        uint8_t address;
        QStringList shown;
        const char* field;
    } cases[] = {
        {"17", 17, {}, "17"},
        {"0", 0, {}, "0"},
        {"250", 250, {}, "250"},
        {"251", 250, {BadAddressText}, "250"},
        {"-3", 250, {BadAddressText}, "250"},
        {"abc", 250, {BadAddressText}, "250"},
        {"", 250, {BadAddressText}, "250"},
        {"42", 42, {}, "42"},
    };
    for (const auto& c : cases) {
        prompts.recorded.clear();
        window->AddressEdit->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(window->ZMTConfiguration.ZEMT_ModuleInfo.Address, c.address) << c.typed;
        EXPECT_EQ(prompts.messageTexts(), c.shown) << c.typed;
        EXPECT_EQ(window->AddressEdit->text(), QString::fromLatin1(c.field)) << c.typed;
    }
    // Typed key by key: "5" and "51" are taken, "511" is refused once and the field goes back to 51.
    sim::Type(window->AddressEdit, QStringLiteral("5"));
    prompts.recorded.clear();
    QTest::keyClicks(window->AddressEdit, QStringLiteral("11"));
    EXPECT_EQ(prompts.messageTexts(), QStringList{BadAddressText});
    EXPECT_EQ(window->AddressEdit->text(), QStringLiteral("51"));
    EXPECT_EQ(window->ZMTConfiguration.ZEMT_ModuleInfo.Address, 51);
    // Typing goes on from there, at the end of the field.
    prompts.recorded.clear();
    QTest::keyClick(window->AddressEdit, Qt::Key_Backspace);
    QTest::keyClicks(window->AddressEdit, QStringLiteral("0"));
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
    EXPECT_EQ(window->AddressEdit->text(), QStringLiteral("50"));
    EXPECT_EQ(window->ZMTConfiguration.ZEMT_ModuleInfo.Address, 50);
    sim::Type(window->AddressEdit, QStringLiteral("42"));
    sim::Type(window->ModuleNameEdit, QStringLiteral("Cellar probe"));
    sim::Type(window->ConfigurationNameEdit, QString(40, QLatin1Char('c')));
    EXPECT_EQ(window->ZMTConfiguration.ZEMT_ModuleInfo.ModuleName, QStringLiteral("Cellar probe"));
    EXPECT_EQ(window->ZMTConfiguration.ZEMT_ModuleInfo.ConfigurationName, QString(40, QLatin1Char('c')));

    // Only the first 32 characters reach the module.
    prompts.recorded.clear();
    module.clearRequests();
    window->SetConfigurationButton->click();
    const Content after = module.content();
    EXPECT_EQ(after.ModuleInfo.Address, 42);
    EXPECT_EQ(after.ModuleInfo.ModuleName, QStringLiteral("Cellar probe"));
    EXPECT_EQ(after.ModuleInfo.ConfigurationName, QString(32, QLatin1Char('c')));
}

// A module whose address lies beyond the range: the field shows it, says once that it is no valid
// address, and the record keeps what the module holds.
TEST_F(ConfigurationHandlers, AnAddressBeyondTheRangeIsShownAsReadAndRefusedOnce)
{
    module.configure([](Content& c) { c.ModuleInfo.Address = 255; });
    start();
    connect();
    read();
    EXPECT_EQ(prompts.messageTexts(), QStringList{BadAddressText});
    EXPECT_EQ(window->AddressEdit->text(), QStringLiteral("255"));
    EXPECT_EQ(window->ZMTConfiguration.ZEMT_ModuleInfo.Address, 255);

    // A refused text brings that address back, refused no second time.
    prompts.recorded.clear();
    QTest::keyClicks(window->AddressEdit, QStringLiteral("5"));
    EXPECT_EQ(prompts.messageTexts(), QStringList{BadAddressText});
    EXPECT_EQ(window->AddressEdit->text(), QStringLiteral("255"));
    EXPECT_EQ(window->ZMTConfiguration.ZEMT_ModuleInfo.Address, 255);
}

TEST_F(ConfigurationHandlers, SaveAndOpenAConfigurationFile)
{
    start();
    connect();
    read();
    window->CutButton->click();
    const QString folder = env.path(QStringLiteral("files"));
    QDir().mkpath(folder);

    // Saved under the name the user typed, with the extension the dialog adds.
    prompts.recorded.clear();
    prompts.fileAnswers.enqueue(QDir(folder).filePath(QStringLiteral("cellar")));
    const QString dayBefore = today();
    window->FileSaveButton->click();
    const QString dayAfter = today();
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].what, QStringLiteral("save"));
    EXPECT_EQ(prompts.recorded[0].text,
              QStringLiteral("Radon_monitor-1234-V3_12_10|ZEMT config files (*.zmtx)|*.zmtx"));
    const QString saved = QDir(folder).filePath(QStringLiteral("cellar.zmtx"));
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(QFileInfo(saved).size(), 17479);
    const TDateRecord stamped = window->ZMTConfiguration.ZEMT_ModuleInfo.LastConfigurationChange;
    const QString stampedText = QDate(stamped.Year, stamped.Month, stamped.Day).toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_TRUE(stampedText == dayBefore || stampedText == dayAfter) << stampedText.toStdString();
    const TZEMT_Configuration savedRecord = window->ZMTConfiguration;

    // Another configuration in the window, then the file again: names, blocks and date come back, the
    // identity is reset.
    window->ZMTConfiguration = TZEMT_Configuration{};
    window->SetButtonEnabled(window->FileSaveButton, false);
    prompts.recorded.clear();
    prompts.fileAnswers.enqueue(saved);
    window->FileOpenButton->click();
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].text,
              QStringLiteral("|ZEMT config files (*.zmtx)|*.zmtx|ZEMT old config format (*.zmt)|*.zmt"));
    const TZEMT_Configuration& loaded = window->ZMTConfiguration;
    EXPECT_EQ(loaded.ZEMT_Components, savedRecord.ZEMT_Components);
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.LastConfigurationChange, stamped);
    EXPECT_EQ(loaded.ZEMT_ModuleID.ComponentCount, 5);
    EXPECT_EQ(window->TypeEdit->text(), QStringLiteral("ZEMT V1.0"));
    EXPECT_EQ(window->SerialNumberEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(window->SoftwareVersionEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(window->LastSoftwareUpdateEdit->text(), QStringLiteral("01.01.2000"));
    EXPECT_EQ(window->AddressEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(window->ModuleNameEdit->text(), QStringLiteral("Radon monitor"));
    EXPECT_EQ(window->LastConfigurationChangeEdit->text(), stampedText);
    EXPECT_EQ(cell(2, 0), QStringLiteral("Temp"));
    EXPECT_EQ(window->DisplayNames.value(1), QStringLiteral("Rn-222"));
    EXPECT_EQ(sorted(enabled()), sorted({"ConnectButton", "FileOpenButton", "FileSaveButton", "OpenCycleButton",
                                         "NewCycleButton", "LoadCyclesButton"}));
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
}

TEST_F(ConfigurationHandlers, FilesThatAreNotLoaded)
{
    start();
    connect();
    read();
    window->CutButton->click();
    const QByteArray whole = EncodeConfigurationFile(window->ZMTConfiguration);
    const struct {
        const char* name;
        QByteArray data;
        bool reported;
    } cases[] = {
        // Extensions compare exactly: a file in capitals is no configuration file.
        {"capitals.ZMTX", whole, false},
        {"other.txt", whole, false},
        // Too short even for the earlier form: the user learns why, the record stays as it was.
        {"short.zmtx", whole.left(17474), true},
        {"short.zmt", whole.left(17475), true},
        {"empty.zmtx", QByteArray(), true},
    };
    for (const auto& c : cases) {
        const TZEMT_Configuration record = window->ZMTConfiguration;
        for (QToolButton* b : {window->OpenCycleButton, window->NewCycleButton, window->LoadCyclesButton,
                               window->SaveCycleButton, window->DeleteSingleCycleButton})
            window->SetButtonEnabled(b, true);
        prompts.recorded.clear();
        prompts.fileAnswers.enqueue(writeFile(QString::fromLatin1(c.name), c.data));
        window->FileOpenButton->click();
        EXPECT_EQ(window->ZMTConfiguration, record) << c.name;
        const QStringList shown = prompts.messageTexts();
        EXPECT_EQ(shown.size(), c.reported ? 1 : 0) << c.name;
        if (c.reported && !shown.isEmpty()) {
            EXPECT_TRUE(shown[0].contains(QString::fromLatin1(c.name))) << shown[0].toStdString();
            EXPECT_EQ(prompts.recorded.last().kind, PromptKind::Error) << c.name;
        }
        // A file not loaded, damaged or not taken for a configuration, turns the cycle buttons off.
        for (QToolButton* b : {window->OpenCycleButton, window->NewCycleButton, window->LoadCyclesButton,
                               window->SaveCycleButton, window->DeleteSingleCycleButton})
            EXPECT_FALSE(b->isEnabled()) << c.name << ", " << b->objectName().toStdString();
    }

    // Cancelling the dialog changes nothing at all.
    window->SetButtonEnabled(window->OpenCycleButton, true);
    prompts.recorded.clear();
    window->FileOpenButton->click();
    EXPECT_TRUE(window->OpenCycleButton->isEnabled());
}

// An old file: its names in Windows-1252, its language 0 whatever it was.
TEST_F(ConfigurationHandlers, AnOldConfigurationFile)
{
    start();
    QByteArray file(17476, '\0');
    file[0] = 3;         // device type
    file[2] = char(0xD2); // device number 1234, little-endian
    file[3] = 0x04;
    file[26] = 1;         // one component
    file[28] = 1;         // component 0 present
    file[40] = 7;         // address
    const QByteArray name("M\xFCller \x80");    // "Müller €"
    const QByteArray configuration("Keller");
    file[41] = char(name.size());
    file.replace(42, name.size(), name);
    file[74] = char(configuration.size());
    file.replace(75, configuration.size(), configuration);
    file[108] = 9; // 9 March 2021
    file[109] = 3;
    file[112] = char(0xE5);
    file[113] = 0x07;
    // Component 0: a switch output "Pump", output name "Pump 1".
    const int k = 116;
    file[k + 2] = ctDOUT;
    file[k + 5] = 4;
    file.replace(k + 6, 4, "Pump");
    file[k + 25] = 1; // reset status
    file.replace(k + 26, 7, QByteArray("Pump 1\0", 7));
    window->ZMTConfiguration.ZEMT_ModuleID.Language = 2;

    prompts.fileAnswers.enqueue(writeFile(QStringLiteral("old.zmt"), file));
    window->FileOpenButton->click();
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
    EXPECT_EQ(window->ZMTConfiguration.ZEMT_ModuleID.Language, 0);
    EXPECT_EQ(window->ModuleNameEdit->text(), QString::fromUtf8("Müller €"));
    EXPECT_EQ(window->ConfigurationNameEdit->text(), QStringLiteral("Keller"));
    EXPECT_EQ(window->LastConfigurationChangeEdit->text(), QStringLiteral("09.03.2021"));
    // The identity of a file is reset.
    EXPECT_EQ(window->SerialNumberEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(window->AddressEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(window->ComponentSelectionComboBox->currentText(), GetComponentTypeName(ctDOUT));
    EXPECT_EQ(cell(1, 0), QStringLiteral("Pump"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("Pump 1"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("active"));
}

// A save that cannot be written is reported; the record keeps its date, no file is left behind.
TEST_F(ConfigurationHandlers, AFailedSaveIsReported)
{
    start();
    window->ZMTConfiguration.ZEMT_ModuleInfo.LastConfigurationChange = {24, 12, 2023};
    const QString target = env.path(QStringLiteral("missing/folder/x.zmtx"));
    prompts.fileAnswers.enqueue(target);
    window->SetButtonEnabled(window->FileSaveButton, true);
    window->FileSaveButton->click();
    const QStringList shown = prompts.messageTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(target)) << shown[0].toStdString();
    EXPECT_EQ(prompts.recorded.last().kind, PromptKind::Error);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(window->ZMTConfiguration.ZEMT_ModuleInfo.LastConfigurationChange, (TDateRecord{24, 12, 2023}));
}
