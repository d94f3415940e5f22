// The efficiency calibration without its window: the ".rcal" record and files, the fit of the curve and
// its picture.
#include "SPEC_GammaEfficiency.h"

#include "CurveFit.h"
#include "Exceptions.h"
#include "Format.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEfficiencyCalibration calibration(float a0, float b0, float ecut, float m)
{
    TEfficiencyCalibration c;
    c.A0 = a0;
    c.B0 = b0;
    c.Ecut = ecut;
    c.m = m;
    return c;
}

// A point of the given efficiency: activity 1000, branch 0.5, so the count rate is 500 times it.
TCalPoint point(double energy, double efficiency)
{
    TCalPoint p;
    p.Name = QStringLiteral("N");
    p.Energy = energy;
    p.Branch = 0.5;
    p.Activity = 1000;
    p.CountRate = 500 * efficiency;
    return p;
}

TCalPointList points(std::initializer_list<TCalPoint> list)
{
    TCalPointList l;
    for (const TCalPoint& p : list)
        l.Point[size_t(l.Size++)] = p;
    return l;
}

TEST(EfficiencyCalibrationRecord, SixteenBytesLittleEndian)
{
    const struct {
        const char* what;
        TEfficiencyCalibration c;
        QByteArray bytes;
    } cases[] = {
        {"ones and a cut of 150", calibration(1, -1, 150, 0), QByteArray::fromHex("0000803f000080bf0000164300000000")},
        {"30, -1, 120, -0.0025", calibration(30, -1, 120, -0.0025f),
         QByteArray::fromHex("0000f041000080bf0000f0420ad723bb")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeEfficiencyCalibration(c.c).toHex(), c.bytes.toHex()) << c.what;
        TEfficiencyCalibration back;
        EXPECT_TRUE(DecodeEfficiencyCalibration(c.bytes + "tail", back)) << c.what;
        EXPECT_EQ(back.A0, c.c.A0) << c.what;
        EXPECT_EQ(back.B0, c.c.B0) << c.what;
        EXPECT_EQ(back.Ecut, c.c.Ecut) << c.what;
        EXPECT_EQ(back.m, c.c.m) << c.what;
    }
    TEfficiencyCalibration kept = calibration(1, 2, 3, 4);
    EXPECT_FALSE(DecodeEfficiencyCalibration(QByteArray(15, '\0'), kept));
    EXPECT_EQ(kept.m, 4);
}

TEST(EfficiencyCalibrationFile, OnlyExactlyRcal)
{
    const struct {
        const char* name;
        bool is;
    } cases[] = {
        {"/a/detector.rcal", true}, {"detector.RCAL", false}, {"detector.Rcal", false}, {"detector.rcal.bak", false},
        {"detector", false},        {".rcal", true},          {"/a.rcal/b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEfficiencyCalibrationFileName(QString::fromLatin1(c.name)), c.is) << c.name;
}

TEST(EfficiencyCalibrationFile, WrittenWholeAndReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("well.rcal"));
    ASSERT_TRUE(SaveEfficiencyCalibrationFile(file, calibration(30, -1, 120, -0.0025f)));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toHex(), QByteArray("0000f041000080bf0000f0420ad723bb"));
    TEfficiencyCalibration c;
    LoadEfficiencyCalibrationFile(file, c);
    EXPECT_EQ(c.A0, 30);
    EXPECT_EQ(c.m, -0.0025f);

    // A short file and a missing one raise the I/O error and change nothing.
    QFile shortFile(dir.filePath(QStringLiteral("short.rcal")));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(QByteArray(12, '\x01'));
    shortFile.close();
    for (const char* name : {"short.rcal", "missing.rcal"}) {
        TEfficiencyCalibration kept = calibration(1, 2, 3, 4);
        EXPECT_THROW(LoadEfficiencyCalibrationFile(dir.filePath(QString::fromLatin1(name)), kept), EInOutError) << name;
        EXPECT_EQ(kept.A0, 1) << name;
    }

    // A folder that does not exist: false, nothing written; an earlier file is replaced whole.
    EXPECT_FALSE(SaveEfficiencyCalibrationFile(dir.filePath(QStringLiteral("no/such/x.rcal")), c));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no/such/x.rcal"))));
    ASSERT_TRUE(SaveEfficiencyCalibrationFile(file, calibration(1, -1, 150, 0)));
    EXPECT_EQ(QFile(file).size(), 16);
}

TEST(PointEfficiency, CountRateOverActivityAndBranch)
{
    TCalPoint p = point(300, 0.1);
    EXPECT_DOUBLE_EQ(PointEfficiency(p), 0.1);
    p.Activity = 0;
    EXPECT_EQ(PointEfficiency(p), 0);
    p = point(300, 0.1);
    p.Branch = -0.5;
    EXPECT_EQ(PointEfficiency(p), 0);
}

// Points on eff = 30 / E above the cut and a lower point: A0 30, B0 -1, and m from the line through the
// curve at the cut and the lower points.
TEST(CalculateEfficiencyCurve, PowerLawAboveAndSlopeBelowTheCut)
{
    const struct {
        const char* what;
        TCalPointList points;
        TEfficiencyCalibration start;
        float a0, b0, m;
    } cases[] = {
        // At 150 keV the curve gives 0.2; the point at 100 keV lies at 0.25: (0.25 - 0.2) / (100 - 150).
        {"three above 150 keV, one below", points({point(300, 0.1), point(600, 0.05), point(1500, 0.02), point(100, 0.25)}),
         calibration(0, 0, 150, 7), 30, -1, -0.001f},
        // At 120 keV 0.25 exactly; two lower points at 100 and 60 keV on the line of slope -0.0025.
        {"two below 120 keV", points({point(300, 0.1), point(600, 0.05), point(100, 0.3), point(60, 0.4)}),
         calibration(0, 0, 120, 0), 30, -1, -0.0025f},
        {"one point above keeps A0 and B0", points({point(300, 0.1), point(100, 0.3)}), calibration(5, -0.5f, 150, 0),
         5, -0.5f, float((0.3 - 5 / std::sqrt(150.0f)) / (100 - 150))},
        {"none below keeps m", points({point(300, 0.1), point(600, 0.05)}), calibration(0, 0, 150, 0.125f), 30, -1,
         0.125f},
        {"points without activity, branch or count rate do not count",
         points({point(300, 0.1), point(600, 0.05), point(100, 0)}), calibration(0, 0, 150, 0.5f), 30, -1, 0.5f},
        {"a point at the cut belongs below", points({point(300, 0.1), point(600, 0.05), point(150, 0.2), point(100, 0.25)}),
         calibration(0, 0, 150, 0), 30, -1, -0.001f},
    };
    for (const auto& c : cases) {
        TEfficiencyCalibration cal = c.start;
        CalculateEfficiencyCurve(c.points, cal);
        EXPECT_NEAR(cal.A0, c.a0, 1e-5 * std::fabs(c.a0)) << c.what;
        EXPECT_NEAR(cal.B0, c.b0, 1e-6) << c.what;
        EXPECT_NEAR(cal.m, c.m, 1e-7) << c.what;
        EXPECT_EQ(cal.Ecut, c.start.Ecut) << c.what;
    }
}

TEST(CalculateEfficiencyCurve, AFitWithoutResultChangesNothing)
{
    const struct {
        const char* what;
        TCalPointList points;
    } cases[] = {
        {"two upper points at one energy", points({point(300, 0.1), point(300, 0.05), point(100, 0.25)})},
        {"the only lower point at the cut", points({point(300, 0.1), point(600, 0.05), point(150, 0.25)})},
    };
    for (const auto& c : cases) {
        TEfficiencyCalibration cal = calibration(2, -0.5f, 150, 0.25f);
        EXPECT_THROW(CalculateEfficiencyCurve(c.points, cal), EMathError) << c.what;
        EXPECT_EQ(cal.A0, 2) << c.what;
        EXPECT_EQ(cal.B0, -0.5f) << c.what;
        EXPECT_EQ(cal.m, 0.25f) << c.what;
    }
}

TEST(DrawEfficiencyCurve, TheAreaUnderTheCurveAndThePoints)
{
    QImage image(600, 300, QImage::Format_RGB32);
    // A flat curve of 0.5 and a point at 1.0: the curve lies at half the height.
    const TEfficiencyCalibration flat = calibration(0.5f, 0, 150, 0);
    {
        QPainter p(&image);
        DrawEfficiencyCurve(p, 600, 300, flat, points({point(1500, 1.0)}));
    }
    EXPECT_EQ(image.pixel(100, 140), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixel(100, 160), QColor(Qt::black).rgb());
    EXPECT_EQ(image.pixel(300, 1), QColor(Qt::red).rgb()); // the cross at 1500 keV at the top
    EXPECT_EQ(image.pixel(0, 10), QColor(Qt::black).rgb()); // the frame

    // Without points the curve sets the scale: the box is black below it to the top.
    {
        QPainter p(&image);
        DrawEfficiencyCurve(p, 600, 300, flat, TCalPointList());
    }
    EXPECT_EQ(image.pixel(100, 5), QColor(Qt::black).rgb());

    // Curves that are no numbers, or zero everywhere, still draw the frame and the points.
    for (const TEfficiencyCalibration& c : {calibration(std::numeric_limits<float>::quiet_NaN(), 1, 150, 0),
                                            calibration(0, 0, 150, 0), calibration(1e30f, 30, 150, 1e30f)}) {
        image.fill(Qt::green);
        QPainter p(&image);
        DrawEfficiencyCurve(p, 600, 300, c, points({point(300, 0), point(600, 0.5)}));
        p.end();
        EXPECT_NE(image.pixel(1, 1), QColor(Qt::green).rgb());
    }
}

TEST(EfficiencyCursorEnergy, ThreeThousandKeVOverTheWidth)
{
    EXPECT_EQ(EfficiencyCursorEnergy(0, 600), 0);
    EXPECT_EQ(EfficiencyCursorEnergy(100, 600), 500);
    EXPECT_EQ(EfficiencyCursorEnergy(601, 601), 3000);
    EXPECT_EQ(EfficiencyCursorEnergy(1, 8), 375);
    EXPECT_EQ(EfficiencyCursorEnergy(5, 0), 0);
}

} // namespace
