// Feeds arbitrary bytes to the efficiency calibration's file reader (".rcal") and, as calibration points
// and a cut energy, to the fit of the curve.
//
// Checks: a record is read from 16 bytes or more and encodes back to the same 16 bytes; a fit either
// raises EMathError and leaves the calibration as it was, or keeps the cut energy the user set.
#include "SPEC_GammaEfficiency.h"

#include "CurveFit.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TEfficiencyCalibration c;
    if (DecodeEfficiencyCalibration(bytes, c)) {
        Check(size >= size_t(EfficiencyCalibrationFileSize));
        Check(EncodeEfficiencyCalibration(c) == bytes.left(EfficiencyCalibrationFileSize));
    } else {
        Check(size < size_t(EfficiencyCalibrationFileSize));
    }

    // The rest as points: energy, branch, count rate, activity as singles.
    TCalPointList points;
    for (size_t at = EfficiencyCalibrationFileSize; at + 16 <= size && points.Size < MaxCalPoints; at += 16) {
        float v[4];
        std::memcpy(v, data + at, sizeof v);
        TCalPoint& p = points.Point[size_t(points.Size++)];
        p.Energy = v[0];
        p.Branch = v[1];
        p.CountRate = v[2];
        p.Activity = v[3];
    }
    const TEfficiencyCalibration before = c;
    try {
        CalculateEfficiencyCurve(points, c);
        Check(sameBits(c.Ecut, before.Ecut));
    } catch (const EMathError&) {
        Check(sameBits(c.A0, before.A0) && sameBits(c.B0, before.B0) && sameBits(c.m, before.m));
    }
    return 0;
}
