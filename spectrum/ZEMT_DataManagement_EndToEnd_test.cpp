// A memory card downloaded over a serial line from the simulated module, then read back by the data file
// reader: every block the card holds reaches the tracks of the components its data header names.
#include "ModuleLine.h"
#include "SimulatedMemoryCard.h"
#include "ZEMT_Access.h"
#include "ZEMT_DataManagement.h"

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

TEST(DownloadThenRead, EveryStoredBlockBecomesTrackValues)
{
    const QString saved = QDir::currentPath();
    QTemporaryDir folder;
    ModuleLine line{ReplyTimeOut};
    const SimulatedMemoryCard::Description description = SimulatedMemoryCard::typicalCard();
    SimulatedMemoryCard card(description);
    card.install(line.module);

    uint8_t error = 99;
    ASSERT_EQ(CmdLoadDataFromCard(folder.path(), line.port, 0, TRealTime{}, TRealTime{}, error), 1);
    ASSERT_EQ(error, 0);

    TZEMT_Configuration configuration;
    PTrack root = nullptr;
    LoadDataFile(folder.path(), TempDataFileName, nullptr, configuration, root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(configuration.ZEMT_ModuleID.DeviceType, description.ModuleID.DeviceType);
    EXPECT_EQ(configuration.ZEMT_ModuleInfo.ModuleName, description.ModuleInfo.ModuleName);

    // How many blocks name each component, by the headers in force.
    std::map<int, int> expectedValues;
    uint32_t low = 0, high = 0;
    for (const auto& item : description.Items) {
        if (item.Header) {
            low = item.Availability0to31;
            high = item.Availability32to61;
            continue;
        }
        for (int c = 0; c < std::min<int>(description.ModuleID.ComponentCount, MaxComponents); ++c) {
            const bool present = c < 32 ? (low >> c) & 1u : (high >> (c - 32)) & 1u;
            const uint8_t type = description.Components[size_t(c)].ComponentType;
            const bool decoded = type == ctAIN12 || type == ctDIN || type == ctCNT16 || type == ctTransmitter;
            if (present && decoded)
                ++expectedValues[c];
        }
    }
    ASSERT_FALSE(expectedValues.empty());
    for (PTrack t = root; t; t = t->NextTrackPtr) {
        int n = 0;
        for (PTrackValue v = t->FirstValuePtr; v; v = v->NextValue) {
            ++n;
            EXPECT_TRUE(std::isfinite(v->Result.MeanValue));
        }
        EXPECT_EQ(n, expectedValues[t->ComponentIndex]) << int(t->ComponentIndex) << "/" << int(t->ComponentSubIndex);
        expectedValues[t->ComponentIndex] = n; // every sub-track of a component has the same count
    }
    FreeTrackList(root);
    QDir::setCurrent(saved);
}
