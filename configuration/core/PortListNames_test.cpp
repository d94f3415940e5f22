/*
 * Checks the names at the ends of both naming ranges and just outside them, and that names which
 * nearly match give no port.
 */
#include "PortListNames.h"

#include <gtest/gtest.h>

TEST(PortListNames, PortsFromTenOnUseTheDeviceNamespace)
{
    const std::pair<int, const char*> cases[] = {
        {1, "COM1"}, {9, "COM9"}, {10, "//./COM10"}, {30, "//./COM30"}, {0, ""}, {31, ""}, {-1, ""},
    };
    for (auto [n, name] : cases) {
        EXPECT_EQ(PortListEntry(n), QString::fromLatin1(name)) << n;
        // Empty names are skipped because an empty entry maps back to 0, not to the number that
        // produced it.
        if (*name) {
            EXPECT_EQ(PortListEntryNumber(QString::fromLatin1(name)), n) << name;
        }
    }
}

TEST(PortListNames, OtherEntriesNameNoPort)
{
    for (const char* entry : {"", "TCP-IP", "COM10", "//./COM9", "COM01", "COM31", "//./COM31", "com1", "COM1 "})
        EXPECT_EQ(PortListEntryNumber(QString::fromLatin1(entry)), 0) << entry;
}
