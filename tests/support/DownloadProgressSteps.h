#pragma once
// What the progress of a memory card read-out showed at each request the simulated module answered, and
// the steps a read-out of a card of six data blocks must show: the tests of the read-out itself and of its
// window check the same steps.

#include <QString>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

struct ProgressStep {
    std::vector<uint8_t> request;
    QString label;
    int value, maximum;
    bool visible;
};

// Module information and component configuration are shown at 36 of 41; each data block start advances
// "Load data n/6", continuations and headers do not.
inline void ExpectSixBlockReadOutSteps(const std::vector<ProgressStep>& seen)
{
    using Bytes = std::vector<uint8_t>;
    auto find = [&](const Bytes& r) {
        auto it = std::find_if(seen.begin(), seen.end(), [&](const ProgressStep& s) { return s.request == r; });
        return it == seen.end() ? ProgressStep{r, QStringLiteral("not seen"), -1, -1, false} : *it;
    };
    ProgressStep s = find({19, 35});
    EXPECT_EQ(s.label, QStringLiteral("Load module information"));
    EXPECT_EQ(s.value, 36);
    EXPECT_EQ(s.maximum, 41);
    EXPECT_TRUE(s.visible);
    s = find({31, 35});
    EXPECT_EQ(s.label, QStringLiteral("Load component configuration"));
    EXPECT_EQ(s.value, 36);
    std::vector<QString> dataLabels;
    for (const ProgressStep& x : seen)
        if (x.request == Bytes{15})
            dataLabels.push_back(x.label);
    const std::vector<QString> expected{
        QStringLiteral("Load data 1/6"), QStringLiteral("Load data 1/6"), QStringLiteral("Load data 2/6"),
        QStringLiteral("Load data 2/6"), QStringLiteral("Load data 2/6"), QStringLiteral("Load data 3/6"),
        QStringLiteral("Load data 4/6"), QStringLiteral("Load data 4/6"), QStringLiteral("Load data 5/6"),
        QStringLiteral("Load data 5/6"), QStringLiteral("Load data 5/6"), QStringLiteral("Load data 6/6"),
        QStringLiteral("Load data 6/6"), QStringLiteral("Load data 6/6"), QStringLiteral("Load data 6/6")};
    EXPECT_EQ(dataLabels, expected);
}
